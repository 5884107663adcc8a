// Maximize and restore through a real window manager (openbox on a virtual
// X display): the title bar's maximize leads to the full-screen layout, and
// leaving full screen gives back the window layout.
#include "Harness.h"

#include "window/Layouts.h"

#include <QProcess>
#include <QScreen>
#include <QTimer>

namespace {
void wm(const QStringList &args)
{
    QCOMPARE(QProcess::execute(QStringLiteral("wmctrl"), args), 0);
}

void checkFullScreen(TForm1 *f)
{
    const QRect screen = f->screen()->geometry();
    QTRY_VERIFY_WITH_TIMEOUT(f->isFullScreen(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(f->geometry(), screen, 10000);
    const TFullScreenMetrics m = FullScreenMetrics(screen.width(), screen.height());
    QTRY_COMPARE_WITH_TIMEOUT(f->Label1->pos(), QPoint(m.g, m.t), 10000);
    QCOMPARE(f->Button6->text(), QStringLiteral("窗口"));
    QCOMPARE(f->Label3->pos(), QPoint(2 * m.u + 3 * m.g, m.t));
    QCOMPARE(f->Button1->pos(), QPoint(m.d + 324, screen.height() - (29 + 23)));
    QCOMPARE(f->Label7->x(), screen.width() - 169);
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
}
} // namespace

class WmTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("needs an X display with a window manager (tests/with-openbox.sh)");
    }

    void maximizeFromWindowManager()
    {
        Harness h;
        TForm1 *f = h.show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        h.choose(dmCommon, 0);
        h.click("Button1");
        const QStringList items = h.labels();
        wm({"-r", "Tazuro 2018", "-b", "add,maximized_vert,maximized_horz"});
        checkFullScreen(f);
        QCOMPARE(h.labels(), items); // the drill goes on
        QVERIFY(f->Timer1->isActive());
        wm({"-r", "Tazuro 2018", "-b", "remove,fullscreen"});
        checkWindow(f);
        QCOMPARE(h.boxes.shown.size(), 0);
    }

    void buttonThroughWindowManager()
    {
        Harness h;
        TForm1 *f = h.show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        h.click("Button6");
        checkFullScreen(f);
        h.click("Button6");
        checkWindow(f);
        // The learner cannot drag the frame to another size.
        f->resize(1200, 700);
        QTRY_COMPARE(f->size(), QSize(961, 520));
    }
};

QTEST_MAIN(WmTest)
#include "test_wm.moc"
