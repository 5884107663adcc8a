// The keyboard focus for a window that has just appeared.
#include "platform/Focus.h"

#include "platform/Platform.h"

#include <QGuiApplication>
#include <QWindow>

#if defined(TAZURO_X11)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#endif

namespace platform {

// Sets the focus over xcb or asks Qt to activate the window, choosing afresh on each call.
void TakeKeyboardFocus(QWindow *window)
{
    if (!window)
        return;
#if defined(TAZURO_X11)
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        x11 && QGuiApplication::platformName() == QLatin1String("xcb") && !WindowManagerRunning()) {
        xcb_connection_t *c = x11->connection();
        // The X server rejects this with an error unless the window is already viewable, so show
        // it first.
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
        // xcb only queues the request; unflushed, it could sit unsent.
        xcb_flush(c);
        return;
    }
#endif
    window->requestActivate();
}

} // namespace platform
