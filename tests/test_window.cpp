// The main window at start-up, the practice cycle, the clock, the speed, the
// letter and digit drills and the music, on the real window under fakes.
#include "Harness.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

namespace {
// Closes a window right after its first frame, before anything queued while
// drawing that frame runs (as a learner might close it the moment it appears).
class CloseAfterFirstFrame : public QObject {
public:
    // Latches at the first paint, so later frames schedule no second close. noOpeningMusic also
    // reads it afterwards to tell a window closed after a frame from one that was never drawn.
    bool painted = false;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An event filter sees the paint before the window handles it, so nothing is drawn yet at
        // this point. The zero timer therefore closes the window only once control is back in the
        // event loop, after the frame, and being started first it stands ahead of what the drawing
        // itself queues.
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            auto *window = static_cast<QWidget *>(watched);
            QTimer::singleShot(0, window, [window] { window->close(); });
        }
        // False passes the event on. Returning true would swallow the paint, and the window would
        // close without having drawn the frame this class waits for.
        return false;
    }
};
} // namespace

// Qt Test runs the private slots in the order declared here, and a slot with a partner ending in
// _data once for each row of it. Tests that need a window build their own Harness, so no state
// passes between them. Most of the clock's seconds are made by calling Timer1Timer() directly,
// which lets a drill of hours run in no time; only boxTimeIsNoDrillTime waits for the real timer.
class WindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startUpState();
    void startUpMusic();
    void noOpeningMusic_data();
    void noOpeningMusic();
    void controlsAsDesigned_data();
    void controlsAsDesigned();
    void startRefused_data();
    void startRefused();
    void practiceCycle();
    void clockText_data();
    void clockText();
    void timeUp_data();
    void timeUp();
    void speed_data();
    void speed();
    void endBeforeFirstTick();
    void resultLineKeptUntilNextStart();
    void letterHits_data();
    void letterHits();
    void letterAndThirdFourthLabels();
    void typedCharacterReachesEdit();
    void inputMethodCommitIsPreviewed();
    void codeDrillStartFocusesEdit();
    void musicOrder();
    void missingDrillMusicReportedOnce();
    void boxTimeIsNoDrillTime_data();
    void boxTimeIsNoDrillTime();
    void repeatTick();
    void exitButtonCloses();
    void errorInHandlerIsReported();
    void missingGbkDecoderReportedOnce();
};

void WindowTest::startUpState()
{
    Harness h;
    TForm1 *f = h.show();
    QCOMPARE(f->windowTitle(), QStringLiteral("Tazuro 2018"));
    QCOMPARE(f->size(), QSize(961, 520));
    QCOMPARE(h.labels(), QStringList(4, QStringLiteral("练")));
    for (const char *name : {"Label5", "Label6", "Label7"})
        QVERIFY2(h.child<QLabel>(name)->text().isEmpty(), name);
    QVERIFY(!h.child<QWidget>("Button2")->isEnabled());
    QCOMPARE(f->RadioGroup1->ItemIndex(), -1);
    QCOMPARE(f->RadioGroup2->ItemIndex(), -1);
    QVERIFY(f->KeyPreview);
    QCOMPARE(QApplication::focusWidget(), h.child<QWidget>("Button1"));
    QVERIFY(!h.child<QWidget>("MediaPlayer1")->isVisible());
    QVERIFY(!f->Timer1->isActive());
    // Timer2 looks after the music and runs from start-up, while Timer1 counts drill seconds and
    // must stay off until Start.
    QVERIFY(f->Timer2->isActive());

    // Typing letters right after start-up changes nothing and counts nothing.
    h.type(QStringLiteral("abcA1"));
    // KeyPreview is already on here, so the form does get to see these keys. With no drill started
    // they must leave the labels, the count, the sound and the boxes alone.
    QCOMPARE(h.labels(), QStringList(4, QStringLiteral("练")));
    QCOMPARE(f->LetterHits, 0);
    QVERIFY(h.wave.played.isEmpty());
    QCOMPARE(h.boxes.shown.size(), 0);
}

void WindowTest::startUpMusic()
{
    // The opening music waits for the window's first frame, then plays, once.
    Harness h;
    TForm1 *f = h.create();
    // qWait runs the event loop, so anything that creating the window had queued gets its chance
    // to run before the call list is checked.
    QTest::qWait(50);
    QVERIFY(h.media.calls.isEmpty()); // nothing before the window is shown
    f->show();
    QTRY_COMPARE(h.media.actions(), QStringList({QStringLiteral("open ") + h.path("Test1.mp3"), QStringLiteral("play")}));
    // actions() leaves out the mode queries, so the raw list is needed to see that the player is
    // asked for its mode before anything is opened.
    QCOMPARE(h.media.calls.first(), QStringLiteral("mode"));
    QCOMPARE(h.boxes.shown.size(), 0);
    f->repaint(); // later frames start nothing
    f->hide();
    f->show();
    QTest::qWait(50);
    // Still the one open and the one play from the first frame. Hiding and showing the window
    // again makes it paint anew, which must not count as another start-up.
    QCOMPARE(h.media.actions().size(), 2);
    QCOMPARE(h.media.plays, 1);
}

void WindowTest::noOpeningMusic_data()
{
    QTest::addColumn<QString>("missing");   // data file removed before start-up
    QTest::addColumn<QString>("before");    // done right after show(), before any event is processed
    QTest::addColumn<QStringList>("music"); // every music call but the mode queries
    QTest::addColumn<int>("errors");
    const QStringList none;
    // Start-up fails for want of a plain data file: the program ends.
    QTest::newRow("program ends") << "wb1.dat" << "" << none << 0;
    // An enciphered file is missing: reported, the window goes on without music.
    QTest::newRow("load error reported") << "wb.dat" << "" << none << 1;
    // Closed before the event loop runs, so there is no first frame and nothing for the opening
    // music to follow.
    QTest::newRow("window closed at once") << "" << "close" << none << 0;
    QTest::newRow("window closed after its first frame") << "" << "close after first frame" << none << 0;
    // Start comes before the first frame here. The frame that follows must not replace the drill
    // music with the opening piece, so Test1.mp3 is missing from the expected list.
    QTest::newRow("drill music first") << "" << "start"
                                       << QStringList{"open Test0.mp3", "play"} << 0;
}

void WindowTest::noOpeningMusic()
{
    QFETCH(QString, missing);
    QFETCH(QString, before);
    QFETCH(QStringList, music);
    QFETCH(int, errors);
    Harness h;
    // The file has to go before the window is created, so that start-up already finds it missing.
    if (!missing.isEmpty())
        h.remove(missing.toLatin1().constData());
    TForm1 *f = h.create();
    CloseAfterFirstFrame closer;
    // Installed before show(), because the filter has to see the very first paint event.
    if (before == QStringLiteral("close after first frame"))
        f->installEventFilter(&closer);
    f->show();
    if (before == QStringLiteral("close")) {
        f->close();
    } else if (before == QStringLiteral("start")) {
        h.choose(dmUpper, 0);
        // The handler is called directly, not through a click, so that the drill music is
        // requested before the first frame. Guard is what turns an error thrown in a handler into
        // a box, as errorInHandlerIsReported shows.
        f->Guard([f] { f->Button1Click(); });
    }
    QTest::qWait(100);
    if (before == QStringLiteral("close after first frame")) {
        // Without this check the row would also pass if the window had never been drawn, which is
        // the case of the row before it.
        QVERIFY(closer.painted);
        QVERIFY(!f->isVisible());
    }
    QStringList actions = h.media.actions();
    // Removes the data folder from the calls, so the rows can name bare files: "open " plus folder
    // plus "Test0.mp3" becomes "open Test0.mp3".
    actions.replaceInStrings(h.folder(), QString());
    QCOMPARE(actions, music);
    QCOMPARE(h.boxes.errors(), errors);
    // Of all rows only the one without wb1.dat may ask the program to end. A missing wb.dat gives
    // one error box and leaves the flag false.
    QCOMPARE(f->TerminateRequested, missing == QStringLiteral("wb1.dat"));
}

// Positions are relative to each control's parent, as QWidget::geometry() gives them. The text
// column is a button's caption, a group's title or the input box's content.
void WindowTest::controlsAsDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::newRow("Image1") << "Image1" << QRect(80, 457, 225, 41) << "" << 14 << false;
    QTest::newRow("Button1") << "Button1" << QRect(324, 468, 69, 29) << "开始" << 14 << false;
    QTest::newRow("Button2") << "Button2" << QRect(551, 468, 69, 29) << "结束" << 14 << false;
    QTest::newRow("Edit1") << "Edit1" << QRect(411, 463, 121, 43) << "" << 35 << true;
    QTest::newRow("RadioGroup1") << "RadioGroup1" << QRect(8, 16, 241, 97) << "打字类型：" << 19 << false;
    QTest::newRow("RadioGroup2") << "RadioGroup2" << QRect(262, 16, 204, 97) << "测试时间：" << 19 << false;
    QTest::newRow("Button4") << "Button4" << QRect(718, 468, 66, 29) << "退出" << 14 << false;
    QTest::newRow("Button5") << "Button5" << QRect(800, 468, 66, 29) << "帮助" << 14 << false;
    QTest::newRow("Button6") << "Button6" << QRect(635, 468, 66, 28) << "全屏" << 14 << false;
}

void WindowTest::controlsAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    Harness h;
    // The window is created but not shown, so position, size and font must be right from
    // construction and not depend on a first layout or frame.
    h.create();
    auto *w = h.form->findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->font().pixelSize(), pixelSize);
    QCOMPARE(w->font().bold(), bold);
    // Stays empty for a control that is none of the three kinds below, such as Image1, whose row
    // expects an empty text.
    QString shown;
    if (auto *b = qobject_cast<QPushButton *>(w))
        shown = b->text();
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        shown = g->title();
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        shown = e->text();
    QCOMPARE(shown, text);
}

// An index of -1 means nothing is chosen in that group. The last row fixes the order of the
// checks: with both choices missing, the drill type is asked for and the duration is not
// mentioned.
void WindowTest::startRefused_data()
{
    QTest::addColumn<int>("drill");
    QTest::addColumn<int>("duration");
    QTest::addColumn<QString>("message");
    QTest::newRow("no type") << -1 << 0 << "请选择打字类型";
    QTest::newRow("no duration") << 0 << -1 << "请选择测试时间";
    QTest::newRow("neither") << -1 << -1 << "请选择打字类型";
}

void WindowTest::startRefused()
{
    QFETCH(int, drill);
    QFETCH(int, duration);
    QFETCH(QString, message);
    Harness h;
    TForm1 *f = h.show();
    // Stands in for the result of an earlier drill. A successful Start empties this line, so
    // finding it unchanged at the end shows that the refusal came before anything was reset.
    f->Label6->setCaption(QStringLiteral("大写字母练习：速度：30字/分"));
    h.choose(drill, duration);
    const int musicCalls = int(h.media.actions().size());
    h.click("Button1");
    QCOMPARE(h.boxes.shown.size(), 1);
    QCOMPARE(h.boxes.shown[0].kind, QStringLiteral("information"));
    QCOMPARE(h.boxes.shown[0].text, message);
    QCOMPARE(h.boxes.shown[0].caption, QStringLiteral("提示"));
    QCOMPARE(f->Button1->text(), QStringLiteral("开始"));
    QVERIFY(!f->Timer1->isActive());
    QVERIFY(f->RadioGroup1->isVisible());
    QCOMPARE(h.media.actions().size(), musicCalls);
    QCOMPARE(f->Label6->text(), QStringLiteral("大写字母练习：速度：30字/分"));
}

// Walks Button1 through start, pause, continue and pause again, then ends the drill with Button2
// while it is paused. After each step the whole visible state is compared, since a button's
// caption and the timer, groups and input box have to change together.
void WindowTest::practiceCycle()
{
    Harness h;
    TForm1 *f = h.show();
    h.choose(dmUpper, 0);
    struct State {
        const char *caption;
        bool button2, timer, groups, edit, preview;
    };
    // QCOMPARE returns from the function it stands in, which is the lambda here. A mismatch marks
    // the test as failed, but the steps after it still run.
    auto check = [&](const State &s) {
        QCOMPARE(f->Button1->text(), QString::fromUtf8(s.caption));
        QCOMPARE(f->Button2->isEnabled(), s.button2);
        QCOMPARE(f->Timer1->isActive(), s.timer);
        QCOMPARE(f->RadioGroup1->isVisible(), s.groups);
        QCOMPARE(f->RadioGroup2->isVisible(), s.groups);
        QCOMPARE(f->Edit1->isEnabled(), s.edit);
        QCOMPARE(f->KeyPreview, s.preview);
    };
    h.click("Button1");
    check({"暂停", true, true, false, true, true});
    QCOMPARE(f->TimeLimit, 60);
    QCOMPARE(h.labels(), QStringList({"A", "B", "C", "D"}));
    // Two ticks before the pause and one after Continue must add up to 0:0:3, so neither pausing
    // nor continuing may reset the count.
    f->Timer1Timer();
    f->Timer1Timer();
    h.click("Button1");
    check({"继续", true, false, false, false, false});
    QCOMPARE(f->ElapsedSeconds, 2);
    h.click("Button1");
    check({"暂停", true, true, false, true, true});
    f->Timer1Timer();
    QCOMPARE(h.child<QLabel>("Label7")->text(), QStringLiteral("0:0:3"));
    h.click("Button1"); // pause, then end while paused
    h.type(QStringLiteral("A")); // no key preview while paused
    QCOMPARE(f->LetterHits, 0);
    h.click("Button2");
    // Ending from a pause enables the input box again but leaves KeyPreview off, as the pause set
    // it. The speed is 0 because the key typed during the pause was not counted.
    check({"开始", false, false, true, true, false});
    QCOMPARE(h.labels(), QStringList(4, QStringLiteral("完")));
    QCOMPARE(f->Label6->text(), QStringLiteral("大写字母练习：速度：0字/分"));
    QCOMPARE(f->Label7->text(), QStringLiteral("0:0:3")); // kept until the next drill's first tick
}

// Hours, minutes and seconds without leading zeros: 3725 is 1 * 3600 + 2 * 60 + 5, hence 1:2:5.
void WindowTest::clockText_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("5") << 5 << "0:0:5";
    QTest::newRow("65") << 65 << "0:1:5";
    QTest::newRow("3725") << 3725 << "1:2:5";
    QTest::newRow("60") << 60 << "0:1:0";
    QTest::newRow("18000") << 18000 << "5:0:0";
}

void WindowTest::clockText()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(ClockText(seconds), text);
}

// The duration is the index in the second radio group and the limit is the number of seconds it
// stands for: the first choice is 60 s, index 7 is 18000 s.
void WindowTest::timeUp_data()
{
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("finalClock");
    QTest::newRow("1 minute") << 0 << 60 << "0:1:0";
    QTest::newRow("5 hours") << 7 << 18000 << "5:0:0";
}

void WindowTest::timeUp()
{
    QFETCH(int, duration);
    QFETCH(int, limit);
    QFETCH(QString, finalClock);
    Harness h;
    TForm1 *f = h.show();
    h.choose(dmDigits, duration);
    h.click("Button1");
    // The digits drawn to replace the ones hit. 5, 6 and 7 are none of the keys typed next, so 1,
    // 2 and 3 hit once each and the count is exactly 3.
    h.random.next = {5, 6, 7};
    h.type(QStringLiteral("123"));
    QCOMPARE(f->LetterHits, 3);
    // Runs one tick short of the limit, 59 for a minute, so the drill must still be going
    // afterwards. The single tick below then has to end it, which catches a limit that is off by
    // one in either direction.
    for (int i = 1; i < limit; ++i)
        f->Timer1Timer();
    QCOMPARE(f->Button1->text(), QStringLiteral("暂停"));
    // Cleared here so that the last comparison sees just the music calls of the final tick.
    h.media.calls.clear();
    f->Timer1Timer();
    QCOMPARE(f->Label7->text(), finalClock);
    QCOMPARE(f->Button1->text(), QStringLiteral("开始"));
    QVERIFY(!f->Timer1->isActive());
    // Three hits in 60 s give 3; in 18000 s they give 0.01 a minute, which rounds to 0.
    QCOMPARE(f->Label6->text(), QStringLiteral("数字练习：速度：%1字/分").arg(Speed(3, limit)));
    QCOMPARE(h.media.actions(), QStringList({"stop", "open " + h.path("Test1.mp3"), "play"}));
}

// Speed is hits * 60 / seconds, rounded to the nearest whole number, with exact halves going to
// the even neighbour. 45 hits in 61 s are 44.26, so 44; 3 in 120 s are 1.5, so 2; 5 in 120 s are
// 2.5, so also 2. Ordinary rounding up of halves would fail the first and third of the 120 s rows.
// With no second elapsed the result is 0.
void WindowTest::speed_data()
{
    QTest::addColumn<int>("hits");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("speed");
    QTest::newRow("30/60") << 30 << 60 << 30;
    QTest::newRow("45/61") << 45 << 61 << 44;
    QTest::newRow("1/120 half to even 0") << 1 << 120 << 0;
    QTest::newRow("3/120 half to even 2") << 3 << 120 << 2;
    QTest::newRow("5/120 half to even 2") << 5 << 120 << 2;
    QTest::newRow("7/120 half to even 4") << 7 << 120 << 4;
    QTest::newRow("no second yet") << 4 << 0 << 0;
}

void WindowTest::speed()
{
    QFETCH(int, hits);
    QFETCH(int, seconds);
    QFETCH(int, speed);
    QCOMPARE(Speed(hits, seconds), speed);
}

// There is a hit but no elapsed second, so the result line depends on Speed giving 0 for zero
// seconds instead of dividing by it.
void WindowTest::endBeforeFirstTick()
{
    Harness h;
    TForm1 *f = h.show();
    h.choose(dmLower, 1);
    h.click("Button1");
    h.type(QStringLiteral("a"));
    h.click("Button2");
    QCOMPARE(f->Label6->text(), QStringLiteral("小写字母练习：速度：0字/分"));
}

void WindowTest::resultLineKeptUntilNextStart()
{
    Harness h;
    TForm1 *f = h.show();
    h.choose(dmUpper, 0);
    h.click("Button1");
    h.random.next = {10};
    h.type(QStringLiteral("a"));
    // Sixty ticks reach the one-minute limit, so the drill ends by itself and Button2 is not
    // needed. One hit in 60 s gives the speed of 1.
    for (int i = 0; i < 60; ++i)
        f->Timer1Timer();
    QCOMPARE(f->Label6->text(), QStringLiteral("大写字母练习：速度：1字/分"));
    // A second drill: counters start from 0, the clock keeps its last text
    // until the first tick, and Start empties the result line.
    h.choose(dmDigits, 0);
    h.click("Button1");
    QCOMPARE(f->LetterHits, 0);
    QVERIFY(f->Label6->text().isEmpty());
    QCOMPARE(f->Label7->text(), QStringLiteral("0:1:0"));
    f->Timer1Timer();
    QCOMPARE(f->Label7->text(), QStringLiteral("0:0:1"));
}

// The draw counts from 0, so 7 is H in the capital drill, while in the digit drill 9 is the digit
// 9. Typed letters are folded to the drill's case before they are compared, which is why a small a
// hits A and a capital Q hits q.
void WindowTest::letterHits_data()
{
    QTest::addColumn<int>("drill");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("draw");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("hits");
    QTest::newRow("upper: small a hits A") << int(dmUpper) << QStringList{"A", "B", "C", "D"} << "a" << 7
                                          << QStringList{"H", "B", "C", "D"} << 1;
    QTest::newRow("upper: D hits Label4") << int(dmUpper) << QStringList{"A", "B", "C", "D"} << "D" << 0
                                         << QStringList{"A", "B", "C", "A"} << 1;
    // A draw equal to the character just hit would leave the label unchanged, so the next one is
    // taken: 10 is K again, and the label gets L.
    QTest::newRow("upper: K drawn again -> L") << int(dmUpper) << QStringList{"K", "B", "C", "D"} << "K" << 10
                                              << QStringList{"L", "B", "C", "D"} << 1;
    // Z has no next letter, so a repeated Z falls back to a letter that depends on the label: A
    // for Label1, B for Label2, and C for both Label3 and Label4. The digit 9 follows the same
    // pattern, with 2 on Label2 and 3 on Label4.
    QTest::newRow("upper: Z drawn on Label1 -> A") << int(dmUpper) << QStringList{"Z", "B", "C", "D"} << "Z" << 25
                                                  << QStringList{"A", "B", "C", "D"} << 1;
    QTest::newRow("upper: Z drawn on Label4 -> C") << int(dmUpper) << QStringList{"A", "B", "C", "Z"} << "z" << 25
                                                  << QStringList{"A", "B", "C", "C"} << 1;
    QTest::newRow("lower: capital Q hits q") << int(dmLower) << QStringList{"a", "q", "c", "d"} << "Q" << 0
                                            << QStringList{"a", "a", "c", "d"} << 1;
    QTest::newRow("lower: z drawn on Label2 -> b") << int(dmLower) << QStringList{"a", "z", "c", "d"} << "z" << 25
                                                  << QStringList{"a", "b", "c", "d"} << 1;
    QTest::newRow("lower: z drawn on Label3 -> c") << int(dmLower) << QStringList{"a", "b", "z", "d"} << "z" << 25
                                                  << QStringList{"a", "b", "c", "d"} << 1;
    QTest::newRow("digits: 9 drawn on Label2 -> 2") << int(dmDigits) << QStringList{"1", "9", "3", "4"} << "9" << 9
                                                   << QStringList{"1", "2", "3", "4"} << 1;
    QTest::newRow("digits: 9 drawn on Label4 -> 3") << int(dmDigits) << QStringList{"1", "2", "3", "9"} << "9" << 9
                                                   << QStringList{"1", "2", "3", "3"} << 1;
    QTest::newRow("digits: letters never hit") << int(dmDigits) << QStringList{"1", "2", "3", "4"} << "a" << 0
                                              << QStringList{"1", "2", "3", "4"} << 0;
    QTest::newRow("upper: punctuation misses") << int(dmUpper) << QStringList{"A", "B", "C", "D"} << "," << 0
                                              << QStringList{"A", "B", "C", "D"} << 0;
    // A hit on Label1 ends the scan, so the same letter on Label3 stays and one hit is counted.
    QTest::newRow("upper: Label1 and Label3 both M") << int(dmUpper) << QStringList{"M", "B", "M", "D"} << "M" << 0
                                                    << QStringList{"A", "B", "M", "D"} << 1;
    // A hit on Label3 does not end the scan. Label4 is compared as well, so one key counts two
    // hits, plays the sound twice and uses two draws.
    QTest::newRow("upper: Label3 and Label4 both M") << int(dmUpper) << QStringList{"A", "B", "M", "M"} << "m" << 0
                                                    << QStringList{"A", "B", "A", "A"} << 2;
}

void WindowTest::letterHits()
{
    QFETCH(int, drill);
    QFETCH(QStringList, before);
    QFETCH(QString, typed);
    QFETCH(int, draw);
    QFETCH(QStringList, after);
    QFETCH(int, hits);
    Harness h;
    TForm1 *f = h.show();
    h.choose(drill, 0);
    h.click("Button1");
    // Set after Start, because Start fills the labels with the drill's own first characters and
    // would overwrite them.
    for (int i = 1; i <= 4; ++i)
        f->itemLabel(i)->setCaption(before[i - 1]);
    // A marker that shows whether the box was emptied. The focus stays on Button1 in a letter
    // drill, so the typed character does not land in the box and blur the result.
    f->Edit1->setText(QStringLiteral("xy"));
    // Two draws are queued because one key can hit both Label3 and Label4.
    h.random.next = {draw, draw};
    h.type(typed);
    QCOMPARE(h.labels(), after);
    QCOMPARE(f->LetterHits, hits);
    QCOMPARE(int(h.wave.played.size()), hits);
    for (const QString &p : h.wave.played)
        QCOMPARE(p, h.path("abc.wav"));
    // A hit empties the box; a miss leaves it as it was.
    QCOMPARE(f->Edit1->text(), hits ? QString() : QStringLiteral("xy"));
    // Each recorded bound must fit the drill: 26 for letters, 10 for digits.
    for (int n : h.random.ranges)
        QCOMPARE(n, drill == dmDigits ? 10 : 26);
}

void WindowTest::letterAndThirdFourthLabels()
{
    // The third and fourth label are both hit by one key; the first two stop the scan.
    Harness h;
    TForm1 *f = h.show();
    h.choose(dmUpper, 0);
    h.click("Button1");
    for (int i = 1; i <= 4; ++i)
        f->itemLabel(i)->setCaption(QStringLiteral("M"));
    h.random.next = {1};
    h.type(QStringLiteral("M"));
    QCOMPARE(h.labels(), QStringList({"B", "M", "M", "M"}));
    QCOMPARE(f->LetterHits, 1);
}

void WindowTest::typedCharacterReachesEdit()
{
    // With the input box focused in a letter drill, the folded character
    // still goes into the box after the preview handled it.
    Harness h;
    TForm1 *f = h.show();
    h.choose(dmUpper, 0);
    h.click("Button1");
    // A letter drill leaves the focus on Button1, unlike a code drill, which moves it to the box.
    // The test therefore has to focus the box itself.
    QCOMPARE(QApplication::focusWidget(), h.child<QWidget>("Button1")); // not moved at Start
    f->Edit1->setFocus();
    h.random.next = {20};
    h.type(QStringLiteral("qa"));
    QCOMPARE(f->Edit1->text(), QStringLiteral("A")); // "Q" typed, then A hit empties and "A" goes in
    QCOMPARE(f->LetterHits, 1);
}

void WindowTest::inputMethodCommitIsPreviewed()
{
    // Text committed by an input method goes through the key preview too.
    Harness h;
    TForm1 *f = h.show();
    h.choose(dmUpper, 0);
    h.click("Button1");
    h.random.next = {3};
    // An input method delivers its text in this event and not as a key press, so a preview that
    // watched key presses alone would miss it.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("b"));
    QApplication::sendEvent(QApplication::focusWidget(), &commit);
    // Draw 3 is D, so Label2 now shows the same letter as Label4.
    QCOMPARE(h.labels(), QStringList({"A", "D", "C", "D"})); // b folded to B hits Label2
    QCOMPARE(f->LetterHits, 1);
}

void WindowTest::codeDrillStartFocusesEdit()
{
    Harness h;
    TForm1 *f = h.show();
    // Turned off beforehand so that the check after Start means something: a drill start that
    // switched the preview on, as the letter drills do, would show up.
    f->KeyPreview = false;
    h.choose(dmShortCode1, 0);
    h.click("Button1");
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->Edit1));
    QVERIFY(!f->KeyPreview); // unchanged in the code drills
    h.click("Button1");
    QVERIFY(!f->Edit1->isEnabled());
    // Takes the focus away from the box during the pause, so that finding it there again proves
    // that Continue moved it.
    f->Button1->setFocus();
    h.click("Button1");
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->Edit1));
}

void WindowTest::musicOrder()
{
    Harness h;
    TForm1 *f = h.show();
    h.choose(dmUpper, 0);
    // Start must find a piece playing, otherwise there would be nothing to stop. Waiting also
    // keeps the opening music's own calls out of the list cleared next.
    QTRY_VERIFY(h.media.playing); // the opening music, after the first frame
    h.media.calls.clear();
    h.click("Button1");
    // Playing: stop, then the drill music opens (closing the old piece) and plays.
    QCOMPARE(h.media.calls, QStringList({"mode", "stop", "open " + h.path("Test0.mp3"), "play"}));
    h.media.calls.clear();
    h.click("Button1"); // pause and continue leave the music alone
    h.click("Button1");
    QVERIFY(h.media.actions().isEmpty());
    h.click("Button2");
    QCOMPARE(h.media.actions(), QStringList({"stop", "open " + h.path("Test1.mp3"), "play"}));
    QVERIFY(f->Timer2->isActive());
}

void WindowTest::missingDrillMusicReportedOnce()
{
    Harness h;
    h.remove("Test0.mp3");
    TForm1 *f = h.show();
    h.choose(dmUpper, 0);
    h.click("Button1");
    QCOMPARE(h.boxes.errors(), 1);
    QVERIFY(h.boxes.shown[0].text.contains(h.path("Test0.mp3")));
    // Start still completed, and ticks do not report again.
    QCOMPARE(f->Button1->text(), QStringLiteral("暂停"));
    QCOMPARE(h.labels(), QStringList({"A", "B", "C", "D"}));
    // Taken after the failed Start, since the opening music may already have been played once. The
    // music ticks below must neither play anything nor raise another box, though Timer2Timer
    // normally restarts music that is not playing.
    const int plays = h.media.plays;
    for (int i = 0; i < 5; ++i) {
        f->Timer2Timer();
        f->Timer1Timer();
    }
    QCOMPARE(h.boxes.errors(), 1);
    QCOMPARE(h.media.plays, plays);
    h.random.next = {10};
    h.type(QStringLiteral("a"));
    QCOMPARE(f->LetterHits, 1);
}

void WindowTest::boxTimeIsNoDrillTime_data()
{
    QTest::addColumn<QString>("missing"); // the file whose report is the box
    QTest::addColumn<int>("drill");
    QTest::addColumn<QString>("during");
    QTest::newRow("Test0.mp3 at Start") << "Test0.mp3" << int(dmUpper) << "start";
    QTest::newRow("split picture at F1") << "" << int(dmCommon) << "F1";
    QTest::newRow("Test1.mp3 at End") << "Test1.mp3" << int(dmUpper) << "end";
    QTest::newRow("a handler's error while paused") << "" << int(dmUpper) << "paused";
    QTest::newRow("End while a box is open") << "" << int(dmCommon) << "end in F1";
}

// Each box stays open for 2.5 s of real time, during which the clock would
// tick twice if it ran. When a box closes during a drill, the clock starts a
// fresh second; one stopped before the box stays stopped.
void WindowTest::boxTimeIsNoDrillTime()
{
    QFETCH(QString, missing);
    QFETCH(int, drill);
    QFETCH(QString, during);
    Harness h;
    if (!missing.isEmpty())
        h.remove(missing.toLatin1().constData());
    TForm1 *f = h.show();
    // With Test1.mp3 missing, the opening music already raises a box. It is waited for while boxes
    // still close at once, and the count kept in before leaves it out of the later checks.
    if (missing == QStringLiteral("Test1.mp3"))
        QTRY_COMPARE(h.boxes.errors(), 1); // the opening music's, answered at once
    const int before = h.boxes.errors();
    h.choose(drill, 0);
    h.random.next = {0, 1, 2, 2, 3};
    const int openMs = 2500;
    if (during == QStringLiteral("start"))
        h.boxes.openMs = openMs;
    h.click("Button1");
    if (during == QStringLiteral("F1") || during == QStringLiteral("end in F1")) {
        h.boxes.openMs = openMs;
        // The drill ends while the box is open (as far as the clock goes,
        // like the window closing under it).
        if (during == QStringLiteral("end in F1"))
            h.boxes.whileOpen = [f] { QTimer::singleShot(100, f, [f] { f->Button2Click(); }); };
        h.key(Qt::Key_F1); // no split pictures in this test: reported
        h.boxes.whileOpen = nullptr;
    }
    if (during == QStringLiteral("paused")) {
        // Waits for one real tick, so the value that has to survive the pause and the box is 1 and
        // not the initial 0.
        QTRY_COMPARE_WITH_TIMEOUT(f->ElapsedSeconds, 1, 3000);
        h.click("Button1");
        QCOMPARE(f->Button1->text(), QStringLiteral("继续"));
        // Makes the menu item's handler fail, which raises an error box that has nothing to do
        // with the drill.
        h.shell.failure = QStringLiteral("no viewer");
        h.boxes.openMs = openMs;
        f->N3->trigger();
        QCOMPARE(h.boxes.errors(), before + 1);
        QVERIFY(!f->Timer1->isActive());
        // Longer than one clock period, so a timer wrongly restarted by the closing box would have
        // moved the count to 2.
        QTest::qWait(1100);
        QCOMPARE(f->ElapsedSeconds, 1);
        // Continue starts the clock again.
        h.boxes.openMs = 0;
        h.click("Button1");
        QVERIFY(f->Timer1->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(f->ElapsedSeconds, 2, 3000);
        return;
    }
    if (during == QStringLiteral("end")) {
        h.type(QStringLiteral("A"));
        QCOMPARE(f->LetterHits, 1);
        QTRY_COMPARE_WITH_TIMEOUT(f->ElapsedSeconds, 2, 5000);
        h.boxes.openMs = openMs;
        // The clock stops before the music's box opens, not after: it is
        // already stopped when the choices come back, after the box.
        bool runningAtChoices = true;
        struct ShowWatch : QObject {
            std::function<void()> seen;
            bool eventFilter(QObject *, QEvent *e) override
            {
                // The radio groups are hidden during a drill and shown again when it ends, so this
                // event marks the moment the choices come back.
                if (e->type() == QEvent::Show)
                    seen();
                return false;
            }
        } showWatch;
        showWatch.seen = [&] { runningAtChoices = f->Timer1->isActive(); };
        f->RadioGroup1->installEventFilter(&showWatch);
        h.click("Button2");
        f->RadioGroup1->removeEventFilter(&showWatch);
        QCOMPARE(h.boxes.errors(), before + 1);
        QVERIFY(!runningAtChoices);
        QCOMPARE(f->ElapsedSeconds, 2);
        QCOMPARE(f->Label7->text(), QStringLiteral("0:0:2"));
        // One hit in two seconds is 30 a minute. Seconds counted while the box was open would have
        // lowered it.
        QCOMPARE(f->Label6->text(), QStringLiteral("大写字母练习：速度：30字/分"));
        QVERIFY(!f->Timer1->isActive());
        QCOMPARE(f->Button1->text(), QStringLiteral("开始"));
        return;
    }
    if (during == QStringLiteral("end in F1")) {
        QCOMPARE(f->Button1->text(), QStringLiteral("开始"));
        QVERIFY(!f->Timer1->isActive());
        QCOMPARE(f->ElapsedSeconds, 0);
        QTest::qWait(1100);
        QCOMPARE(f->ElapsedSeconds, 0);
        return;
    }
    // The rows for Start and F1 get this far; the other three have returned above.
    QCOMPARE(h.boxes.errors(), before + 1);
    // The box took no drill time, and the drill runs on, fully started.
    QCOMPARE(f->ElapsedSeconds, 0);
    QCOMPARE(f->Label7->text(), QString());
    QVERIFY(f->Timer1->isActive());
    QCOMPARE(f->Button1->text(), QStringLiteral("暂停"));
    QVERIFY(f->Button2->isEnabled());
    QVERIFY(!f->RadioGroup1->isVisible());
    QVERIFY(!f->RadioGroup2->isVisible());
    // A fresh second: the first tick comes a full second after the box
    // closed, not at the end of the second the box interrupted (half a
    // second later here). (1 ms for the timer's rounding to milliseconds.)
    qint64 firstTickNs = -1;
    QMetaObject::Connection tick = connect(f->Timer1, &QTimer::timeout, this, [&] {
        if (firstTickNs < 0)
            firstTickNs = h.boxes.closed.nsecsElapsed();
    });
    QTRY_COMPARE_WITH_TIMEOUT(f->ElapsedSeconds, 1, 3000);
    // The lambda refers to firstTickNs and h by reference, so it is detached as soon as the first
    // tick is in.
    disconnect(tick);
    QVERIFY2(firstTickNs >= 999'000'000, qPrintable(QStringLiteral("first tick %1 ms after the box closed")
                                                         .arg(firstTickNs / 1e6)));
}

void WindowTest::repeatTick()
{
    Harness h;
    TForm1 *f = h.show();
    QTRY_VERIFY(h.media.playing); // the opening music, after the first frame
    h.media.calls.clear();
    f->Timer2Timer(); // playing: nothing to do
    QCOMPARE(h.media.actions(), QStringList());
    // Ends the piece in the fake player. The next music tick must play it again without opening
    // the file a second time, hence the single play below.
    h.media.finishPiece();
    f->Timer2Timer();
    QCOMPARE(h.media.actions(), QStringList({"play"}));
    QVERIFY(h.media.playing);
}

void WindowTest::exitButtonCloses()
{
    Harness h;
    TForm1 *f = h.show();
    h.choose(dmUpper, 0);
    h.click("Button1");
    h.click("Button4");
    QVERIFY(!f->isVisible());
    QVERIFY(!f->Data.CommonText.present); // released on close
    // Closing during a running drill is not the same as ending it with Button2: the data is
    // released and no speed is written.
    QVERIFY(f->Label6->text().isEmpty()); // no result line
}

void WindowTest::errorInHandlerIsReported()
{
    Harness h;
    TForm1 *f = h.show();
    f->Guard([&] {
        f->Label5->setCaption(QStringLiteral("done"));
        // Thrown after the caption is set, to show that Guard keeps what the handler did up to the
        // error, does not let the exception out, and shows its text in one box.
        throw platform::Error(QStringLiteral("boom"));
    });
    QCOMPARE(h.boxes.errors(), 1);
    QCOMPARE(h.boxes.shown[0].text, QStringLiteral("boom"));
    QCOMPARE(f->Label5->text(), QStringLiteral("done"));
}

void WindowTest::missingGbkDecoderReportedOnce()
{
    // A Qt that cannot decode GBK: said once at start-up, then the program
    // runs on and the letter drills work.
    Harness h;
    int asked = 0;
    h.gbkDecoderAvailable = [&asked] {
        ++asked;
        return false;
    };
    TForm1 *f = h.show();
    QCOMPARE(asked, 1);
    QCOMPARE(h.boxes.shown.size(), 1);
    QCOMPARE(h.boxes.shown[0].kind, QStringLiteral("error"));
    QCOMPARE(h.boxes.shown[0].text, GbkDecoderMissingText());
    QVERIFY(!f->TerminateRequested);

    h.choose(dmUpper, 0);
    h.click("Button1");
    h.type(QStringLiteral("a"));
    QCOMPARE(f->LetterHits, 1);
    h.click("Button2");
    // A code drill is started as well, after the letter drill. It must neither ask for the decoder
    // again nor repeat the message.
    h.choose(dmShortCode1, 0);
    h.click("Button1");
    QCOMPARE(h.boxes.shown.size(), 1);
    QCOMPARE(asked, 1);
}

QTEST_MAIN(WindowTest)
#include "test_window.moc"
