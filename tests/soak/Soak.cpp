// The UI soak: a seeded random stream of events over every drill and state of
// a real main window, with the window's invariants checked after every event.
#include "Soak.h"
#include "World.h"

#include "window/Layouts.h"
#include "window/TForm2.h"

#include <QAction>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <deque>
#include <map>

namespace soak {
namespace {

// Button1 is captioned with what its next click will do, so the caption doubles as the drill
// state: 开始 means no drill is on, 暂停 means one is running, 继续 means one is paused.
const QString Start = QStringLiteral("开始"), Pause = QStringLiteral("暂停"), Cont = QStringLiteral("继续");
// The item labels read 练 in a new window and 完 once a drill has ended. 练 can also be a real item
// of a code drill, which check allows for.
const QString Done = QStringLiteral("完"), Fresh = QStringLiteral("练");

// The state is worked out from the caption alone and compared with the rest of the window in
// check. Bad stands for any caption outside the three known ones and is reported there.
enum class St { Idle, Running, Paused, Bad };

St stateOf(const QString &caption)
{
    if (caption == Start)
        return St::Idle;
    if (caption == Pause)
        return St::Running;
    if (caption == Cont)
        return St::Paused;
    return St::Bad;
}

// Kinds of primitive events.
enum class K {
    Char,      // a printable ASCII character
    Special,   // a key that is not a printable character, maybe with modifiers
    Text,      // a key carrying text that is not ASCII
    Commit,    // text committed by an input method to the focused control
    Click,     // a mouse click on a control of the main window, through the window
    Tick1,     // one tick of the drill clock (only while it is on)
    Tick2,     // one tick of the music repeat
    Finish,    // the music piece plays to its end
    SysCmd,    // a system command to the window's handler
    TitleBar,  // maximise / restore through the title bar
    Help,      // a help menu item
    CloseAbout,
    Activate,  // the learner brings the main window to the front
    // Exit has to stay the last enumerator and the values have to run on without gaps: run prints
    // its counts from 0 up to Exit, and m_counts is indexed by the value, with room for 16 kinds.
    Exit,      // Button4, then a new window
};

const char *kindName(K k)
{
    switch (k) {
    case K::Char: return "char";
    case K::Special: return "special-key";
    case K::Text: return "non-ascii-key";
    case K::Commit: return "im-commit";
    case K::Click: return "click";
    case K::Tick1: return "tick1";
    case K::Tick2: return "tick2";
    case K::Finish: return "music-end";
    case K::SysCmd: return "syscommand";
    case K::TitleBar: return "title-bar";
    case K::Help: return "help-item";
    case K::CloseAbout: return "close-about";
    case K::Activate: return "activate";
    case K::Exit: return "exit+recreate";
    }
    return "?";
}

// One planned event, complete in itself: plan makes it, execute carries it out, check judges by
// it, and m_recent keeps a copy so that a failure can print what led up to it. Fields a kind does
// not use keep their defaults, and describe leaves those out.
struct Prim {
    K kind;
    Qt::Key key = Qt::Key_unknown;
    QString text;
    Qt::KeyboardModifiers mods;
    QString target; // control name, help item, or command
    int value = 0;
    QString describe() const
    {
        QString s = QString::fromLatin1(kindName(kind));
        if (key != Qt::Key_unknown)
            s += QStringLiteral(" key=0x%1").arg(int(key), 0, 16);
        if (!text.isEmpty()) {
            QString shown;
            // Control characters would spoil the log line, so those below 32 are written as two
            // hex digits: the escape character comes out as \x1b.
            for (QChar c : text)
                shown += c.unicode() < 32 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
            s += QStringLiteral(" text='%1'").arg(shown);
        }
        if (mods)
            s += QStringLiteral(" mods=0x%1").arg(int(mods), 0, 16);
        if (!target.isEmpty())
            s += QStringLiteral(" target=%1").arg(target);
        // A value of 0 is not printed, so a title-bar event that maximises, or system command 0,
        // shows in the log without a value.
        if (value)
            s += QStringLiteral(" value=0x%1").arg(value, 0, 16);
        return s;
    }
};

// What the checks need from before an event.
struct Pre {
    // Taken by snapshot before the event and compared with the live window in check. It holds
    // copies, since the event may replace the labels, slots and texts it is judged against.
    St state;
    int sel, dur;
    QStringList labels;
    std::int32_t letterHits, codeHits, elapsed;
    QString label5, label6, label7, edit;
    TSlotArrays slots;
    bool previewReach = false; // a typed character reaches FormKeyPress
    bool editReach = false;    // a key reaches Edit1's handlers
    bool popup = false;
    // The cache key tells one picture from another without comparing pixels: if the key is the
    // same after the event, the picture was not replaced.
    qint64 imageKey = 0;
    QSize imageSize;
    QString b6;
};

// Hours, minutes and seconds without leading zeros, as Label7 is expected to show them: 3661 gives
// 1:1:1.
QString clockText(int s) { return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s % 3600 / 60).arg(s % 60); }

// The text in front of the speed in the result line, indexed by drill mode. A mode outside 0 to 7
// gives an empty string.
QString prefixOf(int mode)
{
    static const char *const p[] = {"大写字母练习：速度：", "小写字母练习：速度：", "数字练习：速度：",
                                    "拼音练习：速度：",     "字根练习：速度：",     "一级简码练习：速度：",
                                    "二级简码练习：速度：", "五笔汉字练习：速度："};
    return mode >= 0 && mode < 8 ? QString::fromUtf8(p[mode]) : QString();
}

// Seconds for each item of RadioGroup2, from one minute at index 0 to five hours at index 7. With
// nothing chosen the index is negative and the limit is 0.
int limitOf(int dur)
{
    static const int l[] = {60, 300, 600, 1800, 3600, 7200, 10800, 18000};
    return dur >= 0 && dur < 8 ? l[dur] : 0;
}

bool validLetter(int mode, const QString &t)
{
    // Exactly one character is asked for, so an empty label fails here; 练 and 完 get past this line
    // but lie outside all three ranges below.
    if (t.size() != 1)
        return false;
    const QChar c = t[0];
    switch (mode) {
    case dmUpper: return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
    case dmLower: return c >= QLatin1Char('a') && c <= QLatin1Char('z');
    case dmDigits: return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    default: return false;
    }
}

// Here k counts from 0, while itemLabel, SlotGlyph and SlotKey are given numbers from 1. The
// common-characters drill has no case because its slots hold several codes; planOracle picks from
// those itself.
QByteArray slotCode(const TSlotArrays &s, int mode, int k)
{
    switch (mode) {
    case dmPinyin: return s.PinyinSlots[size_t(k)].Code;
    case dmRadicals: return s.RadicalSlots[size_t(k)].Code;
    case dmShortCode1: return s.ShortCode1Slots[size_t(k)].Code;
    case dmShortCode2: return s.ShortCode2Slots[size_t(k)].Code;
    default: return {};
    }
}

// Drives one main window at a time. For each event run takes a Prim from its queue, snapshot
// records the window, execute performs the event, check compares before with after, and
// housekeeping empties the logs. That order matters: check reads the logs of the fakes as the work
// of this one event.
class Soak {
public:
    // The event generator starts from the seed xored with a constant while the world gets the seed
    // itself, so the two do not start from the same number. The standard distributions are not the
    // same in every library, so a seed repeats a run only with the same standard library.
    Soak(std::uint32_t seed, bool verbose, bool xfailUndo)
        : m_seed(seed), m_gen(seed ^ 0x5eed5eedu), m_world(seed, false), m_verbose(verbose), m_xfailUndo(xfailUndo) {}
    int run(qint64 events);

private:
    // random helpers
    int rnd(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_gen); }
    // True with probability p, so 0.05 is about one call in twenty. Each call uses up the
    // generator, so adding or dropping a call anywhere changes all events planned after it for the
    // same seed.
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_gen) < p; }

    void newWindow();
    void windowClosed();
    void plan(std::deque<Prim> &out);
    void planOracle(std::deque<Prim> &out);
    Pre snapshot();
    QWindow *keyTarget();
    void execute(const Prim &e);
    void clickControl(QWidget *w);
    void check(const Pre &p, const Prim &e);
    void fail(const QString &what);
    void housekeeping();

    std::uint32_t m_seed;
    std::mt19937 m_gen;
    World m_world;
    bool m_verbose;
    bool m_xfailUndo;
    // Undo cases let through when m_xfailUndo is set; they are counted here instead of in
    // m_failures and so do not end the run.
    qint64 m_xfailed = 0;
    // The glyphs, records and counts read from the data files for the soak itself, indexed by
    // drill mode. They are the measure for what the window shows, draws and stores.
    std::array<DrillItems, 8> m_items;
    std::array<int, 4> m_owner{-1, -1, -1, -1}; // drill whose item each label shows
    // The latest events with their indexes, at most 40, for the report in fail.
    std::deque<std::pair<qint64, Prim>> m_recent;
    // The number of events carried out so far, and the index of the one under way while it runs.
    qint64 m_index = 0;
    std::array<qint64, 16> m_counts{};
    std::map<QString, qint64> m_targets;
    qint64 m_hits = 0, m_starts = 0, m_finishes = 0, m_timeUps = 0, m_hints = 0, m_pictures = 0,
           m_pic0Reports = 0, m_windows = 0, m_exits = 0, m_aboutBoxes = 0, m_fullScreens = 0;
    int m_failures = 0;
    bool m_lastTickTimeUp = false;
};

// Records a failure and returns, so one event can report several broken rules together. The loop
// in run sees the raised count before the next event and stops there, which keeps the printed
// state close to the cause.
void Soak::fail(const QString &what)
{
    ++m_failures;
    Say("SOAK FAILURE at event %lld (seed %u): %s\n", m_index, m_seed, qPrintable(what));
    Say("  last events:\n");
    for (const auto &[i, r] : m_recent)
        Say("    #%lld %s\n", i, qPrintable(r.describe()));
    TForm1 *f = m_world.form.get();
    Say("  state: Button1='%s' sel=%d dur=%d paused=%d labels=[%s|%s|%s|%s] edit='%s' label5='%s' "
        "letterHits=%d codeHits=%d elapsed=%d limit=%d keyPreview=%d\n",
        qPrintable(f->Button1->text()), f->RadioGroup1->ItemIndex(), f->RadioGroup2->ItemIndex(), f->PausedMode,
        qPrintable(f->Label1->text()), qPrintable(f->Label2->text()), qPrintable(f->Label3->text()),
        qPrintable(f->Label4->text()), qPrintable(f->Edit1->text()), qPrintable(f->Label5->text()), f->LetterHits,
        f->CodeHits, f->ElapsedSeconds, f->TimeLimit, int(f->KeyPreview));
    for (const BoxRecord &b : m_world.boxes.shown)
        Say("  box %s: %s\n", qPrintable(b.kind), qPrintable(b.text));
    // The two focus widgets may differ: the application has none while no window is active, or one
    // in an About box, whereas the main window remembers which of its own controls has the focus.
    QWidget *fw = QApplication::focusWidget();
    QWindow *win = QGuiApplication::focusWindow();
    Say("  focus: application '%s', window '%s', focus window '%s', popup %d, full screen %d, Button6 '%s'\n",
        fw ? qPrintable(fw->objectName()) : "-", f->focusWidget() ? qPrintable(f->focusWidget()->objectName()) : "-",
        win ? qPrintable(win->title()) : "-", QApplication::activePopupWidget() != nullptr, int(f->isFullScreen()),
        qPrintable(f->Button6->text()));
}

// Called once the main window is no longer visible. What closing must have done is checked on the
// old window while it still exists; then it is destroyed and a new one takes its place.
void Soak::windowClosed()
{
    TForm1 *f = m_world.form.get();
    if (f->Timer1->isActive())
        fail(QStringLiteral("the clock runs on after the window closed"));
    if (f->Data.CommonText.present || f->Data.ShortCode1Text.present || f->Data.PinyinText.present)
        fail(QStringLiteral("data texts not released when the window closed"));
    for (const auto &box : f->AboutBoxes)
        if (box && box->isVisible())
            fail(QStringLiteral("an About box stayed open after the window closed"));
    // Counted before destroy, because the list of boxes goes with the window.
    m_aboutBoxes += f->AboutBoxes.size();
    m_world.destroy();
    if (!m_world.fakeMedia.openFile.isEmpty())
        fail(QStringLiteral("the music piece stayed open after the window went"));
    newWindow();
}

// Brings up a fresh window and checks its start-up. The logs are emptied before create, so that
// what they hold afterwards comes from the start-up and can be judged as such.
void Soak::newWindow()
{
    // Also reached with no window there: at the start of a run, and from windowClosed, which has
    // destroyed the old one already.
    m_world.destroy();
    m_world.fakeMedia.calls.clear();
    m_world.fakeWave.played.clear();
    m_world.boxes.shown.clear();
    m_world.random.asked.clear();
    TForm1 *f = m_world.create(true);
    ++m_windows;
    m_owner = {-1, -1, -1, -1};
    // A new window: data read, start-up music, designed state.
    if (f->TerminateRequested)
        fail(QStringLiteral("start-up ended the program with all files present"));
    if (!m_world.boxes.shown.isEmpty())
        fail(QStringLiteral("a message at start-up: %1").arg(m_world.boxes.shown[0].text));
    // Both are needed: the right piece may be open and yet not playing. Test1.mp3 is the piece
    // check also expects whenever no drill is on.
    if (m_world.fakeMedia.openFile != m_world.path(QStringLiteral("Test1.mp3")) || !m_world.fakeMedia.playing)
        fail(QStringLiteral("start-up music not playing"));
    for (int i = 1; i <= 4; ++i)
        if (f->itemLabel(i)->text() != Fresh)
            fail(QStringLiteral("label %1 is not 练 at start").arg(i));
    // Two separate readings of the data are compared here, the counts the window arrived at and
    // those in m_items. A difference would make the later checks on random draws meaningless.
    if (f->Data.ShortCode1Count != m_items[dmShortCode1].count || f->Data.ShortCode2Count != m_items[dmShortCode2].count
            || f->Data.CommonCount != m_items[dmCommon].count || f->Data.RadicalCount != m_items[dmRadicals].count
            || f->Data.PinyinCount != m_items[dmPinyin].count)
            fail(QStringLiteral("record counts differ from the files' sizes"));
    // Emptied again, or the check after the first event would take the start-up's messages for its
    // own.
    m_world.boxes.shown.clear();
    m_world.fakeMedia.calls.clear();
}

QWindow *Soak::keyTarget()
{
    // Keys go to the active window, as on a desktop; with none active the
    // learner clicks the main window first.
    QWindow *w = QGuiApplication::focusWindow();
    if (!w) {
        QApplication::setActiveWindow(m_world.form.get());
        w = QGuiApplication::focusWindow();
        if (!w)
            w = m_world.form->windowHandle();
    }
    // This may be the window of an About box. The key then goes there and not to the main window,
    // which snapshot foresees by testing the focus window in the same way.
    return w;
}

// Has to run before execute. Besides plain values it works out where a key would arrive, which can
// no longer be told once the event has moved the focus or opened a menu.
Pre Soak::snapshot()
{
    TForm1 *f = m_world.form.get();
    Pre p;
    p.state = stateOf(f->Button1->text());
    p.sel = f->RadioGroup1->ItemIndex();
    p.dur = f->RadioGroup2->ItemIndex();
    for (int i = 1; i <= 4; ++i)
        p.labels << f->itemLabel(i)->text();
    p.letterHits = f->LetterHits;
    p.codeHits = f->CodeHits;
    p.elapsed = f->ElapsedSeconds;
    p.label5 = f->Label5->text();
    p.label6 = f->Label6->text();
    p.label7 = f->Label7->text();
    p.edit = f->Edit1->text();
    p.slots = f->Slots;
    p.popup = QApplication::activePopupWidget() != nullptr;
    QWindow *fw = QGuiApplication::focusWindow();
    // No focus window counts as the main window being active, because keyTarget activates it
    // before sending a key in that case.
    const bool formActive = fw == nullptr || fw == f->windowHandle();
    // An open popup takes the keys for itself and a modal window shuts out the form, so with
    // either of them the form's preview handler is not expected to see the character.
    p.previewReach = formActive && !p.popup && f->KeyPreview && !QApplication::activeModalWidget();
    // The form's own focus widget is asked, not the application's: the form may still be inactive
    // here and is activated only when the key is sent.
    p.editReach = formActive && !p.popup && f->focusWidget() == f->Edit1 && f->Edit1->isEnabled();
    p.imageKey = f->Image1->picture().cacheKey();
    p.imageSize = f->Image1->picture().size();
    p.b6 = f->Button6->text();
    return p;
}

// Reads labels and slots as they are now, which is right because run plans only when its queue is
// empty. It may add nothing, when no drill is chosen or a letter drill's label shows 练 or 完; run
// then plans again.
void Soak::planOracle(std::deque<Prim> &out)
{
    // Types what one of the items on show asks for.
    TForm1 *f = m_world.form.get();
    const int mode = f->RadioGroup1->ItemIndex();
    const int k = rnd(4);
    auto ch = [&](QChar c) {
        Prim p{K::Char};
        p.text = QString(c);
        out.push_back(p);
    };
    // Either case at random. In a letter drill this tries the folding that check expects, where a
    // typed a counts for a label showing A.
    auto mixCase = [&](QChar c) { return chance(0.5) ? c.toLower() : c.toUpper(); };
    if (mode >= dmUpper && mode <= dmDigits) {
        const QString t = f->itemLabel(k + 1)->text();
        // 练 and 完 are single characters too, so the length alone would let them through; the limit
        // of 128 keeps them from being typed.
        if (t.size() == 1 && t[0].unicode() < 128)
            ch(mode == dmDigits ? t[0] : mixCase(t[0]));
        return;
    }
    if (!IsCodeDrill(mode))
        return;
    QByteArray code;
    if (mode == dmCommon) {
        const auto &slot = f->Slots.CommonSlots[size_t(k)];
        code = slot.Codes[size_t(rnd(4))];
        // A character may have fewer than four codes, and an empty choice falls back to the first.
        // With two codes, draws 0, 2 and 3 give the first and draw 1 the second.
        if (code.isEmpty())
            code = slot.Codes[0];
    } else {
        code = slotCode(f->Slots, mode, k);
    }
    // Now and then a space comes before the code, so the box also meets one where no code has been
    // typed yet.
    if (chance(0.15))
        ch(QLatin1Char(' '));
    // A wrong letter followed by Backspace, to mix corrections into the typing.
    if (chance(0.1)) {
        ch(QLatin1Char('x'));
        Prim bs{K::Special};
        bs.key = Qt::Key_Backspace;
        out.push_back(bs);
    }
    // Only bytes 33 to 126 are typed, so blanks or other filler in a code are passed over.
    for (char c : code)
        if (c > 32 && c < 127)
            ch(mixCase(QLatin1Char(c)));
    // The space closes a code. None is sent after a radical's code, nor after a four-letter code
    // of the common drill, where check does not let the box grow past three characters: abc is
    // typed as a, b, c, space, but abcd as four letters.
    if (mode != dmRadicals && !(mode == dmCommon && code.size() == 4))
        ch(QLatin1Char(' '));
}

// Picks one action by weight and queues it. Mostly that is a single event, but oracle typing can
// queue several or none and a clock burst many. The choice depends on the window's present state,
// so it must not be made while earlier events are still waiting.
void Soak::plan(std::deque<Prim> &out)
{
    TForm1 *f = m_world.form.get();
    static const int weights[] = {
        26, // 0 oracle typing
        14, // 1 printable character
        9,  // 2 special key
        7,  // 3 function key
        2,  // 4 non-ASCII key
        1,  // 5 input-method commit
        7,  // 6 Button1
        2,  // 7 Button2
        1,  // 8 Button5 (help menu)
        2,  // 9 Button6
        6,  // 10 radio item
        2,  // 11 click the input box
        9,  // 12 clock tick
        3,  // 13 music tick
        1,  // 14 music ends
        1,  // 15 system command
        1,  // 16 title bar
        1,  // 17 help item
        1,  // 18 close About boxes
        2,  // 19 activate
    };
    // Summed at run time, so a weight can be changed alone. An entry's position is its case number
    // in the switch below, so the entries cannot be reordered on their own.
    int total = 0;
    for (int w : weights)
        total += w;
    int r = rnd(total), which = 0;
    // Takes off one weight after another until the rest falls inside an entry: 45 less 26 is 19,
    // less 14 is 5, and 5 is below 9, so entry 2, a special key, is chosen. As r starts below the
    // total, the walk ends inside the table.
    while (r >= weights[which])
        r -= weights[which++];
    // Exit is far rarer than one weight in the table could make it, so it is drawn apart and
    // overrides the choice. The value 100 lies outside the table's indexes and cannot come from
    // the walk.
    if (chance(1.0 / 20000))
        which = 100;

    Prim p{K::Char};
    switch (which) {
    case 0:
        planOracle(out);
        return;
    case 1:
        p.kind = K::Char;
        // 95 characters from 32, giving the space up to 126, the tilde.
        p.text = QString(QChar(ushort(32 + rnd(95))));
        if (chance(0.05))
            p.mods = Qt::ShiftModifier;
        break;
    case 2: {
        // Tab and Space are here so that the keyboard alone can reach and press buttons. A, V, Z,
        // X and C matter together with Ctrl, where a line edit takes them as select all, paste,
        // undo, cut and copy.
        static const Qt::Key keys[] = {Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape,
                                       Qt::Key_Delete, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down,
                                       Qt::Key_Home, Qt::Key_End, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Insert,
                                       Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Space, Qt::Key_A, Qt::Key_V,
                                       Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_Menu, Qt::Key_Shift};
        p.kind = K::Special;
        p.key = keys[rnd(int(std::size(keys)))];
        // NoModifier stands twice to make plain keys likelier, two draws in seven.
        static const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::NoModifier, Qt::ShiftModifier,
                                                     Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier,
                                                     Qt::ControlModifier | Qt::ShiftModifier};
        p.mods = mods[rnd(int(std::size(mods)))];
        break;
    }
    case 3: {
        p.kind = K::Special;
        // F1 to F4 are the hint keys and are favoured: 0.7 directly plus a third of the remaining
        // 0.3 makes about 0.8 of these events.
        p.key = Qt::Key(Qt::Key_F1 + (chance(0.7) ? rnd(4) : rnd(12)));
        static const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::NoModifier, Qt::NoModifier,
                                                     Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier,
                                                     Qt::ShiftModifier | Qt::ControlModifier};
        p.mods = mods[rnd(int(std::size(mods)))];
        break;
    }
    case 4: {
        // Text a key filter may trip over: full-width forms of ASCII characters, control
        // characters, and an emoji that takes two UTF-16 units and so arrives as a string of
        // length 2.
        static const char *const texts[] = {"中", "国", "é", "ａ", "Ｚ", "１", "　", "，", "。", "😀", "ß", "Ω", "\x7f", "\x01", "\x1b"};
        p.kind = K::Text;
        p.text = QString::fromUtf8(texts[rnd(int(std::size(texts)))]);
        break;
    }
    case 5: {
        // Plain a and 1 are included because committed text reaches the control without a key
        // press, so a filter that looks at keys alone does not see it.
        static const char *const texts[] = {"中", "中国", "a", "zhong", "ｇ", "五笔", "1"};
        p.kind = K::Commit;
        p.text = QString::fromUtf8(texts[rnd(int(std::size(texts)))]);
        break;
    }
    case 6: p.kind = K::Click; p.target = QStringLiteral("Button1"); break;
    case 7: p.kind = K::Click; p.target = QStringLiteral("Button2"); break;
    case 8: p.kind = K::Click; p.target = QStringLiteral("Button5"); break;
    case 9: p.kind = K::Click; p.target = QStringLiteral("Button6"); break;
    case 10:
        p.kind = K::Click;
        // Half the clicks go to the drill types and half to the times. Index 0 of the times comes
        // up in 0.6 plus an eighth of 0.4, about 0.65 of the latter.
        if (chance(0.5)) {
            p.target = QStringLiteral("RadioGroup1_%1").arg(rnd(8));
        } else {
            // Mostly one minute, so drills time out often.
            p.target = QStringLiteral("RadioGroup2_%1").arg(chance(0.6) ? 0 : rnd(8));
        }
        break;
    case 11: p.kind = K::Click; p.target = QStringLiteral("Edit1"); break;
    case 12:
        // With the clock off a drill tick would do nothing, so the turn goes to the music tick
        // below.
        if (f->Timer1->isActive()) {
            p.kind = K::Tick1;
            // Now and then the clock runs on to the end of the drill.
            const int left = f->TimeLimit - f->ElapsedSeconds;
            // One time in a hundred the drill is run out: at 45 of 60 seconds that queues 15
            // ticks, the last of which reaches the limit. More than an hour left is not run out
            // this way, which bounds the queue. Otherwise it is one tick, or in one case of ten 1
            // to 30.
            const int burst = chance(0.01) && left <= 3600 ? left : (chance(0.1) ? 1 + rnd(30) : 1);
            for (int i = 0; i < std::max(1, burst); ++i)
                out.push_back(p);
            return;
        }
        p.kind = K::Tick2;
        break;
    case 13: p.kind = K::Tick2; break;
    case 14: p.kind = K::Finish; break;
    case 15: {
        // Windows uses the low four bits of a system command for itself, so the same command can
        // arrive with some of them set; two entries are built that way.
        static const int cmds[] = {SC_MAXIMIZE, SC_RESTORE, SC_MAXIMIZE | 2, SC_RESTORE | 3, 0xF020, 0xF010, 0xF000, 0};
        p.kind = K::SysCmd;
        p.value = cmds[rnd(int(std::size(cmds)))];
        break;
    }
    // 0 maximises, 1 restores and 2 switches between the two; execute reads the value in this
    // sense.
    case 16: p.kind = K::TitleBar; p.value = rnd(3); break;
    case 17: {
        static const char *const items[] = {"N1", "N2", "N3", "N4", "N861", "N5"};
        p.kind = K::Help;
        p.target = QString::fromLatin1(items[rnd(6)]);
        // The About box only now and then: every box lives until the window goes.
        if (p.target == QStringLiteral("N2") && !chance(0.3))
            p.target = QStringLiteral("N3");
        break;
    }
    case 18: p.kind = K::CloseAbout; break;
    case 19: p.kind = K::Activate; break;
    case 100: p.kind = K::Exit; break;
    }
    out.push_back(p);
}

void Soak::clickControl(QWidget *w)
{
    // Through the window at the control's centre, as a pointer would: a
    // hidden or covered control is not hit, a disabled one ignores it, an
    // open menu closes.
    TForm1 *f = m_world.form.get();
    // The click is sent to the window and not to the control, so the control's centre has to be
    // given in the form's coordinates. Which widget receives it is then decided by what lies at
    // that point.
    const QPoint at = w->mapTo(f, w->rect().center());
    QTest::mouseClick(f->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

// Carries out one event and lets the window settle. Apart from that settling it judges nothing.
// The form may be closed afterwards, which run has to test before it calls check.
void Soak::execute(const Prim &e)
{
    TForm1 *f = m_world.form.get();
    switch (e.kind) {
    case K::Char: {
        QWindow *w = keyTarget();
        // Relies on the text not being empty; both places that plan a Char event put exactly one
        // character in it.
        const QChar c = e.text[0];
        const Qt::Key key = c.unicode() >= 32 && c.unicode() < 127 ? QTest::asciiToKey(char(c.unicode())) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, w, key, e.text, e.mods);
        break;
    }
    case K::Special: {
        // The text a desktop gives the key: Ctrl with a letter gives its
        // control character, Shift a capital.
        QString text;
        // Keys without an ASCII character, such as the arrows, give 0 here and are sent with an
        // empty text.
        if (const char a = QTest::keyToAscii(e.key))
            text = QString(QChar::fromLatin1(a));
        if (e.key >= Qt::Key_A && e.key <= Qt::Key_Z) {
            // Ctrl is tested before Shift, so Ctrl+Shift also gives the control character. For
            // Ctrl+V the sum is 21 + 1 = 22, the character 0x16.
            if (e.mods & Qt::ControlModifier)
                text = QString(QChar(ushort(e.key - Qt::Key_A + 1)));
            else if (e.mods & Qt::ShiftModifier)
                text = text.toUpper();
        }
        QTest::sendKeyEvent(QTest::Click, keyTarget(), e.key, text, e.mods);
        break;
    }
    case K::Text:
        QTest::sendKeyEvent(QTest::Click, keyTarget(), Qt::Key_unknown, e.text, e.mods);
        break;
    case K::Commit: {
        // An input method sends its text only to a control that takes it.
        QWidget *focus = QApplication::focusWidget();
        if (!focus || !focus->testAttribute(Qt::WA_InputMethodEnabled))
            break;
        QInputMethodEvent im;
        im.setCommitString(e.text);
        QCoreApplication::sendEvent(focus, &im);
        break;
    }
    case K::Click: {
        // Found by object name. A name with no control behind it makes the event do nothing.
        QWidget *w = f->findChild<QWidget *>(e.target);
        if (w)
            clickControl(w);
        break;
    }
    case K::Tick1:
        // Tested again here because a burst is queued in advance: if the drill stops midway, the
        // ticks left over must not reach a stopped clock.
        if (f->Timer1->isActive())
            m_world.tick1();
        break;
    case K::Tick2:
        m_world.tick2();
        break;
    case K::Finish:
        m_world.fakeMedia.finishPiece();
        break;
    case K::SysCmd:
        f->Guard([&] { f->FormSystemCommand(e.value); });
        break;
    case K::TitleBar:
        // 0 adds the maximised flag and leaves the others, 1 clears maximised and full screen
        // together, 2 flips maximised alone.
        if (e.value == 0)
            f->setWindowState(f->windowState() | Qt::WindowMaximized);
        else if (e.value == 1)
            f->setWindowState(f->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        else
            f->setWindowState(f->windowState() ^ Qt::WindowMaximized);
        break;
    case K::Help:
        if (QAction *a = f->findChild<QAction *>(e.target))
            a->trigger();
        break;
    case K::CloseAbout:
        // Closed boxes stay in the list until the window goes, so visibility decides which of them
        // still need a click.
        for (const auto &box : f->AboutBoxes)
            if (box && box->isVisible())
                QTest::mouseClick(box->Button1, Qt::LeftButton);
        break;
    case K::Activate:
        // The popup is closed first, since an open menu would go on taking the keys even with the
        // main window active.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        QApplication::setActiveWindow(f);
        break;
    case K::Exit:
        break; // handled by the caller
    }
    QCoreApplication::processEvents();
    // With no more input the window settles: no layout switches by itself.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // The rounds above let changes caused by the event run their course. From here on the counter
    // must stand still through three more rounds; a layout switch that sets off another would keep
    // raising it.
    const qint64 changes = m_world.closeWatcher.stateChanges;
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    if (m_world.closeWatcher.stateChanges != changes)
        fail(QStringLiteral("the window keeps changing its state by itself (state 0x%1, Button6 '%2')")
                 .arg(int(f->windowState()), 0, 16)
                 .arg(f->Button6->text()));
}

// Must follow check, which reads the very logs emptied here; skipping it would charge this event's
// sounds and messages to the next one.
void Soak::housekeeping()
{
    TForm1 *f = m_world.form.get();
    int visible = 0;
    for (const auto &box : f->AboutBoxes)
        visible += box && box->isVisible();
    // Up to three boxes may stay open, so events are also tried with other windows about; beyond
    // that all are closed.
    if (visible > 3) {
        for (const auto &box : f->AboutBoxes)
            if (box && box->isVisible())
                QTest::mouseClick(box->Button1, Qt::LeftButton);
    }
    // Logs the fakes keep, emptied so a long run stays small.
    m_world.fakeMedia.calls.clear();
    m_world.fakeWave.played.clear();
    m_world.boxes.shown.clear();
    m_world.random.asked.clear();
}

// Compares the window after the event with p and with m_items. It goes on after a failed rule, so
// its later parts must cope with a window that has already broken an earlier one.
void Soak::check(const Pre &p, const Prim &e)
{
    TForm1 *f = m_world.form.get();
// A macro, so that the message is built only when the rule is broken; a function would build all
// these strings for every event. The do-while form lets it stand as one statement in an if with an
// else.
#define need(ok, what)                                                                                       \
    do {                                                                                                     \
        if (!(ok))                                                                                           \
            fail(what);                                                                                      \
    } while (0)
    const St st = stateOf(f->Button1->text());
    const int sel = f->RadioGroup1->ItemIndex();
    need(st != St::Bad, QStringLiteral("Button1 reads '%1'").arg(f->Button1->text()));
    // Worked out from the captions before and after, not from the event. A click on Button1 that
    // was refused for want of a choice is therefore no start, and an end counts the same by button
    // or by time.
    const bool started = p.state == St::Idle && st == St::Running;
    const bool finished = p.state != St::Idle && st == St::Idle;
    const bool continued = p.state == St::Paused && st == St::Running;
    m_starts += started;
    m_finishes += finished;

    // Hit sounds and hit counters move together.
    const int sounds = int(m_world.fakeWave.played.size());
    for (const QString &s : m_world.fakeWave.played)
        need(s == m_world.path(QStringLiteral("abc.wav")), QStringLiteral("hit sound file %1").arg(s));
    if (started) {
        need(sounds == 0, QStringLiteral("hit sound at Start"));
        need(f->LetterHits == 0, QStringLiteral("LetterHits not 0 after Start"));
        // Start sets LetterHits to 0 in both sorts of drill but CodeHits only for a code drill; a
        // letter drill leaves the old CodeHits standing.
        if (IsCodeDrill(sel))
            need(f->CodeHits == 0, QStringLiteral("CodeHits not 0 after Start of a code drill"));
        else
            need(f->CodeHits == p.codeHits, QStringLiteral("CodeHits changed by Start of a letter drill"));
    } else {
        // Start resets counters, so differences mean something only outside it. The sum covers
        // both counters, and one key may score twice: two hits need two sounds.
        const int hits = (f->LetterHits - p.letterHits) + (f->CodeHits - p.codeHits);
        need(hits == sounds, QStringLiteral("%1 hits counted, %2 hit sounds played").arg(hits).arg(sounds));
        need(hits >= 0, QStringLiteral("hit counter went down"));
        m_hits += hits;
    }

    // Random draws ask for the size of the chosen drill's set.
    for (int n : m_world.random.asked) {
        // Stays -1 when no drill is chosen, so that any draw then counts as a failure.
        int want = -1;
        if (sel == dmUpper || sel == dmLower)
            want = 26;
        else if (sel == dmDigits)
            want = 10;
        else if (IsCodeDrill(sel))
            want = std::max(m_items[size_t(sel)].count, 0);
        need(n == want, QStringLiteral("a draw from %1 in drill %2 (wanted %3)").arg(n).arg(sel).arg(want));
    }

    // The four labels hold an item of their drill.
    QStringList labels;
    for (int i = 1; i <= 4; ++i)
        labels << f->itemLabel(i)->text();
    // Whether a text may stand on a label in the given drill: the character range for letter
    // drills, the glyphs read from the file for code drills, nothing if no drill is chosen.
    auto validItem = [&](int mode, const QString &t) {
        if (mode >= dmUpper && mode <= dmDigits)
            return validLetter(mode, t);
        if (IsCodeDrill(mode))
            return m_items[size_t(mode)].glyphs.contains(t);
        return false;
    };
    for (int i = 0; i < 4; ++i) {
        // Only changed labels are judged here, because the drill type may be switched while the
        // old labels are still on show.
        if (labels[i] == p.labels[i])
            continue;
        // 练 marks a label that has not been used yet and must not come back, unless the chosen
        // drill has 练 among its own items.
        need(labels[i] != Fresh || validItem(sel, labels[i]), QStringLiteral("label %1 set to 练 again").arg(i + 1));
        m_owner[size_t(i)] = sel;
        need(labels[i] == Done || validItem(sel, labels[i]),
             QStringLiteral("label %1 shows '%2', not an item of drill %3").arg(i + 1).arg(labels[i]).arg(sel));
    }
    if (st == St::Running || st == St::Paused) {
        // The type must stay fixed from Start to the end, since the result line and the counter to
        // use are chosen by it.
        need(sel == f->PausedMode, QStringLiteral("drill type changed during a drill (%1 vs %2)").arg(sel).arg(f->PausedMode));
        need(f->TimeLimit == limitOf(f->RadioGroup2->ItemIndex()), QStringLiteral("TimeLimit %1").arg(f->TimeLimit));
        for (int i = 0; i < 4; ++i) {
            need(validItem(f->PausedMode, labels[i]),
                 QStringLiteral("label %1 '%2' during drill %3").arg(i + 1).arg(labels[i]).arg(f->PausedMode));
            // For a code drill the label must agree with the slot behind it; otherwise the learner
            // would see one character and be asked for the code of another.
            if (IsCodeDrill(f->PausedMode))
                need(labels[i] == Display(SlotGlyph(f->Slots, f->PausedMode, i + 1)),
                     QStringLiteral("label %1 '%2' is not what slot %1 holds").arg(i + 1).arg(labels[i]));
        }
    }
    // Every slot of the chosen code drill holds a whole record of its file.
    if (IsCodeDrill(sel))
        for (int i = 1; i <= 4; ++i) {
            // The slots are checked with no drill running too, when some may not be filled, so an
            // empty key passes. A key that is there must match a whole record, which also catches
            // a slot mixed from two records.
            const QByteArray key = SlotKey(f->Slots, sel, i);
            need(key.isEmpty() || m_items[size_t(sel)].records.contains(key),
                 QStringLiteral("slot %1 of drill %2 holds no record of its file").arg(i).arg(sel));
        }

    // The clock moves only while Button1 reads 暂停, one second a tick.
    if (f->ElapsedSeconds != p.elapsed) {
        // Two changes are allowed: one second more by a tick in a running drill, and the return to
        // 0 at Start. From 59 to 60 passes, from 59 to 61 does not.
        const bool tick = e.kind == K::Tick1 && p.state == St::Running && f->ElapsedSeconds == p.elapsed + 1;
        need(tick || (started && f->ElapsedSeconds == 0),
             QStringLiteral("clock moved from %1 to %2 in state %3").arg(p.elapsed).arg(f->ElapsedSeconds).arg(int(p.state)));
    }
    if (e.kind == K::Tick1 && p.state == St::Running) {
        need(f->Label7->text() == clockText(f->ElapsedSeconds), QStringLiteral("Label7 '%1'").arg(f->Label7->text()));
        const bool timeUp = f->ElapsedSeconds >= f->TimeLimit;
        // Tests both directions: at 60 of 60 seconds the drill must be over, and at 59 it must not
        // be.
        need(timeUp == (st == St::Idle), QStringLiteral("time-up at %1 of %2 s").arg(f->ElapsedSeconds).arg(f->TimeLimit));
        m_timeUps += timeUp;
    } else {
        // This covers Start as well: the counter goes back to 0 there, but Label7 keeps the old
        // time until the first tick.
        need(f->Label7->text() == p.label7, QStringLiteral("Label7 changed without a tick"));
    }

    // The state table.
    need(f->Button2->isEnabled() == (st != St::Idle), QStringLiteral("Button2 enabled=%1").arg(f->Button2->isEnabled()));
    need(f->Timer1->isActive() == (st == St::Running), QStringLiteral("Timer1 active=%1").arg(f->Timer1->isActive()));
    // isHidden tells whether the group itself was hidden, whereas isVisible would also depend on
    // the window around it.
    need(f->RadioGroup1->isHidden() == (st != St::Idle) && f->RadioGroup2->isHidden() == (st != St::Idle),
         QStringLiteral("radio groups shown/hidden wrongly"));
    need(f->Edit1->isEnabled() == (st != St::Paused), QStringLiteral("Edit1 enabled=%1").arg(f->Edit1->isEnabled()));
    // With preview on, keys typed during a pause would still reach the letter drill.
    if (st == St::Paused)
        need(!f->KeyPreview, QStringLiteral("key preview on while paused"));
    if (st == St::Running && f->PausedMode <= dmDigits)
        need(f->KeyPreview, QStringLiteral("key preview off in a running letter drill"));

    // Transitions.
    if (started) {
        need(f->Label5->text().isEmpty() && f->Label6->text().isEmpty() && !f->Image1->hasPicture(),
             QStringLiteral("Start left the hint, result or picture"));
        // A letter drill opens with these fixed rows and not with a draw, so the labels can be
        // compared exactly.
        static const char *const firsts[3] = {"ABCD", "abcd", "1234"};
        if (sel <= dmDigits)
            for (int i = 0; i < 4; ++i)
                need(labels[i] == QString(QChar::fromLatin1(firsts[sel][i])), QStringLiteral("starting label %1").arg(i + 1));
        if (IsCodeDrill(sel))
            need(f->focusWidget() == f->Edit1, QStringLiteral("Edit1 without focus after Start"));
    }
    // Edit1 is disabled during a pause and a disabled control loses the focus, so it has to be
    // given back on Continue.
    if (continued && IsCodeDrill(f->PausedMode))
        need(f->focusWidget() == f->Edit1, QStringLiteral("Edit1 without focus after Continue"));
    if (finished) {
        // The radio groups are hidden during a drill, so the selection still names the drill that
        // has just ended.
        const int mode = sel;
        const int hits = IsCodeDrill(mode) ? f->CodeHits : f->LetterHits;
        if (f->ElapsedSeconds > 0) {
            // Hits per minute, with the same order of operations and the same rounding as the
            // result must show. By default nearbyint takes halves to the even number: 3 hits in 8
            // s are 22.5 and give 22, 1 hit in 8 s is 7.5 and gives 8.
            const int speed = int(std::nearbyint(double(hits) / double(f->ElapsedSeconds) * 60.0));
            need(f->Label6->text() == prefixOf(mode) + QString::number(speed) + QStringLiteral("字/分"),
                 QStringLiteral("result line '%1' for %2 hits in %3 s").arg(f->Label6->text()).arg(hits).arg(f->ElapsedSeconds));
        } else {
            // With no second elapsed the speed would be a division by zero, so just the text
            // around the number is checked.
            need(f->Label6->text().startsWith(prefixOf(mode)) && f->Label6->text().endsWith(QStringLiteral("字/分")),
                 QStringLiteral("result line '%1'").arg(f->Label6->text()));
        }
        for (int i = 0; i < 4; ++i)
            need(labels[i] == Done, QStringLiteral("label %1 not 完 after the drill").arg(i + 1));
        need(f->Label5->text().isEmpty() && !f->Image1->hasPicture() && f->Edit1->text().isEmpty(),
             QStringLiteral("the end left the hint, picture or box"));
    } else if (!started) {
        need(f->Label6->text() == p.label6, QStringLiteral("result line changed without an end"));
    }

    // Music: Test0 while a drill runs or is paused, Test1 otherwise.
    const QString music = m_world.path(st == St::Idle ? QStringLiteral("Test1.mp3") : QStringLiteral("Test0.mp3"));
    need(m_world.fakeMedia.openFile == music,
         QStringLiteral("music '%1' open, wanted '%2'").arg(m_world.fakeMedia.openFile, music));
    // At other times silence is allowed: a piece that has played to its end stays silent until the
    // next repeat tick.
    if (e.kind == K::Tick2 || started || finished)
        need(m_world.fakeMedia.playing, QStringLiteral("music not playing after a repeat tick or a change"));

    // Messages: only the hint for picture 0 before any draw, and the two
    // choices missing at Start.
    const bool fkey = (e.kind == K::Special) && e.key >= Qt::Key_F1 && e.key <= Qt::Key_F4;
    // F1 to F4 stand for slots 0 to 3.
    const int k = fkey ? int(e.key - Qt::Key_F1) : 0;
    // The drill state plays no part: a hint is expected whenever the key reaches the box and a
    // code drill is chosen, even with no drill running.
    const bool hint = fkey && p.editReach && IsCodeDrill(p.sel);
    // -1 means no picture is asked for, 0 the picture number that must be reported as an error,
    // and a number above 0 a picture that must appear. It is read from the slots before the event,
    // which the key was aimed at.
    int pictureNo = -1;
    if (hint && p.sel == dmShortCode2)
        pictureNo = p.slots.ShortCode2Slots[size_t(k)].PictureNo;
    if (hint && p.sel == dmCommon)
        pictureNo = p.slots.CommonSlots[size_t(k)].PictureNo;
    for (const BoxRecord &b : m_world.boxes.shown) {
        if (b.kind == QStringLiteral("error")) {
            const bool pic0 = pictureNo == 0 && b.text.contains(QStringLiteral("MywbGIF0"));
            need(pic0, QStringLiteral("error report: %1").arg(b.text));
            m_pic0Reports += pic0;
        } else if (b.kind == QStringLiteral("information")) {
            // The drill type is asked for before the time, so the message about the time is right
            // only when a type was already chosen.
            const bool ok = (p.sel < 0 && b.text == QStringLiteral("请选择打字类型"))
                || (p.sel >= 0 && p.dur < 0 && b.text == QStringLiteral("请选择测试时间"));
            need(ok && b.caption == QStringLiteral("提示") && st == St::Idle,
                 QStringLiteral("information box '%1'").arg(b.text));
        } else {
            fail(QStringLiteral("%1 box '%2'").arg(b.kind, b.text));
        }
    }
    // The other half of the rule above: the error is not only allowed for picture 0 but has to
    // appear, and exactly once.
    if (pictureNo == 0)
        need(m_world.boxes.errors() == 1, QStringLiteral("hint for picture 0 not reported"));

    // Hints: the code of the slot, and its picture.
    if (hint) {
        ++m_hints;
        QString want;
        bool labelSet = true;
        switch (p.sel) {
        case dmPinyin: want = Display(p.slots.PinyinSlots[size_t(k)].Code).toLower(); break;
        case dmRadicals: want = Display(p.slots.RadicalSlots[size_t(k)].Code); break;
        case dmShortCode1: want = Display(p.slots.ShortCode1Slots[size_t(k)].Code); break;
        case dmShortCode2: want = Display(p.slots.ShortCode2Slots[size_t(k)].Code); break;
        case dmCommon: {
            const auto &before = p.slots.CommonSlots[size_t(k)];
            const auto &after = f->Slots.CommonSlots[size_t(k)];
            // The step before the key names the code to show, counted from 1: step 2 shows
            // Codes[1]. Outside 1 to 4 no code is named and the label is left unchecked.
            if (before.HintStep >= 1 && before.HintStep <= 4)
                want = Display(before.Codes[before.HintStep - 1]);
            else
                labelSet = false;
            // The step goes round from 4 to 1: 1, 2, 3, 4, 1. From 0 it becomes 1.
            need(after.HintStep == (before.HintStep >= 4 ? 1 : before.HintStep + 1),
                 QStringLiteral("hint step %1 -> %2").arg(before.HintStep).arg(after.HintStep));
            break;
        }
        }
        if (labelSet)
            need(f->Label5->text() == want, QStringLiteral("hint '%1', wanted '%2'").arg(f->Label5->text(), want));
        if (pictureNo > 0) {
            // Either of two widths is accepted at one height, and Image1 must have taken on the
            // size of the picture.
            const QSize s = f->Image1->picture().size();
            need((s.width() == 220 || s.width() == 221) && s.height() == 56 && f->Image1->size() == s,
                 QStringLiteral("picture %1 shown at %2x%3").arg(pictureNo).arg(s.width()).arg(s.height()));
            ++m_pictures;
        } else if (pictureNo == 0) {
            // A picture that cannot be loaded must leave the one already on show in place.
            need(f->Image1->picture().cacheKey() == p.imageKey, QStringLiteral("a failed picture changed Image1"));
        } else {
            need(f->Image1->picture().cacheKey() == p.imageKey, QStringLiteral("a hint of drill %1 changed Image1").arg(p.sel));
        }
    } else if (!started && !finished) {
        need(f->Label5->text() == p.label5, QStringLiteral("hint line changed without a hint key"));
        need(f->Image1->picture().cacheKey() == p.imageKey, QStringLiteral("picture changed without a hint key"));
    }

    // Letter drills: the hit rule, checked from the labels before the key.
    const bool typed = (e.kind == K::Char || e.kind == K::Text || e.kind == K::Special) && !e.text.isEmpty();
    // previewReach already leaves out a pause, when key preview is off. The length test leaves out
    // text of two UTF-16 units, which is not one character to compare.
    if (typed && !started && p.previewReach && p.state != St::Bad && p.sel >= dmUpper && p.sel <= dmDigits && e.text.size() == 1) {
        QChar c = e.text[0];
        // Letters are folded to the case of the drill; digits and other characters are compared as
        // typed.
        if (p.sel == dmUpper && c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = c.toUpper();
        else if (p.sel == dmLower && c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = c.toLower();
        const QString t(c);
        // A match on label 1 or 2 ends the search, but labels 3 and 4 are both tested. Typing A
        // against A, B, A, A scores once, on label 1; against B, C, A, A it scores twice.
        std::array<bool, 4> hit{};
        if (p.labels[0] == t)
            hit[0] = true;
        else if (p.labels[1] == t)
            hit[1] = true;
        else {
            hit[2] = p.labels[2] == t;
            hit[3] = p.labels[3] == t;
        }
        int n = 0;
        for (int i = 0; i < 4; ++i) {
            n += hit[size_t(i)];
            // A hit label must move on to a different character, so a draw that repeats the one
            // just typed is not accepted.
            if (hit[size_t(i)])
                need(labels[i] != t, QStringLiteral("label %1 shows the character just typed").arg(i + 1));
            else if (!finished)
                need(labels[i] == p.labels[i], QStringLiteral("label %1 changed without a hit").arg(i + 1));
        }
        need(f->LetterHits - p.letterHits == n, QStringLiteral("%1 letter hits, wanted %2").arg(f->LetterHits - p.letterHits).arg(n));
    }

    // The code box of a code drill takes letters and spaces only, and in the
    // common-characters drill never more than three of them.
    if ((e.kind == K::Char || e.kind == K::Text || e.kind == K::Special || e.kind == K::Commit) && IsCodeDrill(p.sel)
        && IsCodeDrill(sel) && p.editReach) {
        // Counts the characters that do not belong in the box. The count is compared with the one
        // before the event, not with 0, so text left from earlier is not reported again: from ab
        // to ab1 fails, while ab1 staying as it is passes.
        auto odd = [](const QString &s) {
            int n = 0;
            for (QChar c : s)
                n += !(c.isLetter() && c.unicode() < 128) && c != QLatin1Char(' ') && c != QLatin1Char('\b');
            return n;
        };
        // The length rule is likewise about the change: going from three characters or fewer to
        // more than three fails, a box that was already longer does not.
        const bool boxOk = odd(f->Edit1->text()) <= odd(p.edit)
            && !(sel == dmCommon && p.edit.size() <= 3 && f->Edit1->text().size() > 3);
        // Alt+Backspace is the desktop's undo key in a line edit.
        const bool undoKey = e.kind == K::Special && e.key == Qt::Key_Backspace && (e.mods & Qt::AltModifier);
        // Only a broken rule caused by the undo key is excused, and only when the caller asked for
        // it; the same text brought in by another key still fails.
        if (!boxOk && undoKey && m_xfailUndo)
            ++m_xfailed;
        else
            need(boxOk, QStringLiteral("box took '%1' (before '%2')").arg(f->Edit1->text(), p.edit));
    }

    // A window on show has its data: closing releases them, and a closed
    // window does not come back.
    need(f->Data.ShortCode1Text.present && f->Data.PinyinText.present,
         QStringLiteral("the window is on show but its data were released (closed, then shown again)"));

    // Layout: after the posted command has run, the button names the other layout.
    const bool full = f->isFullScreen();
    // The button names the layout a click would lead to, so it reads 窗口 exactly while the window
    // is full screen.
    need((f->Button6->text() == QStringLiteral("窗口")) == full,
         QStringLiteral("Button6 '%1' with full screen %2").arg(f->Button6->text()).arg(full));
    // A changed caption marks the switch itself, so staying in full screen is not counted again.
    if (full && p.b6 != f->Button6->text())
        ++m_fullScreens;
#undef need
}

// Returns 0 if all checks held, 1 after a failure, and 2 if the data could not be read or copied,
// in which case no event has run.
int Soak::run(qint64 events)
{
    m_items = ReadDrillItems(AssetsDir());
    for (int m = dmPinyin; m <= dmCommon; ++m)
        if (m_items[size_t(m)].glyphs.isEmpty()) {
            Say("no items read for drill %d from %s\n", m, qPrintable(AssetsDir()));
            return 2;
        }
    if (!m_world.copyAssets())
        return 2;
    newWindow();
    QElapsedTimer clock;
    clock.start();
    std::deque<Prim> queue;
    qint64 nextReport = 100000;
    while (m_index < events && m_failures == 0) {
        // A new plan is made only when the last one is used up, so it starts from the window as it
        // now stands.
        if (queue.empty())
            plan(queue);
        // Oracle typing may have found nothing to type. The round is repeated without raising
        // m_index, so empty plans do not count as events.
        if (queue.empty())
            continue;
        const Prim e = queue.front();
        queue.pop_front();
        if (m_recent.size() >= 40)
            m_recent.pop_front();
        // Stored before the event is carried out, so the last line of a failure report is the
        // event that failed.
        m_recent.emplace_back(m_index, e);
        ++m_counts[size_t(e.kind)];
        // The part before the underscore is counted, so RadioGroup1_3 and RadioGroup1_5 both add
        // to RadioGroup1.
        if (e.kind == K::Click || e.kind == K::Help)
            ++m_targets[e.target.section(QLatin1Char('_'), 0, 0)];
        // Handled apart from the other kinds because it is meant to close the window, after which
        // there would be nothing for check to compare.
        if (e.kind == K::Exit) {
            // The exit button closes the window (when the pointer reaches it).
            clickControl(m_world.form->Button4);
            QCoreApplication::processEvents();
            if (!m_world.form->isVisible()) {
                ++m_exits;
                windowClosed();
                // What is still queued was planned from the labels and clock of the old window and
                // would make no sense in the new one.
                queue.clear();
            }
            ++m_index;
            continue;
        }
        const Pre p = snapshot();
        execute(e);
        // Has to come before check, which expects a window on show that still has its data; a
        // closed one is judged in windowClosed instead.
        if (!m_world.form->isVisible()) {
            // Closed by the keyboard (Tab to 退出, Space): a new window takes its place.
            ++m_exits;
            windowClosed();
            queue.clear();
            ++m_index;
            continue;
        }
        check(p, e);
        housekeeping();
        ++m_index;
        // The limit counts closed boxes too. The window is replaced directly, without the checks
        // of windowClosed, because it was not closed by the learner.
        if (m_world.form->AboutBoxes.size() > 300) {
            // Boxes live as long as their window; a new window keeps a long run small.
            m_aboutBoxes += m_world.form->AboutBoxes.size();
            newWindow();
            queue.clear();
        }
        if (m_verbose && m_index >= nextReport) {
            Say("  %lld events, %.1f s\n", m_index, clock.elapsed() / 1000.0);
            nextReport += 100000;
        }
    }
    // Adds the boxes of the window still open at the end, which neither of the other two places
    // has counted.
    m_aboutBoxes += m_world.form ? m_world.form->AboutBoxes.size() : 0;
    const double secs = clock.elapsed() / 1000.0;
    // The lower bound of a millisecond keeps the rate from being divided by zero in a very short
    // run.
    Say("soak: seed %u, %lld events in %.1f s (%.0f events/s), %s\n", m_seed, m_index, secs, m_index / std::max(secs, 0.001),
        m_failures ? "FAILED" : "all invariants held");
    Say("  starts %lld, ends %lld (time-ups %lld), hits %lld, hints %lld, pictures %lld, picture-0 reports %lld, "
        "windows %lld (closed by the exit button %lld), About boxes %lld, switches to full screen %lld\n",
        m_starts, m_finishes, m_timeUps, m_hits, m_hints, m_pictures, m_pic0Reports, m_windows, m_exits, m_aboutBoxes,
        m_fullScreens);
    if (m_xfailUndo)
        Say("  expected failures (Alt+Backspace undo brings back old text into the code box): %lld\n", m_xfailed);
    Say("  events by kind:");
    for (int k = 0; k <= int(K::Exit); ++k)
        if (m_counts[size_t(k)])
            Say(" %s=%lld", kindName(K(k)), m_counts[size_t(k)]);
    Say("\n  clicks and help items:");
    for (const auto &[name, n] : m_targets)
        Say(" %s=%lld", qPrintable(name), n);
    Say("\n");
    m_world.destroy();
    return m_failures ? 1 : 0;
}

} // namespace

// The entry point for callers: the same events count, seed and data repeat a run. verbose only
// adds a progress line every 100000 events, and the result is the exit code described at run.
int RunSoak(qint64 events, std::uint32_t seed, bool verbose, bool xfailUndo)
{
    Soak s(seed, verbose, xfailUndo);
    return s.run(events);
}

} // namespace soak
