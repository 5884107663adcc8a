// The main window: four big item labels, the input box, the practice buttons,
// the two radio groups, the clock, the result line and the hint line.
#pragma once

#include "app/Controls.h"
#include "data/DrillData.h"
#include "data/Slots.h"
#include "platform/Platform.h"
#include "window/FrameKeeper.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QAction;
class QPushButton;
class QScreen;
class QTimer;
class TForm2;
class TMediaPlayer;

// Everything the window takes from its surroundings.
struct TServices {
    platform::MediaDevice *media = nullptr;
    platform::WaveSound *wave = nullptr;
    platform::MessageBoxes *boxes = nullptr;
    platform::Shell *shell = nullptr;
    platform::Random *random = nullptr;
    QString folder; // program folder, with its trailing separator
    // Draw each slot's next item while the window is idle, so that a hit
    // only shows what is ready (see TForm1::DrawAhead).
    bool drawAhead = false;
    // Whether GBK text can be decoded here; empty: ask the platform.
    std::function<bool()> gbkDecoderAvailable;
    // Whether a window manager runs on the display; empty: ask the platform.
    std::function<bool()> windowManagerRunning;
};

// The hidden media player: a file name and the player's operations.
class TMediaPlayer : public QWidget {
    Q_OBJECT
public:
    TMediaPlayer(QWidget *parent, platform::MediaDevice &device);
    ~TMediaPlayer() override;
    QString FileName;
    int Mode() { return m_device.mode(); }
    void Stop() { m_device.stop(); }
    void Open() { m_device.open(FileName); } // closes the previous piece first
    void Play() { m_device.play(); }
    void Close() { m_device.close(); }

private:
    platform::MediaDevice &m_device;
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(const TServices &services, QWidget *parent = nullptr);
    ~TForm1() override;

    // Controls, named as the learner sees them (each also its objectName).
    TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;
    TImage *Image1;
    QPushButton *Button1, *Button2, *Button4, *Button5, *Button6;
    TEdit *Edit1;
    TRadioGroup *RadioGroup1, *RadioGroup2;
    TMediaPlayer *MediaPlayer1;
    QTimer *Timer1, *Timer2;
    QMenu *PopupMenu1;
    QAction *N1, *N2, *N3, *N4, *N861, *N5;

    // While on, each character typed anywhere in the window goes first to
    // FormKeyPress.
    bool KeyPreview = true;

    // Practice counters.
    std::int32_t LetterHits = 0, CodeHits = 0, ElapsedSeconds = 0, TimeLimit = 0, PausedMode = 0;

    // Drill data and slots.
    TDrillData Data;
    TSlotArrays Slots;
    std::int32_t DrawnIndex = 0;

    // True when start-up failed for want of a plain data file: the program ends.
    bool TerminateRequested = false;

    // The About boxes created so far (owned by the application object).
    QList<QPointer<TForm2>> AboutBoxes;
    TForm2 *Form2 = nullptr;

    // Event handlers.
    void FormCreate();
    void FormClose();
    void FormKeyPress(QChar &Key);
    void Button1Click();
    void Button2Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Timer1Timer();
    void Timer2Timer();
    void Edit1KeyPress(char &Key);
    void Edit1KeyDown(int Key, Qt::KeyboardModifiers Shift);
    void FormSystemCommand(int command);
    void N1Click();
    void N2Click();
    void N3Click();
    void N4Click();
    void N861Click();
    void N5Click();

    // Shared routines.
    // Any music started here also stands in for the opening music, if that
    // has not started yet.
    void PlayMusic(const QString &name);
    void PlayHitSound();
    void FinishDrill(bool atEnd);
    void FillSlots(int mode);
    TSlotArrays DrawSlots(int mode);                     // draws four records, commits none
    void ShowSlots(int mode, const TSlotArrays &drawn); // commits them and sets the labels
    void DrawIntoSlot(int mode, int i);
    void DrawAheadLater(int mode); // after the events in hand, draw each slot's next item
    void DrawAhead(int mode);
    // `character` is what the picture splits: Image1's name for screen readers.
    void ShowSplitPicture(std::int32_t N, const QString &character = QString());
    // The two layouts on the given screen; with no screen (none attached)
    // a switch does nothing.
    void ApplyWindowLayout(QScreen *screen);
    void ApplyFullScreenLayout(QScreen *screen);

    // Runs a handler: an error escaping it is shown in the error report and
    // the program goes on; what the handler already did stays done.
    void Guard(const std::function<void()> &handler);

    const TServices &services() const { return m_services; }
    const TFrameKeeper &frameKeeper() const { return m_keeper; }
    TLabel *itemLabel(int i) const; // Label1..Label4 for i = 1..4

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createPopupMenu();
    void start();
    void pause();
    void resume();
    void bringToFront();
    void regainFocus(QWidget *focus);
    void openDocument(const QString &fileName);
    void startOpeningMusic();
    // The drill's clock stands still while a message box is open: time spent
    // reading a box is not practice, and cannot end a drill inside the box.
    // Holds nest; the last release starts a fresh second, as Continue does.
    std::unique_ptr<platform::MessageBoxes> clockHoldingBoxes(platform::MessageBoxes &boxes);
    void holdClock();
    void releaseClock();
    std::unique_ptr<platform::MessageBoxes> m_boxes; // every box the window shows
    int m_clockHolds = 0;
    bool m_clockHeld = false; // the clock ran when the first hold began
    bool m_drillClockRuns = false; // a drill runs, neither paused nor ended
    // The opening music waits for the window's first frame: set by a
    // successful FormCreate, cleared once music has started.
    bool m_openingMusicDue = false;
    bool m_openingMusicPosted = false;
    bool m_previewBusy = false;
    bool m_focusTaken = false;
    bool m_closed = false;
    bool m_layoutBusy = false;
    // The window's dealings with the window manager (window/Layouts.cpp).
    bool windowManagerRunning() const;
    void windowStateReported(Qt::WindowStates state);
    void keep(const TFrameKeeper::TActions &actions, QSize size = {});
    void postCommand(int command);
    void settleWindow();
    void askDesignedSize();
    void checkSizeGranted();
    void shiftDesign(QPoint shift);
    void centreOnDesktop();
    void recentreOnceFramed(int tries);
    TFrameKeeper m_keeper;
    QTimer *m_awaitLimit = nullptr; // how long a state asked of the manager is awaited
    QTimer *m_sizeCheck = nullptr;  // when the server's size is read after an ask
    bool m_sizeAskPosted = false;
    bool m_askedWhileHeld = false; // a pointer button was down at the last ask
    bool takePointerHeld();
    bool m_centred = false;
    // Where the window stood when it last left the window layout (put back
    // by the program only where no window manager does it).
    std::optional<QPoint> m_windowPlace;
    // How far the design stands from its places, centred in a size a
    // manager imposes.
    QPoint m_designShift;
    TServices m_services;
    // A slot's next item, drawn ahead while idle.
    struct TDrawnAhead {
        bool ready = false;
        int mode = dmNone;
        TSlotArrays slots; // the item is in slot i of these
        std::int32_t index = 0;
    };
    std::array<TDrawnAhead, 4> m_ahead;
    QTimer *m_aheadTimer = nullptr;
    int m_aheadMode = dmNone;
};

// The start-up report when GBK text cannot be decoded.
QString GbkDecoderMissingText();

// Pure helpers of the practice cycle.
// Seconds a drill may last, by the duration index (0..7); 0 for others.
std::int32_t TimeLimitFor(int durationIndex);
// h:m:s without leading zeros.
QString ClockText(std::int32_t seconds);
// Hits per minute, rounded half to even; 0 before the first second.
std::int32_t Speed(std::int32_t hits, std::int32_t seconds);
// The result line's prefix for a drill type.
QString ResultPrefix(int mode);
// The character a hit label shows next in a letter or digit drill, given the
// drawn offset r, the typed key and the label (1..4).
QChar ReplacementChar(int mode, int label, int r, QChar typed);
