/*
 * Sets up the main window in a folder of its own, on fake or real sound services, and gives the
 * tests the means to drive and check it. copyAssets() fills the folder, create() builds the window
 * on it, tick1() and tick2() stand in for its clocks, and destroy() takes it down, in that order.
 * Apart from that, ReadDrillItems() reads the data files by itself and SlotKey() turns a slot on
 * show into the same kind of key, so that a drawn item can be looked up among the records of the
 * files.
 */
#include "World.h"

#include <QFileInfo>
#include <QTest>

#include <cstdarg>

namespace soak {

// Flushed after each message, so what was said is not lost in a buffer if the process crashes.
void Say(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stdout, fmt, ap);
    va_end(ap);
    std::fflush(stdout);
}

// The environment variable wins over the built-in folder; set but empty counts as unset. The
// result ends in a slash because callers append bare file names.
QString AssetsDir()
{
    const QByteArray env = qgetenv("TAZURO_ASSETS");
    QString d = env.isEmpty() ? QStringLiteral(TAZURO_SOAK_ASSETS) : QString::fromLocal8Bit(env);
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return d;
}

QString Display(const QByteArray &gbk)
{
    return platform::DecodeGbk(gbk);
}

namespace {

// Strips spaces and control bytes at both ends and raises ASCII letters, so " ab " becomes "AB".
// The cast to uchar keeps bytes above 127 from counting as negative and being stripped.
QByteArray trimUpper(QByteArray b)
{
    qsizetype a = 0, e = b.size();
    while (a < e && uchar(b[a]) <= 32)
        ++a;
    while (e > a && uchar(b[e - 1]) <= 32)
        --e;
    b = b.mid(a, e - a);
    for (char &c : b)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return b;
}

// Bytes a..b (1-based) of record k of a text.
QByteArray field(const QByteArray &text, qint64 k, int size, int a, int b)
{
    const qint64 start = k * size + a - 1;
    if (start >= text.size())
        return {};
    return text.mid(start, std::min<qint64>(k * size + b, text.size()) - start);
}

// The separator follows every part, so "A","BC" and "AB","C" give different keys and a key made of
// empty parts is still not empty.
QByteArray key(std::initializer_list<QByteArray> parts)
{
    QByteArray out;
    for (const QByteArray &p : parts) {
        out += p;
        out += '\x1f';
    }
    return out;
}

} // namespace

// Reads the five data files into items indexed by drill mode. A file that cannot be opened leaves
// its entry as constructed, as do the letter and digit drills, which have no file here.
std::array<DrillItems, 8> ReadDrillItems(const QString &folder)
{
    std::array<DrillItems, 8> items;
    struct FileSpec {
        const char *name;
        int mode;
        int size;
        bool enciphered;
    };
    const FileSpec specs[] = {{"wb1.dat", dmShortCode1, 5, false},
                              {"wb2.dat", dmShortCode2, 14, false},
                              {"wb.dat", dmCommon, 28, true},
                              {"wbzg.dat", dmRadicals, 5, true},
                              {"py.dat", dmPinyin, 16, true}};
    for (const FileSpec &s : specs) {
        QFile f(folder + QString::fromLatin1(s.name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QByteArray text = f.readAll();
        if (s.enciphered) {
            const auto plain = DecipherDataFile(
                std::span(reinterpret_cast<const std::uint8_t *>(text.constData()), size_t(text.size())), DataKey());
            text = QByteArray(reinterpret_cast<const char *>(plain.data()), qsizetype(plain.size()));
        }
        // Counted before the text is cut at its first zero byte, so the count follows the file's
        // size while records beyond the cut read as empty.
        const qint64 whole = text.size() / s.size;
        const int zero = text.indexOf('\0');
        if (zero >= 0)
            text.truncate(zero);
        DrillItems &it = items[size_t(s.mode)];
        // The radical file counts one record fewer than it holds: 50 bytes at 5 each make 10
        // records and a count of 9. An empty file gives -1, which the next line raises to 0 for
        // the loop.
        it.count = std::int32_t(s.mode == dmRadicals ? whole - 1 : whole);
        const qint64 n = std::max<qint64>(it.count, 0);
        // Runs at least once, so even a file without whole records contributes the key of record
        // 0, blank or partial.
        for (qint64 k = 0; k < std::max<qint64>(n, 1); ++k) {
            QByteArray glyph, rec;
            switch (s.mode) {
            case dmPinyin:
                glyph = field(text, k, 16, 13, 14);
                rec = key({glyph, trimUpper(field(text, k, 16, 1, 8))});
                break;
            case dmRadicals:
            case dmShortCode1:
                glyph = field(text, k, 5, 1, 2);
                rec = key({glyph, trimUpper(field(text, k, 5, 3, 3))});
                break;
            case dmShortCode2: {
                glyph = field(text, k, 14, 1, 2);
                bool ok = false;
                const int pic = trimUpper(field(text, k, 14, 9, 12)).toInt(&ok);
                // A picture number that cannot be read gets a marker value, which keeps such a
                // record apart from one whose number is 0.
                rec = key({glyph, trimUpper(field(text, k, 14, 3, 4)), QByteArray::number(ok ? pic : -999999)});
                break;
            }
            case dmCommon:
                glyph = field(text, k, 28, 25, 26);
                rec = key({trimUpper(field(text, k, 28, 1, 4)), trimUpper(field(text, k, 28, 5, 8)),
                           trimUpper(field(text, k, 28, 9, 12)), trimUpper(field(text, k, 28, 13, 16)), glyph,
                           QByteArray::number(k + 1)});
                break;
            }
            it.glyphs.insert(Display(glyph));
            it.records.insert(rec);
        }
    }
    return items;
}

// `i` counts from 1. A slot with nothing in it gives an empty key, which key() itself never
// returns. The parts must stay in the order used by ReadDrillItems(), or no slot would match its
// record.
QByteArray SlotKey(const TSlotArrays &s, int mode, int i)
{
    const size_t k = size_t(i - 1);
    switch (mode) {
    case dmPinyin: {
        const auto &r = s.PinyinSlots[k];
        return r.Glyph.isEmpty() && r.Code.isEmpty() ? QByteArray() : key({r.Glyph, r.Code});
    }
    case dmRadicals: {
        const auto &r = s.RadicalSlots[k];
        return r.Glyph.isEmpty() && r.Code.isEmpty() ? QByteArray() : key({r.Glyph, r.Code});
    }
    case dmShortCode1: {
        const auto &r = s.ShortCode1Slots[k];
        return r.Glyph.isEmpty() && r.Code.isEmpty() ? QByteArray() : key({r.Glyph, r.Code});
    }
    case dmShortCode2: {
        const auto &r = s.ShortCode2Slots[k];
        return r.Glyph.isEmpty() && r.Code.isEmpty() && r.PictureNo == 0
            ? QByteArray()
            : key({r.Glyph, r.Code, QByteArray::number(r.PictureNo)});
    }
    case dmCommon: {
        const auto &r = s.CommonSlots[k];
        return r.PictureNo == 0 && r.Glyph.isEmpty() && r.Codes[0].isEmpty()
            ? QByteArray()
            : key({r.Codes[0], r.Codes[1], r.Codes[2], r.Codes[3], r.Glyph, QByteArray::number(r.PictureNo)});
    }
    default: return {};
    }
}

// Weak, so the program also links without a sanitizer; the address is then null and has to be
// tested before the call.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

// Only watches: returning false lets every event go on to the window. A Show that follows a Close
// is counted and reported with the stack that led to it, where one can be printed.
bool CloseWatcher::eventFilter(QObject *, QEvent *e)
{
    if (e->type() == QEvent::WindowStateChange)
        ++stateChanges;
    if (e->type() == QEvent::Close) {
        closed = true;
    } else if (e->type() == QEvent::Show && closed) {
        ++shownAfterClose;
        Say("the main window is shown again after it was closed; shown from:\n");
        if (__sanitizer_print_stack_trace)
            __sanitizer_print_stack_trace();
    }
    return false;
}

void WatchedWave::playAsync(const QString &fileName)
{
    played << fileName;
    inner->playAsync(fileName);
    // Asked right after the request, so `sounding` falls behind `played` when a sound did not
    // start.
    sounding += inner->playing() ? 1 : 0;
}

// The unique_ptrs own the real devices, while `media` and `wave` merely point at whichever set is
// in use. The real wave sound is reached through watchedWave so that its requests are recorded.
World::World(std::uint32_t seed, bool realAudio) : random(seed)
{
    folder = dir.path() + QLatin1Char('/');
    if (realAudio) {
        sdlMedia = std::make_unique<platform::RealMediaDevice>();
        sdlWave = std::make_unique<platform::RealWaveSound>();
        media = sdlMedia.get();
        watchedWave.inner = sdlWave.get();
        wave = &watchedWave;
    } else {
        media = &fakeMedia;
        wave = &fakeWave;
    }
}

World::~World()
{
    // Takes the window down before the members are destroyed, while the services it points to
    // still exist.
    destroy();
}

bool World::copyAssets()
{
    const QString from = AssetsDir();
    for (const QString &name : AllFiles()) {
        // QFile::copy does not overwrite, so an earlier copy has to go first.
        QFile::remove(path(name));
        if (!QFile::copy(from + name, path(name))) {
            Say("cannot copy %s from %s\n", qPrintable(name), qPrintable(from));
            return false;
        }
    }
    return true;
}

TForm1 *World::create(bool show)
{
    TServices s{media, wave, &boxes, &shell, &random, folder};
    s.drawAhead = true; // as the program runs
    form = std::make_unique<TForm1>(s);
    form->Timer1->installEventFilter(&blocker);
    form->Timer2->installEventFilter(&blocker);
    // The watcher outlives the window, so without this the first showing of a second window would
    // count as shown after a close.
    closeWatcher.closed = false;
    form->installEventFilter(&closeWatcher);
    // A window that asked to terminate stays hidden but is still returned, so the caller can read
    // why.
    if (show && !form->TerminateRequested) {
        form->show();
        QApplication::setActiveWindow(form.get());
        if (!QTest::qWaitForWindowExposed(form.get(), 2000))
            qWarning("soak: the window was not exposed within 2 s");
        // The window has drawn its first frame; what waits for it (the
        // opening music) runs from the event loop.
        QApplication::processEvents();
    }
    return form.get();
}

// May be called again when the window has already gone, as the destructor does.
void World::destroy()
{
    form.reset();
    QApplication::processEvents();
}

// Calls the clock's handler directly, so a tick takes no real time. The window from create() must
// exist.
void World::tick1()
{
    form->Guard([this] { form->Timer1Timer(); });
}

void World::tick2()
{
    form->Guard([this] { form->Timer2Timer(); });
}

} // namespace soak
