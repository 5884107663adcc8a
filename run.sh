#!/usr/bin/env bash
# Installs what is missing, builds Tazuro in build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tazuro -j"$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # A bare 1920x1080 X server without a window manager: the program sees that
  # nobody manages its window and gives it the screen itself in full screen.
  # The display is X11, so Qt must take its X11 platform.
  echo "No display found: starting Tazuro on a virtual X display (xvfb-run, no window manager)."
  export QT_QPA_PLATFORM=xcb
  exec xvfb-run -a -s "-screen 0 1920x1080x24" \
    sh -c 'echo "Virtual display: DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY (a screenshot: import -window root shot.png)"; exec "$0"' \
    build/tazuro
fi
exec build/tazuro
