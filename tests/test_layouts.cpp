// Full-screen and window layouts, the help menu and the About box.
#include "Harness.h"

#include "BuildSettings.h"
#include "window/Layouts.h"
#include "window/TForm2.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <climits>

namespace {
// A control that is not in the layout gives INT_MIN for both coordinates. Zero or a small negative
// number could not stand for "absent", since real places can be negative: Label5 lands at x = -61
// on a screen 800 wide.
QPoint placeOf(const QList<TPlacement> &layout, const QString &name)
{
    for (const TPlacement &p : layout)
        if (p.control == name)
            return {p.left, p.top};
    return {INT_MIN, INT_MIN};
}
// Fixed heights, so that the tops expected of FullScreenLayout do not vary with the fonts of the
// machine running the test.
const TBottomRowHeights DesignHeights{19, 41, 29, 43, 29, 28, 29, 29};

// A window manager that stops reporting the window's state: the reports of
// the platform never reach the window.
struct StateReportsLost : QObject {
    // Returning true swallows the event. Installed on qApp, the filter sees the events of all
    // objects in the main thread, so the cast narrows it to QWindow, where the platform's reports
    // arrive; a state change sent to the QWidget itself still passes.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return event->type() == QEvent::WindowStateChange && qobject_cast<QWindow *>(watched);
    }
};
} // namespace

// QtTest runs the slots in the order declared here and feeds each test the rows of the slot of the
// same name ending in _data. The tests that show a window each build their own Harness, so none
// depends on what an earlier one left behind; the others call the layout functions directly.
class LayoutsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void metrics_data();
    void metrics();
    void fullScreenPlaces();
    void windowLayoutTable();
    void centredFramePlace_data();
    void centredFramePlace();
    void designShift_data();
    void designShift();
    void switchCycle();
    void switchWithoutScreen();
    void restoreNeverReported();
    void drillRunsThroughSwitch();
    void switchWhilePaused_data();
    void switchWhilePaused();
    void helpMenu();
    void documentItems_data();
    void documentItems();
    void missingDocumentGivesNoMessage();
    void aboutBoxes();
};

// The rows agree with u = W / 4.75 and g = 0.15 u, both cut to whole pixels, so that four captions
// and five gaps fill the width. They also agree with s = 0.75 u rounded, t = (H - u) / 2 and d =
// (W - 961) / 2, the last two cut towards zero. For 1920x1080: u = 404, g = 60, s = 303, t = (1080
// - 404) / 2 = 338, d = 959 / 2 = 479.
void LayoutsTest::metrics_data()
{
    QTest::addColumn<int>("W");
    QTest::addColumn<int>("H");
    QTest::addColumn<QList<int>>("usgtd");
    QTest::newRow("1920x1080") << 1920 << 1080 << QList<int>{404, 303, 60, 338, 479};
    QTest::newRow("1024x768") << 1024 << 768 << QList<int>{215, 161, 32, 276, 31};
    // 0.75 x 206 = 154.5 goes down to the even 154; rounding halves up would give 155.
    QTest::newRow("980: tie to even") << 980 << 700 << QList<int>{206, 154, 30, 247, 9};
    // 0.75 x 538 = 403.5 goes up to the even 404, so cutting the fraction off would fail here
    // though it passes the row above.
    QTest::newRow("2560: tie to even") << 2560 << 1440 << QList<int>{538, 404, 80, 451, 799};
    // (800 - 961) / 2 = -80.5 becomes -80, not -81: the half is dropped towards zero, and d is not
    // held at 0 on a narrow screen.
    QTest::newRow("800x600: negative d") << 800 << 600 << QList<int>{168, 126, 25, 216, -80};
    QTest::newRow("961: d is 0") << 961 << 520 << QList<int>{202, 152, 30, 159, 0};
}

void LayoutsTest::metrics()
{
    QFETCH(int, W);
    QFETCH(int, H);
    QFETCH(QList<int>, usgtd);
    const TFullScreenMetrics m = FullScreenMetrics(W, H);
    QCOMPARE((QList<int>{m.u, m.s, m.g, m.t, m.d}), usgtd);
}

// Caption n stands at n gaps and n - 1 widths from the left: Label2 at 404 + 2 x 60 = 524, Label4
// at 3 x 404 + 4 x 60 = 1452. Button1 keeps its window x, shifted by d: 324 + 479 = 803. Label7
// keeps its distance from the right edge instead: 1920 - 169 = 1751.
void LayoutsTest::fullScreenPlaces()
{
    const auto layout = FullScreenLayout(1920, 1080, DesignHeights);
    QCOMPARE(placeOf(layout, "Label1"), QPoint(60, 338));
    QCOMPARE(placeOf(layout, "Label2"), QPoint(524, 338));
    QCOMPARE(placeOf(layout, "Label3"), QPoint(988, 338));
    QCOMPARE(placeOf(layout, "Label4"), QPoint(1452, 338));
    QCOMPARE(placeOf(layout, "Button1"), QPoint(803, 1028));
    QCOMPARE(placeOf(layout, "Edit1"), QPoint(890, 1023));
    QCOMPARE(placeOf(layout, "Image1"), QPoint(559, 1017));
    QCOMPARE(placeOf(layout, "Label7").x(), 1751);
    QCOMPARE(placeOf(layout, "Label6").x(), 1655);
    // placeOf gives INT_MIN for an absent control too; the check of Label7's x above is what
    // proves that the control is in the layout.
    QCOMPARE(placeOf(layout, "Label7").y(), INT_MIN); // top unchanged
    // Only Label1 to Label4 carry a font size, the s of the metrics; the others must have 0. The
    // length is tested before control[5] is read, so a shorter name is never indexed past its end.
    for (const TPlacement &p : layout)
        QCOMPARE(p.pointSize, p.control.startsWith("Label") && p.control.size() == 6 && p.control[5] <= '4' ? 303 : 0);
    const auto small = FullScreenLayout(800, 600, DesignHeights);
    QCOMPARE(placeOf(small, "Label5"), QPoint(-61, 556));
}

// These places take no screen size. Label1's top is 153 here but 157 in a window just started, a
// difference switchWithoutScreen relies on.
void LayoutsTest::windowLayoutTable()
{
    const auto layout = WindowLayout();
    QCOMPARE(placeOf(layout, "Label1"), QPoint(23, 153));
    QCOMPARE(placeOf(layout, "Label4"), QPoint(741, 153));
    QCOMPARE(placeOf(layout, "Button1"), QPoint(324, 471));
    QCOMPARE(placeOf(layout, "Button6"), QPoint(635, 468));
}

void LayoutsTest::centredFramePlace_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QMargins>("frame"); // left, top, right, bottom
    QTest::addColumn<QPoint>("place");
    // 963 x 541 with the frame: (1920 - 963) / 2, (1080 - 541) / 2.
    QTest::newRow("openbox-like frame") << QRect(0, 0, 1920, 1080) << QMargins(1, 20, 1, 1) << QPoint(478, 269);
    // The panel's 30 pixels count as an offset: 30 + (1050 - 557) / 2 = 276.5, cut to 276, where
    // 557 is 520 plus the title bar.
    QTest::newRow("title bar only, panel on top") << QRect(0, 30, 1920, 1050) << QMargins(0, 37, 0, 0)
                                                  << QPoint(479, 276);
    QTest::newRow("no frame") << QRect(0, 0, 1024, 768) << QMargins() << QPoint(31, 124);
    // The place is not held inside the area: (800 - 969) / 2 = -84.5 gives -84, so both sides hang
    // over equally.
    QTest::newRow("screen smaller than the window") << QRect(0, 0, 800, 600) << QMargins(4, 24, 4, 4)
                                                   << QPoint(-84, 26);
}

void LayoutsTest::centredFramePlace()
{
    QFETCH(QRect, area);
    QFETCH(QMargins, frame);
    QFETCH(QPoint, place);
    QCOMPARE(CentredFramePlace(area, QSize(961, 520), frame), place);
    // The frame's centre is the area's centre, to the pixel.
    const QRect framed(place, QSize(961 + frame.left() + frame.right(), 520 + frame.top() + frame.bottom()));
    // One pixel of slack is needed because halves are dropped both in the place and in
    // QRect::center(). In the last row the frame spans -84 to 884, centre 400, while the area's
    // centre is 399.
    QVERIFY(std::abs(framed.center().x() - area.center().x()) <= 1);
    QVERIFY(std::abs(framed.center().y() - area.center().y()) <= 1);
}

// Each direction is worked out alone: half the surplus over the designed size, rounded down, and 0
// when there is none. For 1916x1040 that is 955 / 2 = 477 and 520 / 2 = 260; for 800x600 the width
// falls short, giving 0, while the height gives 80 / 2 = 40.
void LayoutsTest::designShift_data()
{
    QTest::addColumn<QSize>("given");
    QTest::addColumn<QPoint>("shift");
    QTest::newRow("designed size") << QSize(961, 520) << QPoint(0, 0);
    QTest::newRow("i3, whole screen") << QSize(1916, 1040) << QPoint(477, 260);
    QTest::newRow("odd surplus rounds down") << QSize(962, 523) << QPoint(0, 1);
    QTest::newRow("narrower: the left edge shows") << QSize(800, 600) << QPoint(0, 40);
    QTest::newRow("smaller both ways") << QSize(480, 300) << QPoint(0, 0);
}

void LayoutsTest::designShift()
{
    QFETCH(QSize, given);
    QFETCH(QPoint, shift);
    QCOMPARE(DesignShift(given, QSize(961, 520)), shift);
}

// With no screen (a monitor unplugged, a display server restarting) a switch
// changes nothing, and the button keeps offering the layout not shown.
void LayoutsTest::switchWithoutScreen()
{
    Harness h;
    TForm1 *f = h.show();
    const QRect before = f->geometry();
    f->ApplyFullScreenLayout(nullptr);
    // Nothing is expected to happen, so there is no condition to wait for; the pause lets a
    // wrongly started change of state arrive before the checks.
    QTest::qWait(50);
    QVERIFY(!f->isFullScreen());
    QCOMPARE(f->geometry(), before);
    // 157 is the starting top. Had the window layout been applied, it would be 153.
    QCOMPARE(f->Label1->pos(), QPoint(23, 157));
    QCOMPARE(f->Label1->font().pixelSize(), 200);
    QCOMPARE(f->Button6->text(), QStringLiteral("全屏"));

    h.click("Button6");
    QTRY_VERIFY(f->isFullScreen());
    QTRY_COMPARE(f->size(), f->screen()->geometry().size());
    const QPoint full = f->Label1->pos();
    f->ApplyWindowLayout(nullptr);
    QTest::qWait(50);
    QVERIFY(f->isFullScreen());
    QCOMPARE(f->Label1->pos(), full);
    QCOMPARE(f->Button6->text(), QStringLiteral("窗口"));
    QCOMPARE(h.boxes.shown.size(), 0);
}

void LayoutsTest::switchCycle()
{
    Harness h;
    TForm1 *f = h.show();
    const QRect screen = f->screen()->geometry();
    // Offscreen nobody looks after the window, as on a bare X server: the
    // program gives it the screen and puts it back itself.
    QVERIFY(!platform::WindowManagerRunning());
    h.click("Button6");
    QCOMPARE(f->Button6->text(), QStringLiteral("窗口")); // at once
    QTRY_VERIFY(f->isFullScreen());
    QTRY_COMPARE(f->size(), screen.size());
    QCOMPARE(f->frameGeometry(), screen); // no frame: the client area is the screen
    const TFullScreenMetrics m = FullScreenMetrics(screen.width(), screen.height());
    QCOMPARE(f->Label1->pos(), QPoint(m.g, m.t));
    QCOMPARE(f->Label4->pos(), QPoint(3 * m.u + 4 * m.g, m.t));
    // The metrics give s in points while the label's font is set in pixels, at 96 to the inch: 303
    // points make 404 pixels.
    QCOMPARE(f->Label1->font().pixelSize(), int(std::lround(m.s * 96.0 / 72.0)));
    QCOMPARE(f->Button1->pos(), QPoint(m.d + 324, screen.height() - 52));
    QCOMPARE(f->Label7->x(), screen.width() - 169);
    QCOMPARE(f->RadioGroup1->pos(), QPoint(8, 16)); // never moved

    h.click("Button6");
    QCOMPARE(f->Button6->text(), QStringLiteral("全屏"));
    QTRY_VERIFY(!f->isFullScreen());
    QTRY_COMPARE(f->size(), QSize(961, 520));
    QCOMPARE(f->Label1->pos(), QPoint(23, 153));
    QCOMPARE(f->Label4->pos(), QPoint(741, 153));
    QCOMPARE(f->Button1->pos(), QPoint(324, 471));
    // The same 169 pixels from the right edge as in full screen: 961 - 169 = 792.
    QCOMPARE(f->Label7->pos(), QPoint(792, 29));
    QCOMPARE(f->Label1->font().pixelSize(), 200);
    QCOMPARE(h.boxes.shown.size(), 0);
}

// The way back from full screen waits for the manager to report the window
// normal; a manager that never does is given up on, and the window is
// settled as at the report: its designed minimum size again.
void LayoutsTest::restoreNeverReported()
{
    Harness h;
    // Offscreen no manager runs, as switchCycle checks, and the window would then be put back
    // without waiting for a report.
    h.windowManagerRunning = [] { return true; };
    TForm1 *f = h.show();
    h.click("Button6");
    QTRY_VERIFY(f->isFullScreen());
    // The report of full screen must be in before the filter is installed, or it would be
    // swallowed as well and the way back would begin with the wrong report outstanding.
    QTRY_COMPARE(f->frameKeeper().awaited(), TFrameKeeper::TAwaited::Nothing); // full screen reported
    QCOMPARE(f->minimumSize(), QSize(0, 0));
    StateReportsLost silent;
    qApp->installEventFilter(&silent);
    h.click("Button6");
    QTRY_VERIFY(!f->isFullScreen());
    // isFullScreen() turns false although no report got through, so it cannot show that the
    // manager has answered; awaited() can.
    QCOMPARE(f->frameKeeper().awaited(), TFrameKeeper::TAwaited::Normal);
    QCOMPARE(f->minimumSize(), QSize(0, 0)); // still waiting
    // The 5 seconds are an upper limit, and polling ends as soon as the size is back. A longer
    // patience in the program needs a longer limit here.
    QTRY_COMPARE_WITH_TIMEOUT(f->minimumSize(), QSize(961, 520), 5000);
    QCOMPARE(f->frameKeeper().awaited(), TFrameKeeper::TAwaited::Nothing);
    QCOMPARE(f->size(), QSize(961, 520));
    QCOMPARE(f->Label1->pos(), QPoint(23, 153));
    QCOMPARE(f->Button6->text(), QStringLiteral("全屏"));
    qApp->removeEventFilter(&silent);
}

void LayoutsTest::drillRunsThroughSwitch()
{
    Harness h;
    TForm1 *f = h.show();
    // The draws are fixed before Button1 starts the drill, so that the code typed at the end fits
    // the item shown.
    h.random.next = {0, 1, 2, 0};
    h.choose(dmCommon, 0);
    h.click("Button1");
    // Calling the tick by hand makes one second pass at once; the count must still be 1 after the
    // switch, neither reset nor lost.
    f->Timer1Timer();
    const QStringList items = h.labels();
    const QStringList music = h.media.actions();
    h.click("Button6");
    QTRY_VERIFY(f->isFullScreen());
    QCOMPARE(h.labels(), items);
    QCOMPARE(f->ElapsedSeconds, 1);
    QVERIFY(f->Timer1->isActive());
    // An unchanged list of actions means that the switch neither stopped nor restarted the music.
    QCOMPARE(h.media.actions(), music);
    // The typing below needs the focus back in the edit box, and it may return only some events
    // after the switch.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->Edit1));
    h.type(QStringLiteral("icy "));
    QCOMPARE(f->CodeHits, 1);
}

void LayoutsTest::switchWhilePaused_data()
{
    QTest::addColumn<int>("drill");
    QTest::newRow("letters") << int(dmUpper);
    QTest::newRow("codes") << int(dmShortCode1);
}

// A running drill gets the focus back in Edit1 after a switch, as drillRunsThroughSwitch checks. A
// paused one must not: the box stays disabled, keys count for nothing, and only the next click on
// Button1 enables it again.
void LayoutsTest::switchWhilePaused()
{
    QFETCH(int, drill);
    Harness h;
    TForm1 *f = h.show();
    h.choose(drill, 0);
    h.click("Button1");
    h.click("Button1"); // paused
    h.click("Button6");
    QTRY_VERIFY(f->isFullScreen());
    QVERIFY(!f->KeyPreview);
    QVERIFY(!f->Edit1->isEnabled());
    QVERIFY(!f->Edit1->hasFocus());
    QCOMPARE(h.boxes.shown.size(), 0);
    h.type(QStringLiteral("ABCD"));
    QCOMPARE(f->LetterHits + f->CodeHits, 0);
    h.click("Button1"); // continue
    QVERIFY(f->Edit1->isEnabled());
}

void LayoutsTest::helpMenu()
{
    Harness h;
    TForm1 *f = h.show();
    h.click("Button5");
    QTRY_VERIFY(f->PopupMenu1->isVisible());
    QStringList captions, names;
    for (QAction *a : f->PopupMenu1->actions()) {
        QVERIFY(!a->isSeparator());
        QVERIFY(!a->menu());
        captions << a->text();
        names << a->objectName();
    }
    QCOMPARE(names, QStringList({"N1", "N2", "N3", "N4", "N861", "N5"}));
    QCOMPARE(captions, QStringList({"软件更新", "关于软件说明", "标准键盘键位图", "数字键盘指法图", "五笔字根表86版",
                                    "五笔字型简述"}));
    f->PopupMenu1->close();
    f->N1->trigger();
    QCOMPARE(h.shell.urls, QStringList({QString::fromUtf8(buildsettings::DownloadUrl)}));
    QVERIFY(h.shell.urls[0].startsWith(QStringLiteral("https://")));
}

void LayoutsTest::documentItems_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("file");
    QTest::newRow("N3") << "N3" << "标准键盘键位图.jpg";
    QTest::newRow("N4") << "N4" << "数字键盘指法图.jpg";
    QTest::newRow("N861") << "N861" << "五笔字根表86版.jpg";
    QTest::newRow("N5") << "N5" << "五笔字型简述.doc";
}

void LayoutsTest::documentItems()
{
    QFETCH(QString, item);
    QFETCH(QString, file);
    Harness h;
    TForm1 *f = h.show();
    // Found by object name, so these names must stay in step with the list in helpMenu; a name not
    // found gives a null action.
    f->findChild<QAction *>(item)->trigger();
    QCOMPARE(h.shell.documents, QStringList({h.folder() + file}));
    // A relative path would be looked up from whatever directory the program was started in.
    QVERIFY(QFileInfo(h.shell.documents[0]).isAbsolute());
}

void LayoutsTest::missingDocumentGivesNoMessage()
{
    Harness h;
    TForm1 *f = h.show();
    QVERIFY(!QFile::exists(h.path("五笔字型简述.doc")));
    f->N5->trigger();
    // The document is still asked for although it does not exist: the program does not check
    // beforehand, and stays silent about the failure.
    QCOMPARE(h.shell.documents.size(), 1);
    QCOMPARE(h.boxes.shown.size(), 0);
}

void LayoutsTest::aboutBoxes()
{
    Harness h;
    TForm1 *f = h.show();
    h.choose(dmUpper, 0);
    h.click("Button1");
    f->N2->trigger();
    // Form2 points to the latest box only, so the first must be kept here before the menu item is
    // triggered again and makes another.
    TForm2 *first = f->Form2;
    f->N2->trigger();
    TForm2 *second = f->Form2;
    QVERIFY(first && second && first != second);
    for (TForm2 *box : {first, second}) {
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("关于..."));
        QCOMPARE(box->size(), QSize(351, 330));
        QCOMPARE(box->frameGeometry().center(), f->frameGeometry().center());
        QCOMPARE(box->Label1->text(), QStringLiteral("名称:  Tazuro"));
        QCOMPARE(box->Label2->text(), QStringLiteral("版本:  2018"));
        QCOMPARE(box->Label5->text(), QStringLiteral("时间:  2018年9月1日"));
        QCOMPARE(box->Button1->text(), QStringLiteral("确定(&O)"));
        QCOMPARE(box->Button1->geometry(), QRect(247, 120, 75, 25));
        QCOMPARE(box->GroupBox1->title(), QStringLiteral("说明"));
        QVERIFY(box->Label6->text().startsWith(QStringLiteral("本软件需要在英文输入法状态下")));
        QVERIFY(box->Label6->text().endsWith(QStringLiteral("全屏幕显示和窗口显示两种。")));
        QVERIFY(box->Label6->wordWrap());
        // With no parent to delete them, the boxes are held in AboutBoxes, where a closed one
        // stays too.
        QVERIFY(!box->parent()); // not owned by the main window
    }
    QTest::mouseClick(first->Button1, Qt::LeftButton);
    QVERIFY(!first->isVisible());
    QVERIFY(second->isVisible());
    QCOMPARE(f->AboutBoxes.size(), 2); // hidden, not destroyed
    QVERIFY(f->Timer1->isActive()); // the drill goes on
}

QTEST_MAIN(LayoutsTest)
#include "test_layouts.moc"
