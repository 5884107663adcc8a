// Whether a window manager looks after the program's windows, and the frame it
// puts around them.
#include "platform/Platform.h"

#include <QGuiApplication>
#include <QWindow>

#include <cmath>

#include <optional>

#if defined(TAZURO_X11)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>
#endif

namespace platform {

#if defined(TAZURO_X11)
namespace {

template <typename T>
struct Freed {
    T *p = nullptr;
    ~Freed() { std::free(p); }
    T *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// An atom, once it exists, stands for as long as the server runs (and the
// server runs at least as long as the connection): each is asked for once per
// connection. Asked for on the GUI thread only; `name` is a literal.
struct KnownAtom {
    xcb_connection_t *connection;
    const char *name;
    xcb_atom_t atom;
};

xcb_atom_t internAtom(xcb_connection_t *c, const char *name, bool onlyIfExists)
{
    static std::vector<KnownAtom> known;
    for (const KnownAtom &k : known)
        if (k.connection == c && std::strcmp(k.name, name) == 0)
            return k.atom;
    Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        c, xcb_intern_atom(c, onlyIfExists ? 1 : 0, std::uint16_t(std::strlen(name)), name), nullptr)};
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // One that does not exist yet may be made at any time.
    if (atom != XCB_ATOM_NONE)
        known.push_back({c, name, atom});
    return atom;
}

xcb_atom_t existingAtom(xcb_connection_t *c, const char *name)
{
    // only_if_exists: an atom nobody has made yet means nobody has set it.
    return internAtom(c, name, true);
}

// The window named by a window's check property, or XCB_WINDOW_NONE when the
// property is missing or the window itself is gone.
xcb_window_t checkWindowOf(xcb_connection_t *c, xcb_window_t window, xcb_atom_t check)
{
    xcb_generic_error_t *error = nullptr;
    Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, check, XCB_ATOM_WINDOW, 0, 1), &error)};
    std::free(error);
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32
        || xcb_get_property_value_length(reply.p) < int(sizeof(xcb_window_t)))
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.p));
}

xcb_window_t rootWindow(xcb_connection_t *c)
{
    // The screen named in DISPLAY, as the connection was opened with; the
    // first screen when that cannot be told.
    int screen = 0, display = 0;
    char *host = nullptr;
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        screen = 0;
    std::free(host);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    xcb_window_t first = it.rem > 0 ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
    for (; it.rem > 0; --screen, xcb_screen_next(&it))
        if (screen == 0)
            return it.data->root;
    return first;
}

bool x11WindowManagerRunning(xcb_connection_t *c)
{
    if (!c || xcb_connection_has_error(c))
        return false;
    const xcb_atom_t check = existingAtom(c, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE)
        return false;
    const xcb_window_t root = rootWindow(c);
    if (root == XCB_WINDOW_NONE)
        return false;
    // A running manager keeps a window of its own whose check property names
    // that window again; a manager that died leaves the root's property
    // pointing at a window that no longer exists.
    const xcb_window_t child = checkWindowOf(c, root, check);
    return child != XCB_WINDOW_NONE && checkWindowOf(c, child, check) == child;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    return internAtom(c, name, false);
}

bool supported(xcb_connection_t *c, xcb_window_t root, xcb_atom_t what)
{
    const xcb_atom_t list = existingAtom(c, "_NET_SUPPORTED");
    if (list == XCB_ATOM_NONE)
        return false;
    Freed<xcb_get_property_reply_t> reply{
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, list, XCB_ATOM_ATOM, 0, 4096), nullptr)};
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.p));
    const int n = xcb_get_property_value_length(reply.p) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + n, what) != atoms + n;
}

// _NET_FRAME_EXTENTS of a window: left, right, top, bottom.
std::optional<QMargins> frameExtents(xcb_connection_t *c, xcb_window_t window, xcb_atom_t extents)
{
    Freed<xcb_get_property_reply_t> reply{
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr)};
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.p) < 4 * 4)
        return std::nullopt;
    const auto *v = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.p));
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

QMargins x11ExpectedFrameMargins(xcb_connection_t *c, xcb_window_t window)
{
    if (!x11WindowManagerRunning(c))
        return {};
    const xcb_window_t root = rootWindow(c);
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    if (const auto known = frameExtents(c, window, extents))
        return *known;
    if (!supported(c, root, request))
        return {};
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = request;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
    // The manager sets the property at once; one that is busy gets a
    // little time, then the window goes up without the estimate.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    do {
        if (const auto known = frameExtents(c, window, extents))
            return *known;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < until);
    return {};
}

} // namespace
#endif

std::optional<QSize> ServerClientSize(QWindow *window)
{
#if defined(TAZURO_X11)
    if (window && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            xcb_connection_t *c = x11->connection();
            Freed<xcb_get_geometry_reply_t> reply{
                xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(window->winId())), nullptr)};
            if (reply)
                return QSize(reply->width, reply->height);
        }
    }
#endif
    (void)window;
    return std::nullopt;
}

void AskClientSize(QWindow *window, QSize size)
{
#if defined(TAZURO_X11)
    if (window && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            xcb_connection_t *c = x11->connection();
            const qreal scale = window->devicePixelRatio();
            const uint32_t values[] = {uint32_t(std::lround(size.width() * scale)),
                                       uint32_t(std::lround(size.height() * scale))};
            xcb_configure_window(c, xcb_window_t(window->winId()),
                                 XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
            xcb_flush(c);
            return;
        }
    }
#endif
    if (window)
        window->resize(size);
}

bool PointerButtonHeld(QWindow *window)
{
#if defined(TAZURO_X11)
    if (window && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            xcb_connection_t *c = x11->connection();
            Freed<xcb_query_pointer_reply_t> reply{
                xcb_query_pointer_reply(c, xcb_query_pointer(c, xcb_window_t(window->winId())), nullptr)};
            if (reply)
                return reply->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3);
        }
    }
#endif
    (void)window;
    return false;
}

QMargins ExpectedFrameMargins(QWindow *window)
{
#if defined(TAZURO_X11)
    if (window && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            return x11ExpectedFrameMargins(x11->connection(), xcb_window_t(window->winId()));
    }
#endif
    return window ? window->frameMargins() : QMargins();
}

bool CanPlaceWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool WindowManagerRunning()
{
#if defined(TAZURO_X11)
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            return x11WindowManagerRunning(x11->connection());
    }
#endif
    // Qt's offscreen platform has nobody looking after windows: like a bare X
    // server, it gives the window the screen but never puts it back.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return false;
    // Elsewhere the platform itself gives a full-screen window the screen.
    return true;
}

} // namespace platform
