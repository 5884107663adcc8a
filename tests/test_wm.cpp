// The full-screen switch on a real X display (Xvfb), in the two ways the
// program meets it: with a window manager (openbox, tests/with-openbox.sh),
// where the title bar's maximize also leads to the full-screen layout, and
// with none at all, where the program must give its window the screen itself.
// TAZURO_TEST_WM tells the test which of the two it runs on: "openbox" or
// "none".
#include "Harness.h"
#include "LayoutChecks.h"

#include "window/Layouts.h"

#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <climits>

namespace {
void wm(const QStringList &args)
{
    QCOMPARE(QProcess::execute(QStringLiteral("wmctrl"), args), 0);
}

// The window manager of the display, as the window has known it.
enum class Manager {
    Running,
    None,
    Died, // ran when the window was shown: Qt keeps the frame widths it had
};

bool expectWindowManager()
{
    return qEnvironmentVariable("TAZURO_TEST_WM") != QStringLiteral("none");
}

Manager displayManager()
{
    return expectWindowManager() ? Manager::Running : Manager::None;
}

void checkFullScreen(TForm1 *f, Manager manager)
{
    const QRect screen = f->screen()->geometry();
    QTRY_VERIFY_WITH_TIMEOUT(f->isFullScreen(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(f->geometry(), screen, 10000);
    // No frame, no title bar (Qt learns the frame widths a little later).
    if (manager != Manager::Died)
        QTRY_COMPARE_WITH_TIMEOUT(f->frameGeometry(), screen, 10000);
    const TFullScreenMetrics m = FullScreenMetrics(screen.width(), screen.height());
    QTRY_COMPARE_WITH_TIMEOUT(f->Label1->pos(), QPoint(m.g, m.t), 10000);
    QCOMPARE(f->Button6->text(), QStringLiteral("窗口"));
    QCOMPARE(f->Label3->pos(), QPoint(2 * m.u + 3 * m.g, m.t));
    QCOMPARE(f->Button1->pos(), QPoint(m.d + 324, screen.height() - (29 + 23)));
    QCOMPARE(f->Label7->x(), screen.width() - 169);
    checkPlacements(f, FullScreenLayout(screen.width(), screen.height(), bottomRow(f)));
}

void checkWindow(TForm1 *f)
{
    QTRY_VERIFY_WITH_TIMEOUT(!f->isFullScreen() && !f->isMaximized(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(f->size(), QSize(961, 520), 10000);
    // The layout is applied once the window manager has restored the window.
    QTRY_COMPARE_WITH_TIMEOUT(f->Label1->pos(), QPoint(23, 153), 10000);
    QCOMPARE(f->Button6->text(), QStringLiteral("全屏"));
    QCOMPARE(f->Label4->pos(), QPoint(741, 153));
    QCOMPARE(f->Button1->pos(), QPoint(324, 471));
    QCOMPARE(f->Label1->font().pixelSize(), 200);
    checkPlacements(f, WindowLayout());
}

// Full screen and back by the button, twice. Without a window manager the
// program itself puts the window back where it stood; with one, the place is
// the manager's business.
void buttonCycles(Harness &h, Manager manager)
{
    TForm1 *f = h.form.get();
    const QPoint place = f->pos();
    for (int round = 0; round < 2; ++round) {
        h.click("Button6");
        checkFullScreen(f, manager);
        if (QTest::currentTestFailed())
            return;
        h.click("Button6");
        checkWindow(f);
        if (QTest::currentTestFailed())
            return;
        if (manager != Manager::Running)
            QTRY_COMPARE_WITH_TIMEOUT(f->pos(), place, 10000);
    }
}
} // namespace

class WmTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("needs an X display (tests/with-openbox.sh, or xvfb-run without a window manager)");
        const QString kind = qEnvironmentVariable("TAZURO_TEST_WM");
        QVERIFY2(kind == QStringLiteral("openbox") || kind == QStringLiteral("none"),
                 "TAZURO_TEST_WM must say how the display was started: openbox or none");
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
    }

    void windowManagerIsSeen()
    {
        QCOMPARE(platform::WindowManagerRunning(), expectWindowManager());
    }

    void maximizeFromWindowManager()
    {
        if (!expectWindowManager())
            QSKIP("no window manager: nothing offers a maximize");
        Harness h;
        TForm1 *f = h.show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        h.choose(dmCommon, 0);
        h.click("Button1");
        const QStringList items = h.labels();
        wm({"-r", "Tazuro 2018", "-b", "add,maximized_vert,maximized_horz"});
        checkFullScreen(f, Manager::Running);
        QCOMPARE(h.labels(), items); // the drill goes on
        QVERIFY(f->Timer1->isActive());
        wm({"-r", "Tazuro 2018", "-b", "remove,fullscreen"});
        checkWindow(f);
        QCOMPARE(h.boxes.shown.size(), 0);
    }

    void buttonSwitch()
    {
        Harness h;
        TForm1 *f = h.show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        buttonCycles(h, displayManager());
        // The learner cannot drag the frame to another size.
        f->resize(1200, 700);
        QTRY_COMPARE(f->size(), QSize(961, 520));
    }

    void buttonSwitchFromAnotherPlace()
    {
        Harness h;
        TForm1 *f = h.show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        f->move(123, 77);
        QTRY_COMPARE_WITH_TIMEOUT(f->pos(), QPoint(123, 77), 10000);
        buttonCycles(h, displayManager());
    }

    void drillGoesOnThroughSwitch()
    {
        Harness h;
        TForm1 *f = h.show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        h.choose(dmCommon, 0);
        h.click("Button1");
        const QStringList items = h.labels();
        h.click("Button6");
        checkFullScreen(f, displayManager());
        QCOMPARE(h.labels(), items);
        QVERIFY(f->Timer1->isActive());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->Edit1));
        h.click("Button6");
        checkWindow(f);
        QCOMPARE(h.labels(), items);
        QCOMPARE(h.boxes.shown.size(), 0);
    }

    // The query follows a window manager that starts after the program and
    // one that dies under it, and the switch asks it each time: a window shown
    // under a manager that has since died takes the screen itself.
    void windowManagerComesAndGoes()
    {
        if (expectWindowManager())
            QSKIP("runs on a display without a window manager");
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            QSKIP("openbox is not installed");
        QVERIFY(!platform::WindowManagerRunning());

        QProcess manager;
        manager.setProgram(openbox);
        manager.setStandardOutputFile(QProcess::nullDevice());
        manager.setStandardErrorFile(QProcess::nullDevice());
        manager.start();
        QVERIFY(manager.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(platform::WindowManagerRunning(), 10000);
        QTest::qWait(1000); // let openbox settle in, as tests/with-openbox.sh does
        Harness h;
        QVERIFY(QTest::qWaitForWindowExposed(h.show()));

        // Killed outright, the manager leaves the root's check property behind,
        // naming a window that went with it.
        manager.kill();
        QVERIFY(manager.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(!platform::WindowManagerRunning(), 10000);
        buttonCycles(h, Manager::Died);
    }

    // The window has the keyboard focus once it is shown, with a window
    // manager or without: a drill starts with the keys alone, and its first
    // letter counts. The keys come from the X server (xdotool), to whichever
    // window holds its focus; nothing here hands the window the focus.
    void focusWithoutAClick()
    {
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty())
            QSKIP("xdotool is not installed");
        Harness h;
        TForm1 *f = h.create();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QTRY_VERIFY_WITH_TIMEOUT(f->isActiveWindow(), 5000);
        auto keys = [&](const QStringList &names) {
            QCOMPARE(QProcess::execute(xdotool, QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                                                            QStringLiteral("50")} + names),
                     0);
        };
        // Button1 has the focus. Tab, Tab: past Edit1 into 打字类型, where
        // Space chooses 英文(大); Tab into 测试时间, Space chooses 1分钟;
        // Shift+Tab back to Button1, Space starts.
        keys({"Tab", "Tab", "space"});
        QTRY_COMPARE(f->RadioGroup1->ItemIndex(), int(dmUpper));
        keys({"Tab", "space"});
        QTRY_COMPARE(f->RadioGroup2->ItemIndex(), 0);
        keys({"shift+Tab", "shift+Tab", "shift+Tab", "space"});
        QTRY_COMPARE(f->Button1->text(), QStringLiteral("暂停"));
        h.random.next = {3};
        keys({"A"});
        QTRY_COMPARE(f->LetterHits, 1);
    }
};

QTEST_MAIN(WmTest)
#include "test_wm.moc"
