// The keyboard focus for a window that has just appeared.
#pragma once

class QWindow;

namespace platform {

// Gives a top-level window that is on screen the keyboard focus. A window
// manager hands it out as it sees fit; on an X display that has none running
// (none ever, or one that died and left its marks behind), the focus is set
// on the window directly, since nobody else would.
void TakeKeyboardFocus(QWindow *window);

} // namespace platform
