// The arithmetic of the full-screen and window layouts.
#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>

// A control's new place: its left and top, and for the item labels the font
// size in points (0 = unchanged).
struct TPlacement {
    QString control;
    int left;
    int top; // INT_MIN = unchanged
    int pointSize;
};

struct TFullScreenMetrics {
    int u, s, g, t, d;
};

// u = W / 4.75 truncated, s = 0.75 u rounded half to even, g = s / 5,
// t = (H - u) / 2 and d = (W - 961) / 2 truncated toward zero.
TFullScreenMetrics FullScreenMetrics(int W, int H);

// Heights of the bottom row's controls at the moment of the switch.
struct TBottomRowHeights {
    int Label5, Image1, Button1, Edit1, Button2, Button6, Button4, Button5;
};

// The full-screen layout, in the order it is applied.
QList<TPlacement> FullScreenLayout(int W, int H, const TBottomRowHeights &h);

// The window layout (designed places; three tops differ from the start-up design).
QList<TPlacement> WindowLayout();

// Where a window's frame goes (its top-left corner) so that the frame, the
// client area plus the window manager's frame margins, stands centred in
// `area`.
QPoint CentredFramePlace(const QRect &area, QSize client, const QMargins &frame);

// How far the designed client area is shifted to stand centred in a client
// area of another size imposed by the window manager; never left of or above
// the corner, so that a smaller space shows the design's top-left part.
QPoint DesignShift(QSize given, QSize designed);

inline constexpr int SC_MAXIMIZE = 0xF030;
inline constexpr int SC_RESTORE = 0xF120;
