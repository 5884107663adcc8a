// A main window on recording fakes (or on the real sound services), in a
// program folder of its own that holds copies of the shipped data files,
// sounds and documents. Shared by the soak, the leak session and the
// in-process fault matrix.
#pragma once

#include "Fakes.h"
#include "app/TForm1.h"
#include "data/Unitcomm.h"
#include "platform/Real.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <cstdio>
#include <memory>
#include <random>

namespace soak {

// Every file that lies beside the executable.
inline const QStringList DataFiles = {"wb1.dat", "wb2.dat", "wb.dat", "wbzg.dat", "py.dat"};
inline const QStringList SoundFiles = {"Test0.mp3", "Test1.mp3", "abc.wav"};
inline const QStringList DocumentFiles = {QStringLiteral("标准键盘键位图.jpg"), QStringLiteral("数字键盘指法图.jpg"),
                                          QStringLiteral("五笔字根表86版.jpg"), QStringLiteral("五笔字型简述.doc")};
inline QStringList AllFiles() { return DataFiles + SoundFiles + DocumentFiles; }

// Where the shipped files are: TAZURO_ASSETS in the environment, else the
// source tree's assets folder.
QString AssetsDir();

// Draws from a generator of its own seed, and records the ranges asked for.
class SeededRandom : public platform::Random {
public:
    explicit SeededRandom(std::uint32_t seed) : gen(seed) {}
    std::mt19937 gen;
    QList<int> asked;
    int draw(int n) override
    {
        asked << n;
        if (n <= 0)
            return 0;
        return std::uniform_int_distribution<int>(0, n - 1)(gen);
    }
};

// Swallows the real timeouts of a timer, so the clock moves only when the
// driver ticks it.
class TimerBlocker : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *e) override { return e->type() == QEvent::Timer; }
};

// Watches the main window: a Show after its Close is recorded, with the
// stack that showed it when the build has a sanitizer to print it.
class CloseWatcher : public QObject {
public:
    using QObject::QObject;
    bool closed = false;
    int shownAfterClose = 0;
    qint64 stateChanges = 0; // window state changes seen
    bool eventFilter(QObject *, QEvent *e) override;
};

// The records of a drill as read straight from its file, by the file's
// layout, independently of the program's loader.
struct DrillItems {
    std::int32_t count = 0;
    QSet<QString> glyphs;     // displayable glyphs of the drawable records
    QSet<QByteArray> records; // slot keys of the drawable records (see SlotKey)
};

// Reads the five data files in `folder` into items[3..7]. Missing files give
// empty sets.
std::array<DrillItems, 8> ReadDrillItems(const QString &folder);

// The key of what slot i of a code drill holds, comparable with DrillItems::records.
// Empty for a slot nothing has been drawn into.
QByteArray SlotKey(const TSlotArrays &s, int mode, int i);

// The display form of a GBK glyph.
QString Display(const QByteArray &gbk);

// The real hit sound, watched: every call, and whether a sound was on its
// channel right after it (the file's own or the default beep).
class WatchedWave : public platform::WaveSound {
public:
    platform::RealWaveSound *inner = nullptr;
    QStringList played;
    int sounding = 0;
    void playAsync(const QString &fileName) override;
};

struct World {
    QTemporaryDir dir;
    QString folder;
    FakeMedia fakeMedia;
    FakeWave fakeWave;
    FakeBoxes boxes;
    FakeShell shell;
    SeededRandom random;
    std::unique_ptr<platform::RealMediaDevice> sdlMedia;
    std::unique_ptr<platform::RealWaveSound> sdlWave;
    WatchedWave watchedWave;
    platform::MediaDevice *media = nullptr;
    platform::WaveSound *wave = nullptr;
    std::unique_ptr<TForm1> form;
    TimerBlocker blocker;
    CloseWatcher closeWatcher;

    World(std::uint32_t seed, bool realAudio);
    ~World();
    QString path(const QString &name) const { return folder + name; }
    // Copies every shipped file into the folder.
    bool copyAssets();
    // Creates the window, shows it and makes it active; the timers then move
    // only when ticked.
    TForm1 *create(bool show = true);
    void destroy();
    void tick1();
    void tick2();
};

// Text written to stdout at once.
void Say(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace soak
