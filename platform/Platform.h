// The services the program takes from its surroundings: music, the hit sound,
// message boxes, the desktop opener, the clock and random draws, the program
// folder, whether a window manager runs and the decoding of GBK text. Each is a narrow interface; the real implementations live
// beside this header and the tests swap in recording fakes.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

class QWindow;

namespace platform {

// An error raised inside an event handler; its text is what the user sees in
// the error report.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// Mode codes of the media player, as the program sees them.
enum MediaMode : int {
    ModeNotReady = 0, // also reported while no piece is open
    ModeStopped = 1,  // a piece that has played to its end stands here
    ModePlaying = 2,
    ModeRecording = 3,
    ModeSeeking = 4,
    ModePaused = 5,
    ModeOpen = 6,
};

// A player for one piece of music at a time.
class MediaDevice {
public:
    virtual ~MediaDevice() = default;
    // 0..6, see MediaMode; 0 while no piece is open.
    virtual int mode() = 0;
    // Stops the open piece; failures are silent.
    virtual void stop() = 0;
    // Closes the open piece, if any.
    virtual void close() = 0;
    // Closes the open piece, then opens the named file. Throws Error with a
    // readable text when the file cannot be opened; nothing is open then.
    virtual void open(const QString &fileName) = 0;
    // Starts the open piece without waiting; a piece standing at its end
    // starts again from its beginning. Without an open piece it does nothing.
    virtual void play() = 0;
};

// Short sounds played in the background.
class WaveSound {
public:
    virtual ~WaveSound() = default;
    // Starts the sound in the file and returns at once. A new sound cuts off
    // the one still playing; a missing or unreadable file gives the default beep.
    virtual void playAsync(const QString &fileName) = 0;
};

// Message boxes. None of them is owned by the main window.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Text, caption, the information icon and one OK button.
    virtual void information(const QString &text, const QString &caption) = 0;
    // Text, caption and one OK button, no icon.
    virtual void plain(const QString &text, const QString &caption) = 0;
    // The general error report: error icon, one OK button, the application's
    // title as caption.
    virtual void errorReport(const QString &text) = 0;
};

// The desktop's opener for documents and web addresses.
class Shell {
public:
    virtual ~Shell() = default;
    // Opens a local file (absolute path) with its associated application;
    // the result is not looked at.
    virtual void openDocument(const QString &path) = 0;
    // Opens a web address in the default browser.
    virtual void openUrl(const QString &url) = 0;
};

// Evenly spread random draws, reseeded from the clock before each draw.
class Random {
public:
    virtual ~Random() = default;
    // A whole number from 0 to n - 1; 0 when n <= 0.
    virtual int draw(int n) = 0;
};

// Low 32 bits of the high-resolution counter, or the millisecond tick count
// where there is no such counter.
std::uint32_t HighResolutionCounter();

// The folder of the executable with a trailing separator, symlinks resolved.
QString ProgramFolder();

// Whether a window manager is looking after the program's windows now. On X11
// it is asked each time (a manager may start or stop while the program runs);
// without one, nobody gives a window the screen when it asks for full screen.
// Qt's offscreen platform answers false (nobody puts a window back there);
// other platforms answer true: there the platform does that itself.
bool WindowManagerRunning();

// Whether the program may place its own windows on the screen. Not on
// Wayland: there the compositor alone places windows (a position the program
// sets is never seen), and a window is centred, restored to its place or put
// over another as the compositor sees fit.
bool CanPlaceWindows();
// Decodes GBK text (the data files' encoding) to Unicode the way GB18030 does (most radical
// forms FE50..FEA0 become real code points; the few that GB18030's first editions left in the
// private-use area stay there, as Windows reads them). *hasError is set for bytes that are not GBK.
QString DecodeGbk(const QByteArray &bytes, bool *hasError = nullptr);
// Whether this build can decode GBK at all.
bool GbkDecoderAvailable();
// The GBK bytes of a text (what the data files hold); the tests write their
// data with it.
QByteArray EncodeGbk(const QString &text);

// The frame a window manager puts around `window` (created, not yet shown):
// its estimate, asked for as EWMH managers allow, waited for a short while.
// Empty margins where no manager or no estimate is to be had.
QMargins ExpectedFrameMargins(QWindow *window);

// The size of the window's client area as the display server has it; none
// where that cannot be asked. (A manager may refuse a resize without a word,
// and Qt then believes the size it asked for.)
std::optional<QSize> ServerClientSize(QWindow *window);

// Asks the display server for the window's client size, whatever size Qt
// believes the window has (it believes the one it asked for last, granted or
// not).
void AskClientSize(QWindow *window, QSize size);

// Whether a pointer button is held down anywhere on the display (as while the
// learner drags a window's frame); false where that cannot be asked.
bool PointerButtonHeld(QWindow *window);

// Reads a resource carried inside the executable: type and name are matched
// without regard to case. Throws Error naming the resource when it is missing.
QByteArray ReadResource(const QString &type, const QString &name);

} // namespace platform
