#include "window/Layouts.h"

#include "app/TForm1.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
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

bool TForm1::windowManagerRunning() const
{
    return m_services.windowManagerRunning ? m_services.windowManagerRunning() : platform::WindowManagerRunning();
}

// A system command goes to the window's own queue, and is handled once the
// handler that posted it has returned.
void TForm1::postCommand(int command)
{
    QMetaObject::invokeMethod(this, [this, command] { Guard([this, command] { FormSystemCommand(command); }); },
                              Qt::QueuedConnection);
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
        postCommand(SC_MAXIMIZE);
        Button6->setText(QStringLiteral("窗口"));
    } else if (Button6->text() == QStringLiteral("窗口")) {
        postCommand(SC_RESTORE);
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

// What the keeper of the frame asks for. `size`: the size the manager gave
// or the server has, for KeepGivenSize.
void TForm1::keep(const TFrameKeeper::TActions &actions, QSize size)
{
    using A = TFrameKeeper::TAction;
    for (A action : actions) {
        switch (action) {
        case A::PostFullScreenLayout:
            postCommand(SC_MAXIMIZE);
            break;
        case A::PostWindowLayout:
            postCommand(SC_RESTORE);
            break;
        case A::StartWait:
            if (!m_awaitLimit) {
                m_awaitLimit = new QTimer(this);
                m_awaitLimit->setSingleShot(true);
                m_awaitLimit->setInterval(3000);
                connect(m_awaitLimit, &QTimer::timeout, this, [this] {
                    Guard([this] {
                        keep(m_keeper.waitTimedOut(windowHandle() ? windowHandle()->windowStates()
                                                                  : Qt::WindowNoState));
                    });
                });
            }
            m_awaitLimit->start();
            break;
        case A::StopWait:
            if (m_awaitLimit)
                m_awaitLimit->stop();
            break;
        case A::Settle:
            settleWindow();
            break;
        case A::AskDesignedSize:
            askDesignedSize();
            break;
        case A::KeepGivenSize:
            if (this->size() != size) {
                m_layoutBusy = true;
                resize(size);
                m_layoutBusy = false;
            }
            shiftDesign(DesignShift(size, DesignedClientSize));
            break;
        case A::ShowDesign:
            shiftDesign({});
            break;
        }
    }
}

void TForm1::windowStateReported(Qt::WindowStates state)
{
    keep(m_keeper.stateReported(state));
}

// The designed client area back where the window stood before full screen.
// A window manager puts the window back itself when it leaves full screen
// (and from a maximize it turned into full screen, to where it stood before
// that); a move asked of Qt then would only land a frame's width off, as Qt's
// idea of the frame lags behind the manager's. Without one the program puts
// it back. A manager's restore brings the size too, maybe after its state
// report: a resize asked now would go out from Qt's full-screen place, the
// screen's corner; a size it does not bring back is taken back when it comes.
void TForm1::settleWindow()
{
    m_layoutBusy = true;
    setLayoutMinimum(this, DesignedClientSize);
    const bool manager = windowManagerRunning();
    if (!manager && size() != DesignedClientSize)
        resize(DesignedClientSize);
    if (m_windowPlace && !manager)
        move(*m_windowPlace);
    m_windowPlace.reset();
    m_layoutBusy = false;
}

// Asked once the events in hand are handled, so that a burst of sizes asks
// once; the server's size is read back a little later.
void TForm1::askDesignedSize()
{
    if (m_sizeAskPosted)
        return;
    m_sizeAskPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_sizeAskPosted = false;
        if (!m_keeper.windowAtRest() || m_keeper.size() != TFrameKeeper::TSize::Asked)
            return;
        // Qt believes the size it asked for last, though the manager may
        // have turned it down: then the server is asked directly.
        if (size() != DesignedClientSize)
            resize(DesignedClientSize);
        else
            platform::AskClientSize(windowHandle(), DesignedClientSize);
        m_askedWhileHeld = m_askedWhileHeld || platform::PointerButtonHeld(windowHandle());
        checkSizeGranted();
    });
}

// A manager may refuse the size without a word (i3 does): then Qt believes
// the size it asked for. The server says what the window has.
void TForm1::checkSizeGranted()
{
    if (!m_sizeCheck) {
        m_sizeCheck = new QTimer(this);
        m_sizeCheck->setSingleShot(true);
        m_sizeCheck->setInterval(300);
        connect(m_sizeCheck, &QTimer::timeout, this, [this] {
            if (const std::optional<QSize> real = platform::ServerClientSize(windowHandle()))
                Guard([this, real] { keep(m_keeper.sizeChecked(*real, takePointerHeld()), *real); });
        });
    }
    m_sizeCheck->start();
}

// Whether the learner holds the frame now or held it at the last ask; a
// new ask starts afresh.
bool TForm1::takePointerHeld()
{
    const bool held = m_askedWhileHeld || platform::PointerButtonHeld(windowHandle());
    m_askedWhileHeld = false;
    return held;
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
    const bool fullScreenShown = m_keeper.layout() == TFrameKeeper::TLayout::FullScreen;
    if (!screen) {
        // No screen to show a layout on: nothing changes.
        Button6->setText(fullScreenShown ? QStringLiteral("窗口") : QStringLiteral("全屏"));
        return;
    }
    QPointer<QWidget> focus = QApplication::focusWidget();
    m_layoutBusy = true;
    shiftDesign({});
    // With a manager the window is put back in place once it has left full
    // screen; a resize asked while it is still full screen would start from
    // the screen's corner.
    const bool awaitManager = windowManagerRunning() && windowHandle()
        && (windowHandle()->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    const TFrameKeeper::TActions actions = m_keeper.windowLayoutApplied(awaitManager);
    showNormal();
    m_layoutBusy = false;
    keep(actions);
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
    const bool fullScreenShown = m_keeper.layout() == TFrameKeeper::TLayout::FullScreen;
    if (!screen) {
        Button6->setText(fullScreenShown ? QStringLiteral("窗口") : QStringLiteral("全屏"));
        return;
    }
    QPointer<QWidget> focus = QApplication::focusWidget();
    m_layoutBusy = true;
    const QRect area = screen->geometry();
    if (!fullScreenShown)
        m_windowPlace = pos();
    shiftDesign({});
    setLayoutMinimum(this, QSize(0, 0));
    // A full-screen window has no frame and no title bar: the window manager
    // takes them away, and the window stays the same native window (no
    // re-creation, so focus and key routing stay as they were).
    const bool manager = windowManagerRunning();
    const TFrameKeeper::TActions actions = m_keeper.fullScreenLayoutApplied(
        manager && windowHandle() && !(windowHandle()->windowStates() & Qt::WindowFullScreen));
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
    keep(actions);
    regainFocus(focus);
    // The client area of a frameless full-screen window is the screen.
    const int W = area.width(), H = area.height();
    const TBottomRowHeights h{Label5->height(), Image1->height(), Button1->height(), Edit1->height(),
                              Button2->height(), Button6->height(), Button4->height(), Button5->height()};
    applyPlacements(this, FullScreenLayout(W, H, h));
    Button6->setText(QStringLiteral("窗口"));
}

// Sizes the platform gives the window (not the program's own resizes) go to
// the keeper of the frame.
void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!event->spontaneous() || m_layoutBusy)
        return;
    const bool held = m_keeper.size() == TFrameKeeper::TSize::Asked
        && (m_askedWhileHeld || platform::PointerButtonHeld(windowHandle()));
    keep(m_keeper.sizeGiven(size(), windowState(), held), size());
}
