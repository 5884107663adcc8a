#include "window/Layouts.h"

#include "app/TForm1.h"

#include <QApplication>
#include <QEvent>
#include <QWindowStateChangeEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <climits>
#include <cmath>

TFullScreenMetrics FullScreenMetrics(int W, int H)
{
    TFullScreenMetrics m;
    m.u = int(std::trunc(W / 4.75));
    m.s = int(std::nearbyint(m.u * 0.75));
    m.g = m.s / 5;
    m.t = (H - m.u) / 2;
    m.d = (W - 961) / 2;
    return m;
}

QList<TPlacement> FullScreenLayout(int W, int H, const TBottomRowHeights &h)
{
    const TFullScreenMetrics m = FullScreenMetrics(W, H);
    const int d = m.d;
    return {
        {QStringLiteral("Label1"), m.g, m.t, m.s},
        {QStringLiteral("Label2"), m.u + 2 * m.g, m.t, m.s},
        {QStringLiteral("Label3"), 2 * m.u + 3 * m.g, m.t, m.s},
        {QStringLiteral("Label4"), 3 * m.u + 4 * m.g, m.t, m.s},
        {QStringLiteral("Label5"), d + 19, H - (h.Label5 + 25), 0},
        {QStringLiteral("Image1"), d + 80, H - (h.Image1 + 22), 0},
        {QStringLiteral("Button1"), d + 324, H - (h.Button1 + 23), 0},
        {QStringLiteral("Edit1"), d + 411, H - (h.Edit1 + 14), 0},
        {QStringLiteral("Button2"), d + 551, H - (h.Button2 + 23), 0},
        {QStringLiteral("Button6"), d + 635, H - (h.Button6 + 23), 0},
        {QStringLiteral("Button4"), d + 718, H - (h.Button4 + 23), 0},
        {QStringLiteral("Button5"), d + 800, H - (h.Button5 + 23), 0},
        {QStringLiteral("Label7"), W - 169, INT_MIN, 0},
        {QStringLiteral("Label6"), W - 265, INT_MIN, 0},
    };
}

QList<TPlacement> WindowLayout()
{
    return {
        {QStringLiteral("Label1"), 23, 153, 150},  {QStringLiteral("Label2"), 258, 153, 150},
        {QStringLiteral("Label3"), 503, 153, 150}, {QStringLiteral("Label4"), 741, 153, 150},
        {QStringLiteral("Label5"), 19, 475, 0},    {QStringLiteral("Image1"), 80, 457, 0},
        {QStringLiteral("Button1"), 324, 471, 0},  {QStringLiteral("Edit1"), 411, 463, 0},
        {QStringLiteral("Button2"), 551, 468, 0},  {QStringLiteral("Button6"), 635, 468, 0},
        {QStringLiteral("Button4"), 718, 468, 0},  {QStringLiteral("Button5"), 800, 468, 0},
        {QStringLiteral("Label7"), 792, INT_MIN, 0}, {QStringLiteral("Label6"), 696, INT_MIN, 0},
    };
}

namespace {
// On Wayland the window keeps the minimum size it was created with. A new
// minimum goes to the compositor with a commit of the window's surface; made
// while a maximise the compositor has just configured is not yet drawn, that
// commit carries the old size in the maximised state, a protocol error that
// ends the program. (Full screen there is never smaller than the output.)
void setLayoutMinimum(QWidget *window, QSize size)
{
    if (platform::CanPlaceWindows())
        window->setMinimumSize(size);
}

void applyPlacements(TForm1 *form, const QList<TPlacement> &placements)
{
    for (const TPlacement &p : placements) {
        auto *w = form->findChild<QWidget *>(p.control, Qt::FindDirectChildrenOnly);
        if (!w)
            continue;
        w->move(p.left, p.top == INT_MIN ? w->y() : p.top);
        if (p.pointSize > 0) {
            if (auto *label = qobject_cast<TLabel *>(w)) {
                QFont f = label->font();
                // Points at 96 dots per inch: 150 points is the designed 200 pixels.
                f.setPixelSize(int(std::lround(p.pointSize * 96.0 / 72.0)));
                label->setFontSize(f);
            }
        }
    }
}
} // namespace

void TForm1::regainFocus(QWidget *focus)
{
    // Changing the frame shows the window anew: take the keyboard back to
    // the control that had it.
    activateWindow();
    if (focus && focus->window() == this && focus->isEnabled())
        focus->setFocus();
}

void TForm1::Button6Click()
{
    bringToFront();
    const bool paused = Button1->text() == QStringLiteral("继续");
    // While a drill is paused typing stays off until Continue.
    if (!paused) {
        if (RadioGroup1->ItemIndex() >= dmPinyin)
            Edit1->setFocus();
        else
            KeyPreview = true;
    }
    if (Button6->text() == QStringLiteral("全屏")) {
        QMetaObject::invokeMethod(this, [this] { Guard([this] { FormSystemCommand(SC_MAXIMIZE); }); },
                                  Qt::QueuedConnection);
        Button6->setText(QStringLiteral("窗口"));
    } else if (Button6->text() == QStringLiteral("窗口")) {
        QMetaObject::invokeMethod(this, [this] { Guard([this] { FormSystemCommand(SC_RESTORE); }); },
                                  Qt::QueuedConnection);
        Button6->setText(QStringLiteral("全屏"));
    }
}

void TForm1::FormSystemCommand(int command)
{
    if (m_closed)
        return; // a command posted just before the window closed
    switch (command & 0xFFF0) {
    case SC_RESTORE:
        ApplyWindowLayout();
        break;
    case SC_MAXIMIZE:
        ApplyFullScreenLayout();
        break;
    default:
        break;
    }
}

void TForm1::ApplyWindowLayout()
{
    QPointer<QWidget> focus = QApplication::focusWidget();
    m_layoutBusy = true;
    showNormal();
    setLayoutMinimum(this, DesignedClientSize);
    resize(DesignedClientSize);
    // Without a window manager nobody puts the window back where it was.
    if (m_windowPlace && !platform::WindowManagerRunning())
        move(*m_windowPlace);
    m_windowPlace.reset();
    m_layoutBusy = false;
    regainFocus(focus);
    applyPlacements(this, WindowLayout());
    Button6->setText(QStringLiteral("全屏"));
}

void TForm1::ApplyFullScreenLayout()
{
    QPointer<QWidget> focus = QApplication::focusWidget();
    m_layoutBusy = true;
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = s->geometry();
    const bool fromWindow = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    const QPoint place = pos();
    setLayoutMinimum(this, QSize(0, 0));
    // A full-screen window has no frame and no title bar: the window manager
    // takes them away, and the window stays the same native window (no
    // re-creation, so focus and key routing stay as they were).
    showFullScreen();
    // Without a window manager the full-screen request only marks the window;
    // nobody enlarges it, so the window takes the screen itself. (With one,
    // the manager does it, and setting the geometry here would fight it.)
    // Asked now, not once: a manager may have started or stopped since. Asked
    // after the request, so that with a manager the request goes out as soon
    // as ever. The geometry goes through the native window: the widget's own
    // setGeometry() would drop its full-screen state.
    if (!platform::WindowManagerRunning()) {
        if (fromWindow)
            m_windowPlace = place;
        if (windowHandle())
            windowHandle()->setGeometry(area);
    }
    m_layoutBusy = false;
    regainFocus(focus);
    // The client area of a frameless full-screen window is the screen.
    const int W = area.width(), H = area.height();
    const TBottomRowHeights h{Label5->height(), Image1->height(), Button1->height(), Edit1->height(),
                              Button2->height(), Button6->height(), Button4->height(), Button5->height()};
    applyPlacements(this, FullScreenLayout(W, H, h));
    Button6->setText(QStringLiteral("窗口"));
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // In the window layout the frame is fixed: a size dragged by the learner
    // is taken back. (Maximize and full screen have their own layout.)
    if (m_layoutBusy || size() == DesignedClientSize)
        return;
    QTimer::singleShot(0, this, [this] {
        if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
            && size() != DesignedClientSize && !m_layoutBusy)
            resize(DesignedClientSize);
    });
}

void TForm1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || m_layoutBusy)
        return;
    // Maximize or restore from the title bar or the window menu: the
    // platform has done its part; apply the matching layout.
    const auto old = static_cast<QWindowStateChangeEvent *>(event)->oldState();
    const auto now = windowState();
    if ((now & (Qt::WindowMaximized | Qt::WindowFullScreen)) && !(old & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        QMetaObject::invokeMethod(this, [this] { Guard([this] { FormSystemCommand(SC_MAXIMIZE); }); },
                                  Qt::QueuedConnection);
    else if (!(now & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
             && (old & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        QMetaObject::invokeMethod(this, [this] { Guard([this] { FormSystemCommand(SC_RESTORE); }); },
                                  Qt::QueuedConnection);
}
