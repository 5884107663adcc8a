// The fault matrix, in process: each data file, sound and document missing,
// empty, cut to half its bytes, or replaced by garbage of the same size; a
// window on fakes for the boxes and the desktop (and the real sound
// services unless told otherwise) goes through start-up and a short session
// of every drill, and what it did is compared with what it should do.
#include "Drive.h"
#include "Soak.h"
#include "World.h"

#include "window/TForm2.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <random>

namespace soak {

// Puts a faulty form of `src` at `dst`. False means the source could not be read, the fault name
// is unknown, or the write failed or came up short; `dst` may already be gone by then.
bool WriteFault(const QString &fault, const QString &src, const QString &dst, std::uint32_t seed)
{
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    in.close();
    // The earlier copy goes before any fault is chosen, so "missing" has nothing more to do after
    // this.
    QFile::remove(dst);
    if (fault == QStringLiteral("missing"))
        return true;
    QByteArray out;
    // "empty" leaves `out` without bytes, and the write below then makes a file of length 0.
    if (fault == QStringLiteral("empty")) {
    } else if (fault == QStringLiteral("half")) {
        // Integer division rounds down, so a file of 5 bytes keeps its first 2 and a record may be
        // cut in the middle.
        out = bytes.left(bytes.size() / 2);
    } else if (fault == QStringLiteral("garbage")) {
        // The generator's sequence is fixed by the standard, so the same seed and size give the
        // same garbage and a failing case can be repeated.
        std::mt19937 gen(seed);
        out.resize(bytes.size());
        for (char &c : out)
            c = char(gen() & 0xFF);
    } else {
        return false;
    }
    QFile o(dst);
    if (!o.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return o.write(out) == out.size();
}

namespace {

const QStringList Faults = {"missing", "empty", "half", "garbage"};

// Maps each file name to the SHA-256 of its content. A file that cannot be opened gets no entry,
// so comparing two maps also shows files that appeared or vanished, not just changed bytes.
QHash<QString, QByteArray> checksums(const QString &folder)
{
    QHash<QString, QByteArray> out;
    for (const QString &name : AllFiles()) {
        QFile f(folder + name);
        if (f.open(QIODevice::ReadOnly))
            out[name] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
    }
    return out;
}

// Indexed by drill mode, so the order must stay that of the modes from dmUpper to dmCommon.
// judge() compares these very strings with its lists of empty drills.
const char *const DrillNames[8] = {"大写", "小写", "数字", "拼音", "字根", "一级", "二级", "五笔"};

// What one case did.
struct Observed {
    bool terminated = false;
    QStringList startupBoxes;      // "kind: text"
    bool startupMusic = false;     // a piece playing after start-up
    int musicErrors = 0;           // music errors after start-up
    int musicCalls = 0;            // music changes asked for after start-up
    int tickErrors = 0;            // errors during repeat ticks
    int otherErrors = 0;           // errors that are neither music nor the kinds below
    int pictureNumberErrors = 0;   // level-2 records whose picture number cannot be read
    int missingPictureErrors = 0;  // pictures that are not carried
    int infoBoxes = 0;
    QStringList emptyDrills, failedStarts, hitDrills;
    int hitSounds = 0, hits = 0, silentHits = 0;
    int documents = 0;
    bool layoutsOk = true;
    bool exited = false;
    bool checksumsOk = true;
    bool ok = true;
    QStringList problems;
};

// One file with one fault, played through in a World of its own. The seed feeds both the garbage
// and the World's random source. Results gather in m_o, which run() returns and judge() then
// weighs.
class Case {
public:
    Case(const QString &file, const QString &fault, bool realAudio, std::uint32_t seed)
        : m_file(file), m_fault(fault), m_world(seed, realAudio), m_real(realAudio), m_seed(seed) {}
    Observed run();
    QString folder() const { return m_world.folder; }

private:
    void classify(const BoxRecord &b, bool duringTick);
    int musicMode() { return m_world.media->mode(); }
    QString m_file, m_fault;
    World m_world;
    bool m_real;
    std::uint32_t m_seed;
    Observed m_o;
    // Index of the first box not yet classified. The list of shown boxes only grows during a case,
    // so this cursor keeps takeBoxes() from counting a box twice.
    int m_boxesSeen = 0;
    void takeBoxes(bool duringTick)
    {
        for (; m_boxesSeen < m_world.boxes.shown.size(); ++m_boxesSeen)
            classify(m_world.boxes.shown[m_boxesSeen], duringTick);
    }
};

// Sorts one box into the counters. An error during a repeat tick raises tickErrors and also the
// counter of its own kind, so the two overlap. Anything not recognised is kept with its text as a
// problem, which alone fails the case.
void Case::classify(const BoxRecord &b, bool duringTick)
{
    if (b.kind == QStringLiteral("information")) {
        ++m_o.infoBoxes;
        return;
    }
    if (b.kind != QStringLiteral("error")) {
        ++m_o.otherErrors;
        m_o.problems << QStringLiteral("%1 box '%2'").arg(b.kind, b.text);
        return;
    }
    if (duringTick)
        ++m_o.tickErrors;
    // The order of these tests matters: in a case on an .mp3 file the last one takes every error
    // still left, whatever its text, so the picture messages have to be picked out first.
    if (b.text.contains(QStringLiteral("不是有效的整数值")))
        ++m_o.pictureNumberErrors;
    else if (b.text.contains(QStringLiteral("MywbGIF")))
        ++m_o.missingPictureErrors;
    else if (b.text.contains(QStringLiteral(".mp3")) || m_file.endsWith(QStringLiteral(".mp3")))
        ++m_o.musicErrors;
    else {
        ++m_o.otherErrors;
        m_o.problems << QStringLiteral("error '%1'").arg(b.text);
    }
}

// Plays the case from start-up to the closing of the window and records what happened, leaving
// nearly all judgement to judge(). Boxes are taken after each stage, so that those from repeat
// ticks can be told from those the learner's own steps caused.
Observed Case::run()
{
    m_world.copyAssets();
    // The fault is made from the shipped file and laid over the clean copy in the World's folder.
    // If that fails the window is never created, and the problem noted here makes judge() fail the
    // case.
    if (!WriteFault(m_fault, AssetsDir() + m_file, m_world.path(m_file), m_seed)) {
        m_o.ok = false;
        m_o.problems << QStringLiteral("cannot write the faulty file");
        return m_o;
    }
    // Taken after the fault is in place, so the damage itself does not count as a change, while a
    // program that repaired or recreated the file would be caught.
    const auto before = checksums(m_world.folder);

    TForm1 *f = m_world.create(true);
    QApplication::processEvents();
    for (const BoxRecord &b : m_world.boxes.shown)
        m_o.startupBoxes << QStringLiteral("%1: %2").arg(b.kind, b.text);
    // Start-up boxes are kept as text for judge() and skipped here, so the counters cover only
    // what comes later.
    m_boxesSeen = int(m_world.boxes.shown.size());
    m_o.terminated = f->TerminateRequested;
    m_o.startupMusic = musicMode() == platform::ModePlaying;
    if (!m_o.terminated) {
        // Repeat ticks never report anything.
        for (int i = 0; i < 3; ++i)
            m_world.tick2();
        takeBoxes(true);
        for (int mode = dmUpper; mode <= dmCommon; ++mode) {
            Choose(f, mode, 0);
            Click(f->Button1);
            ++m_o.musicCalls;
            takeBoxes(false);
            // The button reads 暂停 while a drill runs, so any other text after the click means that
            // Start was refused.
            if (f->Button1->text() != QStringLiteral("暂停")) {
                m_o.failedStarts << QString::fromUtf8(DrillNames[mode]);
                // The learner waits for the clock to end the drill.
                for (int t = 0; t < 60 && f->Timer1->isActive(); ++t)
                    m_world.tick1();
                if (f->Timer1->isActive() || !f->RadioGroup1->isVisible())
                    m_o.problems << QStringLiteral("window stuck after a failed Start of %1").arg(DrillNames[mode]);
                // A refused drill is counted with two music changes, like one that is started and
                // ended, so eight drills come to 16 either way.
                ++m_o.musicCalls;
                takeBoxes(false);
                continue;
            }
            // True only if all four labels are blank; one readable item is enough to keep the
            // drill off the empty list.
            bool allEmpty = true;
            for (int i = 1; i <= 4; ++i)
                allEmpty = allEmpty && f->itemLabel(i)->text().trimmed().isEmpty();
            if (allEmpty)
                m_o.emptyDrills << QString::fromUtf8(DrillNames[mode]);
            const int hitsBefore = f->LetterHits + f->CodeHits;
            // A reference, not a copy: its size is read again after the typing, and the difference
            // is the number of sounds asked for in this drill.
            const QStringList &played = m_real ? m_world.watchedWave.played : m_world.fakeWave.played;
            const int soundsBefore = int(played.size());
            const int soundingBefore = m_world.watchedWave.sounding;
            // Answers items 0, 1, 2, 3, 0, 1. TypeAnswer() reads the item on show at that moment
            // and types nothing when it has no usable answer, so fewer than six hits is no fault
            // in itself.
            for (int n = 0; n < 6; ++n)
                TypeAnswer(f, n % 4);
            const int hits = f->LetterHits + f->CodeHits - hitsBefore;
            const int sounds = int(played.size()) - soundsBefore;
            m_o.hits += hits;
            m_o.hitSounds += sounds;
            // `sounding` grows only when the device was playing right after the request. Six
            // sounds asked for with five of them sounding give one silent hit. The fake has no
            // such count.
            if (m_real)
                m_o.silentHits += sounds - (m_world.watchedWave.sounding - soundingBefore);
            if (hits != sounds)
                m_o.problems << QStringLiteral("%1 hits, %2 hit sounds in %3").arg(hits).arg(sounds).arg(DrillNames[mode]);
            if (hits > 0)
                m_o.hitDrills << QString::fromUtf8(DrillNames[mode]);
            // Asks for the hint of each of the four items, which brings out reports about picture
            // numbers and pictures; takeBoxes() below collects them.
            if (IsCodeDrill(mode))
                for (int k = 0; k < 4; ++k)
                    Key(f, Qt::Key(Qt::Key_F1 + k));
            takeBoxes(false);
            for (int i = 0; i < 3; ++i)
                m_world.tick1();
            // The fake's piece is brought to its end just before the repeat tick; a real device is
            // left to play at its own pace.
            if (!m_real)
                m_world.fakeMedia.finishPiece();
            m_world.tick2();
            takeBoxes(true);
            Click(f->Button2);
            ++m_o.musicCalls;
            takeBoxes(false);
            if (f->Button1->text() != QStringLiteral("开始"))
                m_o.problems << QStringLiteral("End did not end %1").arg(DrillNames[mode]);
        }
        // Help items: the four documents and the About box.
        for (QAction *a : {f->N3, f->N4, f->N861, f->N5})
            a->trigger();
        // Counted before the About box is opened, so it covers the four document items alone.
        m_o.documents = int(m_world.shell.documents.size());
        f->N2->trigger();
        if (f->Form2)
            Click(f->Form2->Button1);
        // Both layouts.
        Click(f->Button6);
        QApplication::processEvents();
        // Button6 switches between the layouts: the first click must give full screen and the
        // second must leave it. Events are processed in between so that the new window state has
        // arrived when it is read.
        m_o.layoutsOk = f->isFullScreen();
        Click(f->Button6);
        QApplication::processEvents();
        m_o.layoutsOk = m_o.layoutsOk && !f->isFullScreen();
        takeBoxes(false);
        Click(f->Button4);
        m_o.exited = !f->isVisible();
    } else {
        // World::create() does not show a window that asked to terminate, so there is none to
        // close and the case counts as exited.
        m_o.exited = true;
    }
    // The window goes before the second checksum, so anything written while it is torn down is
    // noticed too.
    m_world.destroy();
    m_o.checksumsOk = checksums(m_world.folder) == before;
    return m_o;
}

// `expected` says what the case should do and, when it failed, carries the reasons after " -- ".
struct Verdict {
    bool ok;
    QString expected;
};

// What a case should do.
Verdict judge(const QString &file, const QString &fault, const Observed &o, const QString &folder)
{
    QStringList bad = o.problems;
    auto need = [&](bool c, const QString &why) {
        if (!c)
            bad << why;
    };
    QString expected;
    need(o.checksumsOk, QStringLiteral("a file changed"));
    need(o.exited, QStringLiteral("did not close"));
    // The short-code files end the program when missing, whereas a missing enciphered file is
    // reported and the window still opens. Both kinds share the last branch below for the other
    // three faults.
    const bool plain = file == QStringLiteral("wb1.dat") || file == QStringLiteral("wb2.dat");
    const bool enciphered = file == QStringLiteral("wb.dat") || file == QStringLiteral("wbzg.dat") || file == QStringLiteral("py.dat");
    const bool music = file.endsWith(QStringLiteral(".mp3"));
    // Returns before the checks on layouts and documents, since run() skips the session when the
    // program asks to terminate.
    if (plain && fault == QStringLiteral("missing")) {
        expected = QStringLiteral("box 打开字库失败！ (失败); program ends; no music");
        need(o.terminated, QStringLiteral("did not end"));
        need(o.startupBoxes == QStringList{QStringLiteral("plain: 打开字库失败！")}, QStringLiteral("start-up boxes"));
        need(!o.startupMusic, QStringLiteral("music played"));
        return {bad.isEmpty(), expected + (bad.isEmpty() ? QString() : QStringLiteral(" -- ") + bad.join("; "))};
    }
    need(!o.terminated, QStringLiteral("program ended"));
    need(o.layoutsOk, QStringLiteral("layouts"));
    need(o.documents == 4, QStringLiteral("documents not handed to the desktop"));
    need(o.infoBoxes == 0, QStringLiteral("information boxes"));
    need(o.tickErrors == 0, QStringLiteral("a repeat tick reported something"));
    if (enciphered && fault == QStringLiteral("missing")) {
        expected = QStringLiteral("error report naming the path; window opens; no start-up music");
        // The message shows the path with the platform's own separators, so the path looked for is
        // converted in the same way.
        const QString path = QDir::toNativeSeparators(folder + file);
        need(o.startupBoxes.size() == 1 && o.startupBoxes[0].startsWith(QStringLiteral("error: "))
                 && o.startupBoxes[0].contains(path),
             QStringLiteral("start-up report"));
        need(!o.startupMusic, QStringLiteral("start-up music played"));
        // The failed file and those after it give empty items; the others work.
        QStringList empty;
        if (file == QStringLiteral("wb.dat"))
            empty = {QStringLiteral("拼音"), QStringLiteral("字根"), QStringLiteral("五笔")};
        else if (file == QStringLiteral("wbzg.dat"))
            empty = {QStringLiteral("拼音"), QStringLiteral("字根")};
        else
            empty = {QStringLiteral("拼音")};
        // List comparison depends on order, so both sides are sorted. The copy leaves
        // o.emptyDrills in drill order for the message.
        QStringList gotEmpty = o.emptyDrills;
        gotEmpty.sort();
        empty.sort();
        need(gotEmpty == empty, QStringLiteral("empty drills %1").arg(o.emptyDrills.join(",")));
        // Drills without items cannot be hit, the others must be: with wb.dat missing, three are
        // empty and five need hits.
        need(o.hitDrills.size() == 8 - empty.size(), QStringLiteral("drills with hits %1").arg(o.hitDrills.join(",")));
        need(o.otherErrors == 0 && o.musicErrors == 0 && o.pictureNumberErrors == 0 && o.missingPictureErrors == 0,
             QStringLiteral("further messages"));
        return {bad.isEmpty(), expected + (bad.isEmpty() ? QString() : QStringLiteral(" -- ") + bad.join("; "))};
    }
    // Beyond this point a damaged data file, document or wave must not disturb start-up. Music
    // files are left out because Test1.mp3 may report there; their own branch sets the limits.
    if (!music)
        need(o.startupBoxes.isEmpty() && o.startupMusic, QStringLiteral("start-up not clean"));
    if (music) {
        // Each music change that fails reports once; the caller completes.
        const bool test1 = file == QStringLiteral("Test1.mp3");
        expected = QStringLiteral("opens; a failed open reported once per change of music; drills complete");
        // Of the 16 music changes a piece that cannot be opened should fail in 8, one in each
        // drill. Test1.mp3 fails once more at start-up, which is held in startupBoxes and not in
        // musicErrors.
        if (fault == QStringLiteral("missing") || fault == QStringLiteral("empty"))
            need(test1 ? (o.startupBoxes.size() == 1 && o.musicErrors == 8) : (o.startupBoxes.isEmpty() && o.musicErrors == 8),
                 QStringLiteral("music errors %1 + %2 at start-up").arg(o.musicErrors).arg(o.startupBoxes.size()));
        // Holds for every fault. A halved or garbage piece may or may not open, so it gets these
        // upper limits and no exact count.
        need(o.musicErrors <= 8 && o.startupBoxes.size() <= (test1 ? 1 : 0), QStringLiteral("music reported more than once a change"));
        need(o.failedStarts.isEmpty() && o.hitDrills.size() == 8, QStringLiteral("drills did not work"));
        need(o.otherErrors == 0 && o.pictureNumberErrors == 0 && o.missingPictureErrors == 0, QStringLiteral("further messages"));
    } else if (file == QStringLiteral("abc.wav")) {
        expected = QStringLiteral("no message; hits sound (file or default beep)");
        need(o.musicErrors + o.otherErrors + o.pictureNumberErrors + o.missingPictureErrors == 0, QStringLiteral("messages"));
        // silentHits can only rise with the real sound services; with the fake this part holds by
        // itself.
        need(o.hitDrills.size() == 8 && o.silentHits == 0, QStringLiteral("hits without sound"));
    } else if (!plain && !enciphered) {
        expected = QStringLiteral("no message; documents handed to the desktop");
        need(o.musicErrors + o.otherErrors + o.pictureNumberErrors + o.missingPictureErrors == 0, QStringLiteral("messages"));
        need(o.hitDrills.size() == 8, QStringLiteral("drills did not work"));
    } else {
        // Reached by the five data files when empty, halved or garbage. Their content cannot be
        // foretold, so the rule is that the window keeps working without unrelated messages.
        expected = QStringLiteral("no crash, no hang; window works");
        need(o.otherErrors == 0 && o.musicErrors == 0, QStringLiteral("unexpected messages"));
        // wb2.dat is let off because its records carry picture numbers: damaged ones may be
        // unreadable, name a picture that is not carried, or make Start refuse.
        if (file != QStringLiteral("wb2.dat"))
            need(o.pictureNumberErrors == 0 && o.missingPictureErrors == 0 && o.failedStarts.isEmpty(),
                 QStringLiteral("picture messages"));
    }
    return {bad.isEmpty(), expected + (bad.isEmpty() ? QString() : QStringLiteral(" -- ") + bad.join("; "))};
}

// Puts the observations into one line for the table. Counters at zero are left out, so a case
// without trouble stays short; nothing here affects the verdict.
QString describe(const Observed &o)
{
    if (o.terminated)
        return QStringLiteral("%1; program ends%2").arg(o.startupBoxes.join(" | "), o.startupMusic ? "; music" : "; no music");
    QStringList s;
    s << (o.startupBoxes.isEmpty() ? QStringLiteral("opens") : QStringLiteral("opens after %1").arg(o.startupBoxes.join(" | ")));
    s << (o.startupMusic ? QStringLiteral("start-up music") : QStringLiteral("no start-up music"));
    if (o.musicErrors)
        s << QStringLiteral("%1 music errors in %2 changes").arg(o.musicErrors).arg(o.musicCalls);
    if (!o.emptyDrills.isEmpty())
        s << QStringLiteral("empty items: %1").arg(o.emptyDrills.join(","));
    if (!o.failedStarts.isEmpty())
        s << QStringLiteral("start refused (picture number): %1").arg(o.failedStarts.join(","));
    if (o.pictureNumberErrors)
        s << QStringLiteral("%1 picture-number reports").arg(o.pictureNumberErrors);
    if (o.missingPictureErrors)
        s << QStringLiteral("%1 missing-picture reports").arg(o.missingPictureErrors);
    if (o.otherErrors)
        s << QStringLiteral("%1 other messages").arg(o.otherErrors);
    s << QStringLiteral("hits in %1/8 drills").arg(o.hitDrills.size());
    if (o.silentHits)
        s << QStringLiteral("%1 silent hits").arg(o.silentHits);
    s << (o.checksumsOk ? QStringLiteral("files unchanged") : QStringLiteral("FILES CHANGED"));
    return s.join(QStringLiteral("; "));
}

} // namespace

// Runs the cases one after another and returns 0 only if all verdicts are good and the shipped
// files still have their first checksums. An empty `only` means all files.
int RunFaultMatrix(bool realAudio, const QString &only, bool quick)
{
    const auto assetsBefore = checksums(AssetsDir());
    QElapsedTimer clock;
    clock.start();
    int failures = 0, cases = 0;
    Say("fault matrix (in process, %s sound services)\n", realAudio ? "real" : "fake");
    Say("%-22s | %-8s | %-4s | %s\n", "file", "fault", "ok", "observed  [expected]");
    std::uint32_t seed = 20261215;
    for (const QString &file : AllFiles()) {
        if (!only.isEmpty() && file != only)
            continue;
        for (const QString &fault : Faults) {
            // Raised before the quick run skips a fault, so a given file and fault get the same
            // seed in a quick run as in a full one.
            ++seed;
            if (quick && fault != QStringLiteral("missing") && fault != QStringLiteral("garbage"))
                continue;
            // Lives until the end of this pass, so the World's folder is still there while judge()
            // uses its path, and the next case starts with a fresh one.
            Case c(file, fault, realAudio, seed);
            const Observed o = c.run();
            ++cases;
            const Verdict v = judge(file, fault, o, c.folder());
            failures += !v.ok;
            Say("%-22s | %-8s | %-4s | %s  [%s]\n", qPrintable(file), qPrintable(fault), v.ok ? "ok" : "FAIL",
                qPrintable(describe(o)), qPrintable(v.expected));
        }
    }
    const bool assetsOk = checksums(AssetsDir()) == assetsBefore;
    Say("fault matrix: %d cases, %d not as they should be; shipped files %s; %.1f s\n", cases, failures,
        assetsOk ? "unchanged" : "CHANGED", clock.elapsed() / 1000.0);
    return failures == 0 && assetsOk ? 0 : 1;
}

} // namespace soak
