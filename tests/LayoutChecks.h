// Checks of the two layouts on the real window.
#pragma once

#include "app/TForm1.h"
#include "window/Layouts.h"
#include "window/TForm2.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cmath>

#include <climits>

// Every control of a layout table stands where the table puts it, moved by
// `shift` (the design shown centred in a size a window manager imposed).
inline void checkPlacements(TForm1 *f, const QList<TPlacement> &table, QPoint shift = {})
{
    for (const TPlacement &p : table) {
        auto *w = f->findChild<QWidget *>(p.control, Qt::FindDirectChildrenOnly);
        QVERIFY2(w, qPrintable(p.control));
        QVERIFY2(w->x() == p.left + shift.x() && (p.top == INT_MIN || w->y() == p.top + shift.y()),
                 qPrintable(QStringLiteral("%1 at %2,%3, table %4,%5 moved by %6,%7")
                                .arg(p.control).arg(w->x()).arg(w->y()).arg(p.left).arg(p.top)
                                .arg(shift.x()).arg(shift.y())));
    }
}

// Heights of the bottom row's controls as they stand.
inline TBottomRowHeights bottomRow(TForm1 *f)
{
    return {f->Label5->height(), f->Image1->height(), f->Button1->height(), f->Edit1->height(),
            f->Button2->height(), f->Button6->height(), f->Button4->height(), f->Button5->height()};
}

inline bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

// The full-screen layout on the whole screen, once the window system
// granted it.
inline void checkFullScreen(TForm1 *f)
{
    const QRect screen = f->screen()->geometry();
    QTRY_VERIFY_WITH_TIMEOUT(f->isFullScreen(), 10000);
    // The compositor (or the platform) gives the window the whole output.
    QTRY_COMPARE_WITH_TIMEOUT(f->size(), screen.size(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(f->Button6->text(), QStringLiteral("窗口"), 10000);
    const TFullScreenMetrics m = FullScreenMetrics(screen.width(), screen.height());
    QTRY_COMPARE_WITH_TIMEOUT(f->Label1->pos(), QPoint(m.g, m.t), 10000);
    QCOMPARE(f->Label1->font().pixelSize(), int(std::lround(m.s * 96.0 / 72.0)));
    checkPlacements(f, FullScreenLayout(screen.width(), screen.height(), bottomRow(f)));
}

// The window layout at the designed size. `ownFrame`: the window draws its
// own frame (Wayland without server-side decorations).
inline void checkWindow(TForm1 *f, bool ownFrame = onWayland())
{
    QTRY_VERIFY_WITH_TIMEOUT(!f->isFullScreen() && !f->isMaximized(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(f->size(), QSize(961, 520), 10000);
    // On Wayland the window shrinks at once, but the compositor answers the
    // restore a moment later: its frame comes back then. (A full-screen
    // request made before that answer is undone by it.)
    if (ownFrame)
        QTRY_VERIFY_WITH_TIMEOUT(f->windowHandle()->frameMargins().top() > 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(f->Label1->pos(), QPoint(23, 153), 10000);
    QCOMPARE(f->Button6->text(), QStringLiteral("全屏"));
    QCOMPARE(f->Label1->font().pixelSize(), 200);
    checkPlacements(f, WindowLayout());
}

// The help menu open where 帮助 was clicked (`at` inside the button), with
// its six items; closed again.
inline void checkHelpMenuAt(TForm1 *f, QPoint at)
{
    QTRY_VERIFY_WITH_TIMEOUT(f->PopupMenu1->isVisible(), 10000);
    QVERIFY(QTest::qWaitForWindowExposed(f->PopupMenu1));
    // At the click, against the window's client area (within a pixel of
    // rounding on a scaled screen).
    const QPoint expected = f->Button5->pos() + at;
    const QPoint shown = f->PopupMenu1->pos() - f->geometry().topLeft();
    QVERIFY2((shown - expected).manhattanLength() <= 2,
             qPrintable(QStringLiteral("menu at %1,%2, click at %3,%4").arg(shown.x()).arg(shown.y())
                            .arg(expected.x()).arg(expected.y())));
    QCOMPARE(f->PopupMenu1->actions().size(), 6);
    f->PopupMenu1->close();
}

// The About box opened from the help menu's item: a window of its own (no
// parent) at its designed size, shown.
inline void checkAboutOpens(TForm1 *f)
{
    f->N2->trigger();
    TForm2 *box = f->Form2;
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QCOMPARE(box->size(), QSize(351, 330));
    QVERIFY(!box->parent());
}
