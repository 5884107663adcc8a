#include "window/Layouts.h"

#include "app/TForm1.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QWindowStateChangeEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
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

QPoint CentredFramePlace(const QRect &area, QSize client, const QMargins &frame)
{
    const int width = client.width() + frame.left() + frame.right();
    const int height = client.height() + frame.top() + frame.bottom();
    return {area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2};
}

QPoint DesignShift(QSize given, QSize designed)
{
    return {std::max(0, (given.width() - designed.width()) / 2),
            std::max(0, (given.height() - designed.height()) / 2)};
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
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    switch (command & 0xFFF0) {
    case SC_RESTORE:
        ApplyWindowLayout(s);
        break;
    case SC_MAXIMIZE:
        ApplyFullScreenLayout(s);
        break;
    default:
        break;
    }
}

// A window manager answers a state the program asks for with notices of the
// window's state, and on its way there it may report others: from maximized
// to full screen, openbox reports the window as normal in between. Until the
// asked state is reported the notices are not commands; a manager that never
// answers is given up on after a while.
void TForm1::awaitState(TAwaited state)
{
    m_awaited = state;
    if (state == TAwaited::Nothing) {
        if (m_awaitLimit)
            m_awaitLimit->stop();
        return;
    }
    if (!m_awaitLimit) {
        m_awaitLimit = new QTimer(this);
        m_awaitLimit->setSingleShot(true);
        m_awaitLimit->setInterval(3000);
        connect(m_awaitLimit, &QTimer::timeout, this, [this] {
            m_awaited = TAwaited::Nothing;
            if (windowHandle())
                windowStateReported(windowHandle()->windowStates());
        });
    }
    m_awaitLimit->start();
}

void TForm1::windowStateReported(Qt::WindowStates state)
{
    const bool full = state & (Qt::WindowMaximized | Qt::WindowFullScreen);
    const bool normal = !(state & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    switch (m_awaited) {
    case TAwaited::FullScreen:
        if (state & Qt::WindowFullScreen)
            awaitState(TAwaited::Nothing);
        return;
    case TAwaited::Normal:
        if (normal) {
            awaitState(TAwaited::Nothing);
            settleWindow();
        }
        return;
    case TAwaited::Nothing:
        break;
    }
    // Maximize or restore from the title bar or the window menu: the
    // platform has done its part; apply the matching layout.
    if (full && !m_fullScreenShown)
        QMetaObject::invokeMethod(this, [this] { Guard([this] { FormSystemCommand(SC_MAXIMIZE); }); },
                                  Qt::QueuedConnection);
    else if (normal && m_fullScreenShown)
        QMetaObject::invokeMethod(this, [this] { Guard([this] { FormSystemCommand(SC_RESTORE); }); },
                                  Qt::QueuedConnection);
}

// The designed client area back where the window stood before full screen.
// A window manager puts the window back itself when it leaves full screen
// (and from a maximize it turned into full screen, to where it stood before
// that); a move asked of Qt then would only land a frame's width off, as Qt's
// idea of the frame lags behind the manager's. Without one the program puts
// it back.
void TForm1::settleWindow()
{
    m_layoutBusy = true;
    setLayoutMinimum(this, DesignedClientSize);
    // A manager's restore brings the size too, maybe after its state report:
    // a resize asked now would go out from Qt's full-screen place, the
    // screen's corner. A size it does not bring back is asked for by
    // resizeEvent.
    const bool manager = platform::WindowManagerRunning();
    m_askedDesignedSize = !manager && size() != DesignedClientSize;
    m_sizeImposed = false;
    if (m_askedDesignedSize)
        resize(DesignedClientSize);
    if (m_windowPlace && !manager)
        move(*m_windowPlace);
    m_windowPlace.reset();
    m_layoutBusy = false;
    if (m_askedDesignedSize)
        checkSizeGranted();
}

// Every control (the radio groups too) moved by the same amount from its
// designed place.
void TForm1::shiftDesign(QPoint shift)
{
    const QPoint by = shift - m_designShift;
    if (by.isNull())
        return;
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!w->isWindow())
            w->move(w->pos() + by);
    m_designShift = shift;
}

void TForm1::ApplyWindowLayout(QScreen *screen)
{
    if (!screen) {
        // No screen to show a layout on: nothing changes.
        Button6->setText(m_fullScreenShown ? QStringLiteral("窗口") : QStringLiteral("全屏"));
        return;
    }
    QPointer<QWidget> focus = QApplication::focusWidget();
    m_layoutBusy = true;
    shiftDesign({});
    // With a manager the window is put back in place once it has left full
    // screen; a resize asked while it is still full screen would start from
    // the screen's corner.
    const bool awaitManager = platform::WindowManagerRunning() && windowHandle()
        && (windowHandle()->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    if (awaitManager)
        awaitState(TAwaited::Normal);
    showNormal();
    m_layoutBusy = false;
    m_fullScreenShown = false;
    if (!awaitManager)
        settleWindow();
    // Left full screen by the compositor's own command (mutter's
    // toggle-fullscreen, sway's fullscreen disable), the window is already
    // normal here, and mutter and sway configure it at the output's size:
    // configure(1920, 1080, [activated]). For a normal Wayland window that
    // size is a suggestion: the designed size is asked for.
    if (!awaitManager && !platform::CanPlaceWindows() && size() != DesignedClientSize) {
        m_layoutBusy = true;
        resize(DesignedClientSize);
        m_layoutBusy = false;
    }
    regainFocus(focus);
    applyPlacements(this, WindowLayout());
    Button6->setText(QStringLiteral("全屏"));
}

void TForm1::ApplyFullScreenLayout(QScreen *screen)
{
    if (!screen) {
        Button6->setText(m_fullScreenShown ? QStringLiteral("窗口") : QStringLiteral("全屏"));
        return;
    }
    QPointer<QWidget> focus = QApplication::focusWidget();
    m_layoutBusy = true;
    const QRect area = screen->geometry();
    if (!m_fullScreenShown)
        m_windowPlace = pos();
    m_fullScreenShown = true;
    shiftDesign({});
    setLayoutMinimum(this, QSize(0, 0));
    // A full-screen window has no frame and no title bar: the window manager
    // takes them away, and the window stays the same native window (no
    // re-creation, so focus and key routing stay as they were).
    const bool manager = platform::WindowManagerRunning();
    if (manager && windowHandle() && !(windowHandle()->windowStates() & Qt::WindowFullScreen))
        awaitState(TAwaited::FullScreen);
    showFullScreen();
    // Without a window manager the full-screen request only marks the window;
    // nobody enlarges it, so the window takes the screen itself. (With one,
    // the manager does it, and setting the geometry here would fight it.)
    // Asked now, not once: a manager may have started or stopped since. The
    // geometry goes through the native window: the widget's own
    // setGeometry() would drop its full-screen state.
    if (!manager && windowHandle())
        windowHandle()->setGeometry(area);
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
    // In the window layout the frame is fixed: a size the window manager
    // gives (a dragged frame) is taken back, once. A manager that insists
    // (a tiling one) keeps its size, and the design stands centred in it;
    // asking again would only start a fight. The program's own resizes are
    // not the manager's word.
    if (!event->spontaneous() || m_layoutBusy || m_fullScreenShown || m_awaited != TAwaited::Nothing
        || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    if (size() == DesignedClientSize) {
        m_askedDesignedSize = m_sizeImposed = false;
        shiftDesign({});
        return;
    }
    if (m_askedDesignedSize || m_sizeImposed) {
        m_askedDesignedSize = false;
        m_sizeImposed = true;
        shiftDesign(DesignShift(size(), DesignedClientSize));
        return;
    }
    m_askedDesignedSize = true;
    QTimer::singleShot(0, this, [this] {
        if (!m_fullScreenShown && m_awaited == TAwaited::Nothing && !m_sizeImposed
            && size() != DesignedClientSize) {
            resize(DesignedClientSize);
            checkSizeGranted();
        }
    });
}

// A manager may refuse the size without a word (i3 does): then Qt believes
// the size it asked for. Ask the server a little later; refused, the window
// takes the size it has (asking for exactly that starts no fight) and shows
// the design centred in it.
void TForm1::checkSizeGranted()
{
    QTimer::singleShot(300, this, [this] {
        if (m_fullScreenShown || m_awaited != TAwaited::Nothing || !m_askedDesignedSize)
            return;
        const std::optional<QSize> real = platform::ServerClientSize(windowHandle());
        if (!real || *real == DesignedClientSize || *real == size() && size() == DesignedClientSize)
            return;
        m_askedDesignedSize = false;
        m_sizeImposed = true;
        m_layoutBusy = true;
        resize(*real);
        m_layoutBusy = false;
        shiftDesign(DesignShift(*real, DesignedClientSize));
    });
}

