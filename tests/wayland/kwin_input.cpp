// Types keys and moves and clicks the pointer through KDE's KWin, as its own
// remote-input clients do (the fake-input protocol). Reads lines of words
// from stdin: key words as in KeyNames.h, "move:X,Y" (the pointer to a place
// on the output) and "click" (the left button); answers each line "ok" once
// KWin has read every request, or "error: ...".
#include "KeyNames.h"

#include "fake-input-client-protocol.h"

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
org_kde_kwin_fake_input *input = nullptr;

void announced(void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        input = static_cast<org_kde_kwin_fake_input *>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}
void removed(void *, wl_registry *, uint32_t) {}
const wl_registry_listener registryListener = {announced, removed};
} // namespace

int main()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kwin_input: no Wayland display\n");
        return 1;
    }
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!input) {
        std::fprintf(stderr, "kwin_input: the compositor offers no fake input (version 4)\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(input, "tazuro tests", "typing into the window under test");
    // KWin drops what a fake-input client sends first: a Shift tap goes
    // first, unseen.
    org_kde_kwin_fake_input_keyboard_key(input, KEY_LEFTSHIFT, WL_KEYBOARD_KEY_STATE_PRESSED);
    org_kde_kwin_fake_input_keyboard_key(input, KEY_LEFTSHIFT, WL_KEYBOARD_KEY_STATE_RELEASED);
    wl_display_roundtrip(display);
    pauseMs(300);
    serveLines([&](const std::string &word) -> std::string {
        int x = 0, y = 0;
        if (word == "click") {
            org_kde_kwin_fake_input_button(input, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
            wl_display_roundtrip(display);
            pauseMs(30);
            org_kde_kwin_fake_input_button(input, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (std::sscanf(word.c_str(), "move:%d,%d", &x, &y) == 2) {
            org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_int(x), wl_fixed_from_int(y));
        } else if (const auto s = keyStep(word.c_str())) {
            if (s->press)
                org_kde_kwin_fake_input_keyboard_key(input, s->key.code, WL_KEYBOARD_KEY_STATE_PRESSED);
            if (s->press && s->release) {
                wl_display_roundtrip(display);
                pauseMs(20);
            }
            if (s->release)
                org_kde_kwin_fake_input_keyboard_key(input, s->key.code, WL_KEYBOARD_KEY_STATE_RELEASED);
        } else {
            return "unknown word " + word;
        }
        return wl_display_roundtrip(display) < 0 ? "the connection to KWin broke" : std::string();
    });
    org_kde_kwin_fake_input_destroy(input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
