#!/usr/bin/env bash
# The real program on a virtual X display: start-up, full screen and back,
# the help menu opened and closed, the exit button; under the sanitizers of
# its build a leak or an error makes the exit status non-zero.
# Usage: tests/soak/real-session.sh PATH-TO-tazuro
# The display has a window manager (openbox, X_WM to change it), as a desktop
# has: the full-screen switch leaves the frame and the size to it.
set -euo pipefail
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/x11.sh"
X_WM=${X_WM-openbox} x_start
trap x_stop EXIT

size_of() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }
FULL="" BACK=""
session() {
  local w=$1
  x_click "$w" 668 482   # 全屏
  sleep 2
  FULL=$(size_of "$w")
  # Full screen on 1280 x 800: 窗口 at d + 635 = 794, 800 - (28 + 23) = 749.
  x_click "$w" 827 763
  sleep 2
  BACK=$(size_of "$w")
  x_click "$w" 833 482   # 帮助
  sleep 1
  xdotool key Escape
  sleep 1
}
x_run "$exe" session
echo "real program: boxes: ${RUN_BOXES[*]:-none}; main window: $RUN_MAIN; full screen: ${FULL:-?}; back: ${BACK:-?}; exit status: $RUN_EXIT"
grep -E "LeakSanitizer|AddressSanitizer|runtime error|SUMMARY" "$RUN_LOG" || true
[ "$RUN_MAIN" = 1 ] && [ "$RUN_EXIT" = 0 ] && [ ${#RUN_BOXES[@]} -eq 0 ] && [ "$FULL" = 1280x800 ] && [ "$BACK" = 961x520 ]
