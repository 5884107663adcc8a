// The window on a real X display (Xvfb), in the ways the program meets it
// (tests/with-wm.sh starts the display and the manager): under a stacking
// window manager (openbox, metacity), where the title bar's maximize also
// leads to the full-screen layout and the frame is the manager's; under a
// tiling one (i3), which imposes its own size on the window; and with none at
// all, where the program must give its window the screen itself.
// TAZURO_TEST_WM names the manager: "openbox", "metacity", "i3" or "none".
#include "Harness.h"
#include "LayoutChecks.h"

#include "window/Layouts.h"
#include "window/TForm2.h"

#include <QCursor>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <sys/resource.h>

#include <climits>
#include <cstring>

namespace {
void wm(const QStringList &args)
{
    QCOMPARE(QProcess::execute(QStringLiteral("wmctrl"), args), 0);
}

// Keys typed through the X server, as a learner's keyboard types them: they
// reach the window only if the manager gave it the focus.
void xkeys(const QStringList &keys)
{
    QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20")};
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args + keys), 0);
}

// The window manager of the display, as the window has known it.
enum class Manager {
    Stacking, // openbox, metacity: the frame and maximize are the manager's
    Tiling,   // i3: the manager decides the window's size
    None,
    Died, // ran when the window was shown: Qt keeps the frame widths it had
};

QString managerName()
{
    return qEnvironmentVariable("TAZURO_TEST_WM");
}

Manager displayManager()
{
    const QString name = managerName();
    if (name == QStringLiteral("none"))
        return Manager::None;
    return name == QStringLiteral("i3") ? Manager::Tiling : Manager::Stacking;
}

// The window's place and size as the X server has them. (Qt's own idea of
// the place can lag: it asks the server where the window is while the
// manager is still moving the frame, and keeps the answer.)
QRect serverGeometry(TForm1 *f)
{
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(f->winId())});
    if (!p.waitForFinished(10000))
        return {};
    int x = 0, y = 0, w = 0, h = 0;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QByteArray t = line.trimmed();
        const auto value = [&](const char *key, int &out) {
            if (t.startsWith(key))
                out = t.mid(qsizetype(strlen(key))).trimmed().toInt();
        };
        value("Absolute upper-left X:", x);
        value("Absolute upper-left Y:", y);
        value("Width:", w);
        value("Height:", h);
    }
    return {x, y, w, h};
}

// Where the frame's corner stands on the server: the client area less the
// frame the manager reports.
QPoint serverFramePlace(TForm1 *f)
{
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(f->winId()),
                                      QStringLiteral("_NET_FRAME_EXTENTS")});
    if (!p.waitForFinished(10000))
        return {INT_MIN, INT_MIN};
    // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
    const QByteArray out = p.readAllStandardOutput();
    const QList<QByteArray> parts = out.mid(out.indexOf('=') + 1).split(',');
    const int left = parts.size() == 4 ? parts[0].trimmed().toInt() : 0;
    const int top = parts.size() == 4 ? parts[2].trimmed().toInt() : 0;
    return serverGeometry(f).topLeft() - QPoint(left, top);
}

void checkFullScreen(TForm1 *f, Manager manager)
{
    const QRect screen = f->screen()->geometry();
    QTRY_VERIFY_WITH_TIMEOUT(f->isFullScreen(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(f->size(), screen.size(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(serverGeometry(f), screen, 10000);
    // No frame, no title bar (Qt learns the frame widths a little later).
    if (manager != Manager::Died)
        QTRY_COMPARE_WITH_TIMEOUT(f->frameGeometry().size(), screen.size(), 10000);
    const TFullScreenMetrics m = FullScreenMetrics(screen.width(), screen.height());
    QTRY_COMPARE_WITH_TIMEOUT(f->Label1->pos(), QPoint(m.g, m.t), 10000);
    QCOMPARE(f->Button6->text(), QStringLiteral("窗口"));
    QCOMPARE(f->Label3->pos(), QPoint(2 * m.u + 3 * m.g, m.t));
    QCOMPARE(f->Button1->pos(), QPoint(m.d + 324, screen.height() - (29 + 23)));
    QCOMPARE(f->Label7->x(), screen.width() - 169);
    QCOMPARE(f->RadioGroup1->pos(), QPoint(8, 16));
    checkPlacements(f, FullScreenLayout(screen.width(), screen.height(), bottomRow(f)));
}

void checkWindow(TForm1 *f, Manager manager)
{
    QTRY_VERIFY_WITH_TIMEOUT(!f->isFullScreen() && !f->isMaximized(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(f->Button6->text(), QStringLiteral("全屏"), 10000);
    if (manager == Manager::Tiling) {
        // The manager's size stands; the design is centred in it.
        QTRY_VERIFY_WITH_TIMEOUT(f->size() != QSize(961, 520), 10000);
        QTest::qWait(300);
        const QPoint shift = DesignShift(f->size(), QSize(961, 520));
        QTRY_COMPARE_WITH_TIMEOUT(f->Label1->pos(), QPoint(23, 153) + shift, 10000);
        QCOMPARE(f->RadioGroup1->pos(), QPoint(8, 16) + shift);
        QCOMPARE(f->Label7->pos(), QPoint(792, 29) + shift);
        checkPlacements(f, WindowLayout(), shift);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(f->size(), QSize(961, 520), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(f->Label1->pos(), QPoint(23, 153), 10000);
    QCOMPARE(f->Label4->pos(), QPoint(741, 153));
    QCOMPARE(f->Button1->pos(), QPoint(324, 471));
    QCOMPARE(f->RadioGroup1->pos(), QPoint(8, 16));
    QCOMPARE(f->Label1->font().pixelSize(), 200);
    checkPlacements(f, WindowLayout());
}

// Full screen and back by the button, twice; each time the window goes back
// where it stood (under a tiling manager, where the manager puts it).
void buttonCycles(Harness &h, Manager manager)
{
    TForm1 *f = h.form.get();
    const QPoint place = manager == Manager::Stacking ? serverFramePlace(f) : f->pos();
    for (int round = 0; round < 2; ++round) {
        h.click("Button6");
        checkFullScreen(f, manager);
        if (QTest::currentTestFailed())
            return;
        h.click("Button6");
        checkWindow(f, manager);
        if (QTest::currentTestFailed())
            return;
        if (manager != Manager::Tiling)
            QTRY_COMPARE_WITH_TIMEOUT(serverFramePlace(f), place, 10000);
    }
}

double cpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec)
        + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// Counts the size changes the platform brings a widget.
struct ResizeCounter : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && event->spontaneous())
            ++count;
        return false;
    }
};
} // namespace

class WmTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Without a display the suite would test nothing: it fails.
        QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"),
                 "needs an X display: run through tests/with-wm.sh");
        const QString kind = managerName();
        QVERIFY2(QStringList({"openbox", "metacity", "i3", "none"}).contains(kind),
                 "TAZURO_TEST_WM must name the display's manager: openbox, metacity, i3 or none");
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
    }

    void windowManagerIsSeen()
    {
        QCOMPARE(platform::WindowManagerRunning(), displayManager() != Manager::None);
    }

    // Shown centred on the desktop: the frame, title bar included.
    void centredOnDesktop()
    {
        if (displayManager() == Manager::Tiling)
            QSKIP("a tiling manager places the window itself");
        Harness h;
        TForm1 *f = h.show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        const QRect area = f->screen()->availableGeometry();
        if (displayManager() == Manager::Stacking)
            QTRY_VERIFY_WITH_TIMEOUT(f->frameGeometry().top() < f->geometry().top(), 10000);
        // A manager slow to tell its frame's size gets the window centred
        // again once the frame is there.
        const auto centred = [&] {
            const QPoint off = f->frameGeometry().center() - area.center();
            return std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1;
        };
        QTest::qWaitFor(centred, 5000);
        const QRect frame = f->frameGeometry();
        QVERIFY2(centred(), qPrintable(QStringLiteral("frame %1,%2 %3x%4 in %5x%6")
                                           .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                                           .arg(area.width()).arg(area.height())));
    }

    void maximizeFromWindowManager()
    {
        if (displayManager() != Manager::Stacking)
            QSKIP("only a stacking window manager offers a maximize");
        Harness h;
        TForm1 *f = h.show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        f->move(123, 77);
        QTRY_COMPARE_WITH_TIMEOUT(serverFramePlace(f), QPoint(123, 77), 10000);
        h.choose(dmCommon, 0);
        h.click("Button1");
        const QStringList items = h.labels();
        wm({"-r", "Tazuro 2018", "-b", "add,maximized_vert,maximized_horz"});
        checkFullScreen(f, Manager::Stacking);
        QCOMPARE(h.labels(), items); // the drill goes on
        QVERIFY(f->Timer1->isActive());
        wm({"-r", "Tazuro 2018", "-b", "remove,fullscreen"});
        checkWindow(f, Manager::Stacking);
        QTRY_COMPARE_WITH_TIMEOUT(serverFramePlace(f), QPoint(123, 77), 10000);
        QCOMPARE(h.boxes.shown.size(), 0);
    }

    void buttonSwitch()
    {
        Harness h;
        QVERIFY(QTest::qWaitForWindowExposed(h.show()));
        buttonCycles(h, displayManager());
    }

    void buttonSwitchFromAnotherPlace()
    {
        if (displayManager() == Manager::Tiling)
            QSKIP("a tiling manager places the window itself");
        Harness h;
        TForm1 *f = h.show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        f->move(123, 77);
        QTRY_COMPARE_WITH_TIMEOUT(serverFramePlace(f), QPoint(123, 77), 10000);
        buttonCycles(h, displayManager());
    }

    // Every size the manager gives the frame is taken back: the learner
    // dragging it once, again to the same size, to a smaller one, and a
    // live drag's burst of sizes 20 ms apart. Each time the server has the
    // designed client area again and the design stands at its places.
    void draggedSizesTakenBack()
    {
        if (displayManager() != Manager::Stacking)
            QSKIP("needs a stacking window manager");
        Harness h;
        TForm1 *f = h.show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        const QString id = QString::number(f->winId());
        const QList<QStringList> drags{
            {QStringLiteral("1200 700")},
            {QStringLiteral("1200 700")},
            {QStringLiteral("700 400")},
            {QStringLiteral("1000 600"), QStringLiteral("1100 650"), QStringLiteral("1200 700"),
             QStringLiteral("1300 750")},
        };
        for (const QStringList &sizes : drags) {
            // Sent by a process of its own while the window goes on handling
            // its events, as a manager sends the sizes of a drag.
            QStringList script;
            for (const QString &size : sizes)
                script << QStringLiteral("xdotool windowsize %1 %2").arg(id, size);
            QProcess drag;
            drag.start(QStringLiteral("sh"), {QStringLiteral("-c"), script.join(QStringLiteral("; sleep 0.02; "))});
            QVERIFY(drag.waitForStarted());
            QTRY_COMPARE_WITH_TIMEOUT(drag.state(), QProcess::NotRunning, 10000);
            QCOMPARE(drag.exitCode(), 0);
            const QString what = sizes.join(QStringLiteral(", "));
            QTRY_VERIFY2_WITH_TIMEOUT(serverGeometry(f).size() == QSize(961, 520), qPrintable(what), 10000);
            // Past the window's later look at the server's size, it stays.
            QTest::qWait(600);
            QVERIFY2(serverGeometry(f).size() == QSize(961, 520), qPrintable(what));
            QCOMPARE(f->size(), QSize(961, 520));
            QCOMPARE(f->Label1->pos(), QPoint(23, 157)); // the design, not moved
            QCOMPARE(f->RadioGroup1->pos(), QPoint(8, 16));
            QCOMPARE(f->Button6->pos(), QPoint(635, 468));
        }
    }

    // A tiling manager gives the window its own size and answers every
    // resize with that size again: the window asks once, then keeps what it
    // is given, with the design centred in it. No fight: few resizes, an
    // idle process.
    void tilingManagerImposesItsSize()
    {
        if (displayManager() != Manager::Tiling)
            QSKIP("needs a tiling window manager");
        Harness h;
        TForm1 *f = h.create();
        ResizeCounter counter;
        f->installEventFilter(&counter);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QTest::qWait(2000);
        const int firstTwoSeconds = counter.count;
        counter.count = 0;
        const double cpu = cpuSeconds();
        QTest::qWait(2000);
        const double busy = cpuSeconds() - cpu;
        qInfo("resizes: %d in the first 2 s after showing, %d in the next 2 s; CPU %.3f s in 2 s idle",
              firstTwoSeconds, counter.count, busy);
        QVERIFY2(firstTwoSeconds <= 4, qPrintable(QString::number(firstTwoSeconds)));
        QCOMPARE(counter.count, 0);
        QVERIFY2(busy < 0.2, qPrintable(QString::number(busy)));
        // The manager's size stands, as the server has it; the design (as
        // first shown) stands centred in it.
        QCOMPARE(serverGeometry(f).size(), f->size());
        QVERIFY(f->size() != QSize(961, 520));
        const QPoint shift = DesignShift(f->size(), QSize(961, 520));
        QVERIFY(!shift.isNull());
        QCOMPARE(f->Label1->pos(), QPoint(23, 157) + shift);
        QCOMPARE(f->RadioGroup1->pos(), QPoint(8, 16) + shift);
        QCOMPARE(f->Button1->pos(), QPoint(324, 468) + shift);
    }

    // The drills take keys from the real keyboard (through the X server).
    void drillsByKeyboard()
    {
        Harness h;
        TForm1 *f = h.show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QTRY_VERIFY_WITH_TIMEOUT(f->isActiveWindow(), 10000);
        h.choose(dmUpper, 0);
        h.click("Button1");
        for (int i = 1; i <= 4; ++i)
            f->itemLabel(i)->setCaption(QString(QChar('A' + i - 1)));
        h.random.next = {7};
        xkeys({"c"});
        QTRY_COMPARE_WITH_TIMEOUT(f->LetterHits, 1, 10000);
        QCOMPARE(f->Label3->text(), QStringLiteral("H"));
        h.click("Button2");

        h.random.next = {0, 1, 2, 3};
        h.choose(dmShortCode1, 0);
        h.click("Button1");
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->Edit1));
        xkeys({"F4"});
        QTRY_COMPARE_WITH_TIMEOUT(f->Label5->text(), QStringLiteral("S"), 10000);
        xkeys({"s", "space"});
        QTRY_COMPARE_WITH_TIMEOUT(f->CodeHits, 1, 10000);
        // And the same in the full-screen layout.
        h.click("Button6");
        checkFullScreen(f, displayManager());
        QTRY_VERIFY_WITH_TIMEOUT(f->isActiveWindow(), 10000);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->Edit1));
        xkeys({"F1"});
        QTRY_VERIFY_WITH_TIMEOUT(!f->Label5->text().isEmpty(), 10000);
        QCOMPARE(h.boxes.shown.size(), 0);
    }

    // The help menu opens at the pointer; its About item shows the box.
    void helpMenuAndAboutBox()
    {
        Harness h;
        TForm1 *f = h.show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        const QPoint pointer = f->Button5->mapToGlobal(QPoint(10, 10));
        QCursor::setPos(pointer);
        QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), pointer, 10000);
        // Clicked where the pointer stands, as a real click is.
        QTest::mouseClick(f->Button5, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTRY_VERIFY_WITH_TIMEOUT(f->PopupMenu1->isVisible(), 10000);
        QVERIFY(QTest::qWaitForWindowExposed(f->PopupMenu1));
        QCOMPARE(f->PopupMenu1->pos(), pointer);
        f->PopupMenu1->close();
        f->N2->trigger();
        QVERIFY(f->Form2);
        QVERIFY(QTest::qWaitForWindowExposed(f->Form2));
        if (displayManager() == Manager::Stacking) {
            const QPoint off = f->Form2->frameGeometry().center() - f->frameGeometry().center();
            QVERIFY2(off.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));
        }
        QCOMPARE(h.boxes.shown.size(), 0);
    }

    // The query follows a window manager that starts after the program and
    // one that dies under it, and the switch asks it each time: a window shown
    // under a manager that has since died takes the screen itself.
    void windowManagerComesAndGoes()
    {
        if (displayManager() != Manager::None)
            QSKIP("runs on a display without a window manager");
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            QFAIL("openbox is not installed (scripts/deps.sh test installs it)");
        QVERIFY(!platform::WindowManagerRunning());

        QProcess manager;
        manager.setProgram(openbox);
        manager.setStandardOutputFile(QProcess::nullDevice());
        manager.setStandardErrorFile(QProcess::nullDevice());
        manager.start();
        QVERIFY(manager.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(platform::WindowManagerRunning(), 10000);
        QTest::qWait(1000); // let openbox settle in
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
    // letter counts; Alt with a letter counts as no key. The keys come from the X server (xdotool), to whichever
    // window holds its focus; nothing here hands the window the focus.
    void focusWithoutAClick()
    {
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty())
            QFAIL("xdotool is not installed (scripts/deps.sh run installs it)");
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
        // Keys with Alt are the desktop's, not typing: as the X server sends
        // them they hit nothing; the plain b after them hits B.
        for (int i = 1; i <= 4; ++i)
            f->itemLabel(i)->setCaption(QString(QChar('A' + i - 1)));
        h.random.next = {25, 25, 25, 25};
        keys({"alt+a", "alt+shift+a", "ctrl+alt+a", "b"});
        QTRY_COMPARE(f->Label2->text(), QStringLiteral("Z"));
        QCOMPARE(h.labels(), QStringList({"A", "Z", "C", "D"}));
        QCOMPARE(f->LetterHits, 2);
    }
};

QTEST_MAIN(WmTest)
#include "test_wm.moc"
