// Keystrokes and F-key hints on the real main window, with the real data
// files and the real embedded split pictures, against a bare QLineEdit
// keystroke and a bare GIF decode.
//
// Every measured keystroke goes through the window as a user's would (the
// key press handed to the window as the window system hands it, routed by Qt
// to the focused widget through the window's key preview), and the events it
// posted are then sent, which paints and flushes the frame it asked for. That
// latency is timed. The key's release and whatever was left for idle time
// (timers) run afterwards: their CPU time is the counter idle_cpu_us. Putting
// the box into the state before the key (and painting that state) is not
// timed.
#include "BenchReport.h"
#include "Harness.h"

#include <QElapsedTimer>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QRawFont>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

namespace {

using Clock = std::chrono::steady_clock;

double threadCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Times one measured stretch: wall time for the benchmark's manual time and
// this thread's CPU time in the counter cpu_us (on a busy machine the wall
// time also holds the time other processes ran). Under
// valgrind --tool=callgrind --collect-atstart=no only these stretches are
// profiled.
class Stretch {
public:
    explicit Stretch(benchmark::State &state) : m_state(state) {}
    ~Stretch()
    {
        m_state.counters["cpu_us"] = benchmark::Counter(m_cpu * 1e6, benchmark::Counter::kAvgIterations);
        m_state.counters["idle_cpu_us"] = benchmark::Counter(m_idleCpu * 1e6, benchmark::Counter::kAvgIterations);
    }
    template <typename F>
    void time(F f)
    {
        CALLGRIND_TOGGLE_COLLECT;
        const double c0 = threadCpuSeconds();
        const auto t0 = Clock::now();
        f();
        const auto t1 = Clock::now();
        const double c1 = threadCpuSeconds();
        CALLGRIND_TOGGLE_COLLECT;
        m_cpu += c1 - c0;
        m_state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // Work the key left for when the window is idle (after its frame): CPU
    // time in the counter idle_cpu_us, not part of the keystroke's time.
    template <typename F>
    void idle(F f)
    {
        const double c0 = threadCpuSeconds();
        f();
        m_idleCpu += threadCpuSeconds() - c0;
    }

private:
    benchmark::State &m_state;
    double m_cpu = 0;
    double m_idleCpu = 0;
};

const char *const DataFiles[] = {"wb1.dat", "wb2.dat", "wb.dat", "wbzg.dat", "py.dat"};

// Counts paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

// All posted events, including the repaint the key asked for.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

// The key's own consequences up to its frame: the events it posted, among
// them the window's update request, which paints and flushes. Timers, and so
// any work left for idle time, do not run.
void frame()
{
    QCoreApplication::sendPostedEvents();
}

void activate(QWidget *w)
{
    if (QApplication::activeWindow() == w)
        return;
    w->raise();
    QApplication::setActiveWindow(w);
    if (!QTest::qWaitForWindowActive(w))
        std::fprintf(stderr, "window did not become active\n");
    settle();
}

// Evenly spread draws from a fixed seed, so runs are alike.
class SeededRandom : public platform::Random {
public:
    std::mt19937 generator{12345};
    int draw(int n) override
    {
        if (n <= 0)
            return 0;
        return int(generator() % unsigned(n));
    }
};

// The main window on fakes, in a program folder holding the real data files.
struct Program {
    Harness h;
    SeededRandom random;
    TForm1 *form = nullptr;
    int mode = dmNone;

    Program()
    {
        for (const char *name : DataFiles) {
            QFile f(QStringLiteral(TAZURO_ASSETS) + QString::fromLatin1(name));
            if (!f.open(QIODevice::ReadOnly))
                qFatal("cannot read %s", name);
            h.writePlain(name, f.readAll()); // real bytes, as shipped
        }
        // As Harness::show(), with evenly spread random draws.
        TServices services{&h.media, &h.wave, &h.boxes, &h.shell, &random, h.folder()};
        services.drawAhead = true; // as the program runs
        h.form = std::make_unique<TForm1>(services);
        form = h.form.get();
        form->show();
        activate(form);
        if (h.boxes.errors() || form->TerminateRequested)
            qFatal("the window did not start on the real data");
    }
    // A code drill running for five hours, the input box focused.
    void start(int drill)
    {
        activate(form);
        if (mode == drill)
            return;
        if (form->Button2->isEnabled())
            h.click("Button2");
        h.choose(drill, 7);
        h.click("Button1");
        mode = drill;
        settle();
        if (QApplication::focusWidget() != form->Edit1)
            qFatal("input box has no focus");
    }
    // The full code of slot 1, in lower case.
    QByteArray slot1Code() const
    {
        const TSlotArrays &s = form->Slots;
        QByteArray code;
        switch (mode) {
        case dmPinyin: code = s.PinyinSlots[0].Code; break;
        case dmRadicals: code = s.RadicalSlots[0].Code; break;
        case dmShortCode1: code = s.ShortCode1Slots[0].Code; break;
        case dmShortCode2: code = s.ShortCode2Slots[0].Code; break;
        case dmCommon: code = s.CommonSlots[0].Codes[0]; break;
        }
        return LowerAscii(TrimBytes(code));
    }
    void setBox(const QByteArray &text)
    {
        form->Edit1->setText(QString::fromLatin1(text));
        form->Edit1->end(false);
        settle();
    }
};

Program *program = nullptr;

// The bare baseline: a window of the same size with one QLineEdit where the
// input box is, in the same face and size.
struct Bare {
    QWidget window;
    QLineEdit *edit;
    Bare()
    {
        window.setFixedSize(961, 520);
        window.setWindowTitle(QStringLiteral("Bare"));
        edit = new QLineEdit(&window);
        edit->setGeometry(411, 463, 121, 43);
        QFont font(QStringLiteral("AR PL UMing CN"));
        font.setPixelSize(35);
        font.setBold(true);
        edit->setFont(font);
        window.show();
        activate(&window);
        edit->setFocus();
        settle();
    }
};

Bare *bare = nullptr;

// A key press as the window system delivers it (QTest::keyClick would also
// process every pending event and timer after the press and after the
// release), and its release.
void press(QWindow *w, Qt::Key key, const QString &text = QString())
{
    qt_handleKeyEvent(w, QEvent::KeyPress, key, Qt::NoModifier, text);
}
void release(QWindow *w, Qt::Key key, const QString &text = QString())
{
    qt_handleKeyEvent(w, QEvent::KeyRelease, key, Qt::NoModifier, text);
}
void press(QWindow *w, char c) { press(w, QTest::asciiToKey(c), QString(QChar::fromLatin1(c))); }
void release(QWindow *w, char c) { release(w, QTest::asciiToKey(c), QString(QChar::fromLatin1(c))); }

template <typename Prepare, typename Key>
void timeKeys(benchmark::State &state, QWidget *window, Prepare prepare, Key key)
{
    QWindow *handle = window->windowHandle();
    Stretch stretch(state);
    for (auto _ : state) {
        prepare();
        stretch.time([&] {
            key(handle, true);
            frame();
        });
        stretch.idle([&] {
            key(handle, false);
            settle();
        });
    }
}

// (b) A letter typed into the empty bare QLineEdit.
void BM_BareLineEditKey(benchmark::State &state)
{
    activate(&bare->window);
    bare->edit->setFocus();
    settle();
    timeKeys(
        state, &bare->window,
        [] {
            bare->edit->clear();
            settle();
        },
        [](QWindow *w, bool down) { down ? press(w, 'a') : release(w, 'a'); });
}
BENCHMARK(BM_BareLineEditKey)->UseManualTime()->Unit(benchmark::kMicrosecond);

const char *drillName(int drill)
{
    switch (drill) {
    case dmPinyin: return "pinyin";
    case dmRadicals: return "radicals";
    case dmShortCode1: return "short1";
    case dmShortCode2: return "short2";
    case dmCommon: return "common";
    default: return "?";
    }
}

// (a) The keystroke that judges a code: a miss (code ZZ.. is in no drill) or
// a hit on slot 1 (a new record drawn and its 200-px label redrawn). The box
// holds the code without its last key, then that key is typed: the space for
// pinyin and the short codes (and for common codes shorter than four), the
// fourth letter of a four-letter common code, the one letter of a radical.
void BM_DrillKey(benchmark::State &state, int drill, bool hit)
{
    Program &p = *program;
    p.start(drill);
    char key = ' ';
    int missedHits = 0;
    timeKeys(
        state, p.form,
        [&] {
            QByteArray box = hit ? p.slot1Code() : QByteArray("zzz");
            if (drill == dmRadicals) {
                key = hit ? box.at(0) : 'z';
                box = "";
            } else if (drill == dmCommon && box.size() == 4) {
                key = box.at(3);
                box.chop(1);
            } else {
                key = ' ';
                if (!hit && drill != dmCommon)
                    box = "zz";
            }
            p.setBox(box);
            p.form->CodeHits = 0;
        },
        [&](QWindow *w, bool down) { down ? press(w, key) : release(w, key); });
    missedHits = 0;
    if (state.iterations() > 0 && (p.form->CodeHits != (hit ? 1 : 0)))
        ++missedHits;
    if (missedHits)
        state.SkipWithError(hit ? "the code did not hit" : "the code hit");
    if (p.h.boxes.errors())
        state.SkipWithError("an error was reported");
}

// A letter typed into the empty box, which judges nothing.
void BM_DrillLetter(benchmark::State &state, int drill)
{
    Program &p = *program;
    p.start(drill);
    timeKeys(
        state, p.form, [&] { p.setBox(""); }, [](QWindow *w, bool down) { down ? press(w, 'a') : release(w, 'a'); });
    if (p.form->Edit1->text() != QStringLiteral("a"))
        state.SkipWithError("the letter did not reach the box");
}

// (c) F1..F4 in turn: the hint line and the split picture of items 1..4.
void BM_Hint(benchmark::State &state, int drill)
{
    Program &p = *program;
    p.start(drill);
    p.setBox("");
    int n = 0;
    timeKeys(
        state, p.form, [] {},
        [&](QWindow *w, bool down) {
            const auto key = Qt::Key(Qt::Key_F1 + (n & 3));
            down ? press(w, key) : release(w, key);
            n += !down;
        });
    if (!p.form->Image1->hasPicture())
        state.SkipWithError("no picture shown");
    if (p.h.boxes.errors())
        state.SkipWithError("an error was reported");
}

// (d) One bare decode of one embedded 220x56 GIF, in turn the pictures of
// the drill's four slots (the ones its hint shows).
void BM_BareGifDecode(benchmark::State &state, int drill)
{
    Program &p = *program;
    p.start(drill);
    QStringList paths;
    for (int k = 0; k < 4; ++k) {
        const int n = drill == dmShortCode2 ? p.form->Slots.ShortCode2Slots[size_t(k)].PictureNo
                                            : p.form->Slots.CommonSlots[size_t(k)].PictureNo;
        paths << QStringLiteral(":/GIF/MYWBGIF%1").arg(n);
    }
    int n = 0;
    Stretch stretch(state);
    for (auto _ : state) {
        QImage image;
        stretch.time([&] {
            QImageReader reader(paths[n++ & 3], "gif");
            image = reader.read();
        });
        benchmark::DoNotOptimize(image.constBits());
        if (image.size() != QSize(220, 56)) {
            state.SkipWithError("not a 220x56 picture");
            break;
        }
    }
}

// For reference, not a goal: one 200-px CJK glyph (the item labels' size)
// drawn into an image as QLabel draws it, with QPainter::drawText (above 64 px
// Qt's raster engine caches no glyph images and fills the outline as a path),
// and the same glyph as an alpha map rendered by FreeType through QRawFont,
// drawn as an image. Characters are taken in turn from the common drill's data.
QStringList sampleGlyphs()
{
    QStringList glyphs;
    const QByteArrayView text = program->form->Data.CommonText.readable();
    for (qsizetype off = 24; off + 2 <= text.size() && glyphs.size() < 64; off += 28 * 37)
        glyphs << GbkToDisplay(text.sliced(off, 2));
    return glyphs;
}

QFont itemFont()
{
    QFont font(QStringLiteral("AR PL UMing CN"));
    font.setPixelSize(200);
    return font;
}

void BM_Glyph200_DrawText(benchmark::State &state)
{
    const QStringList glyphs = sampleGlyphs();
    const QFont font = itemFont();
    QImage canvas(220, 220, QImage::Format_ARGB32_Premultiplied);
    int n = 0;
    Stretch stretch(state);
    for (auto _ : state) {
        stretch.time([&] {
            canvas.fill(Qt::white);
            QPainter p(&canvas);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(QRect(0, 0, 220, 220), Qt::AlignLeft | Qt::AlignTop, glyphs[n++ % glyphs.size()]);
        });
    }
}
BENCHMARK(BM_Glyph200_DrawText)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Glyph200_RawFontAlphaMap(benchmark::State &state)
{
    const QStringList glyphs = sampleGlyphs();
    const QRawFont raw = QRawFont::fromFont(itemFont());
    QImage canvas(220, 220, QImage::Format_ARGB32_Premultiplied);
    int n = 0;
    Stretch stretch(state);
    for (auto _ : state) {
        stretch.time([&] {
            canvas.fill(Qt::white);
            const QList<quint32> ids = raw.glyphIndexesForString(glyphs[n++ % glyphs.size()]);
            QImage alpha = raw.alphaMapForGlyph(ids.value(0), QRawFont::PixelAntialiasing);
            alpha.setColorTable({}); // not needed for a mask
            QImage glyph(alpha.size(), QImage::Format_ARGB32_Premultiplied);
            glyph.fill(Qt::black);
            QPainter g(&glyph);
            g.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            g.drawImage(0, 0, alpha.convertToFormat(QImage::Format_Alpha8));
            g.end();
            QPainter p(&canvas);
            p.drawImage(0, 0, glyph);
        });
    }
}
BENCHMARK(BM_Glyph200_RawFontAlphaMap)->UseManualTime()->Unit(benchmark::kMicrosecond);

void registerDrills()
{
    for (int drill : {int(dmPinyin), int(dmRadicals), int(dmShortCode1), int(dmShortCode2), int(dmCommon)}) {
        for (bool hit : {false, true})
            benchmark::RegisterBenchmark((std::string("BM_DrillKey/") + drillName(drill) + (hit ? "/hit" : "/miss")).c_str(),
                                         BM_DrillKey, drill, hit)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        if (drill != dmRadicals)
            benchmark::RegisterBenchmark((std::string("BM_DrillLetter/") + drillName(drill)).c_str(), BM_DrillLetter,
                                         drill)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
    }
    for (int drill : {int(dmShortCode2), int(dmCommon)}) {
        benchmark::RegisterBenchmark((std::string("BM_Hint/") + drillName(drill)).c_str(), BM_Hint, drill)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_BareGifDecode/") + drillName(drill)).c_str(), BM_BareGifDecode,
                                     drill)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
}

// Checks, before timing, that a keystroke and a settle() really repaint.
void verifyRepaint()
{
    PaintCounter counter;
    bare->edit->installEventFilter(&counter);
    activate(&bare->window);
    bare->edit->setFocus();
    settle();
    press(bare->window.windowHandle(), 'a');
    frame();
    bare->edit->removeEventFilter(&counter);
    release(bare->window.windowHandle(), 'a');
    settle();
    std::printf("repaint check: bare line edit painted %d time(s) after one key\n", counter.paints);

    Program &p = *program;
    p.start(dmCommon);
    QByteArray code = p.slot1Code();
    std::printf("common drill: slot 1 code '%s', pictures", code.constData());
    for (const auto &slot : p.form->Slots.CommonSlots)
        std::printf(" %d%s", slot.PictureNo,
                    QFile::exists(QStringLiteral(":/GIF/MYWBGIF%1").arg(slot.PictureNo)) ? "" : " (missing)");
    std::printf("\n");
    for (int i = 1; i <= 4; ++i)
        p.form->itemLabel(i)->installEventFilter(&counter);
    counter.paints = 0;
    for (char c : code.size() == 4 ? code : code + ' ') {
        press(p.form->windowHandle(), c);
        frame();
        release(p.form->windowHandle(), c);
    }
    for (int i = 1; i <= 4; ++i)
        p.form->itemLabel(i)->removeEventFilter(&counter);
    std::printf("repaint check: item labels painted %d time(s) after a hit (hits %d)\n", counter.paints,
                p.form->CodeHits);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The first decode in a process loads the GIF plugin: not a keystroke's cost.
    QImageReader(QStringLiteral(":/GIF/MYWBGIF1"), "gif").read();

    Bare bareWindow;
    bare = &bareWindow;
    Program prog;
    program = &prog;
    verifyRepaint();

    registerDrills();
    std::vector<char *> args = bench::WithDefaults(argc, argv);
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::vector<bench::Ratio> ratios;
    for (int drill : {int(dmPinyin), int(dmRadicals), int(dmShortCode1), int(dmShortCode2), int(dmCommon)})
        for (const char *kind : {"miss", "hit"})
            ratios.push_back({std::string(drillName(drill)) + " " + kind + " / bare key",
                              std::string("BM_DrillKey/") + drillName(drill) + "/" + kind + "/manual_time",
                              "BM_BareLineEditKey/manual_time", 1.5});
    for (int drill : {int(dmPinyin), int(dmShortCode1), int(dmShortCode2), int(dmCommon)})
        ratios.push_back({std::string(drillName(drill)) + " letter / bare key",
                          std::string("BM_DrillLetter/") + drillName(drill) + "/manual_time",
                          "BM_BareLineEditKey/manual_time", 1.5});
    for (int drill : {int(dmShortCode2), int(dmCommon)})
        ratios.push_back({std::string(drillName(drill)) + " hint / bare decode",
                          std::string("BM_Hint/") + drillName(drill) + "/manual_time",
                          std::string("BM_BareGifDecode/") + drillName(drill) + "/manual_time", 2.0});
    bench::PrintRatios(reporter, ratios);
    return 0;
}
