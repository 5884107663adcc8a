#!/usr/bin/env bash
# Reads the real program through the accessibility bus, as a screen reader
# would: on a virtual X display with a private session bus, prints the tree
# idle, after a drill is started with the mouse (xdotool), after End, and in
# a common-character drill after F1 (the hint and the split picture), for a
# person to read: it asserts nothing (test_access checks the names).
#   scripts/atspi-check.sh [path/to/tazuro]     (default build/tazuro)
# Needs xvfb, dbus, at-spi2-core, python3-gi, gir1.2-atspi-2.0, xdotool
# (scripts/deps.sh atspi installs them).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../build/tazuro}")
[ -x "$program" ] || { echo "atspi-check.sh: no program at $program" >&2; exit 1; }

if [ -z "${ATSPI_CHECK_INNER:-}" ]; then
  "$here/deps.sh" atspi
  for tool in Xvfb dbus-run-session xdotool; do
    command -v "$tool" >/dev/null || { echo "atspi-check.sh: $tool is missing (scripts/deps.sh atspi installs it)" >&2; exit 1; }
  done
  export ATSPI_CHECK_INNER=1 TAZURO_X_SCREEN=1280x800x24
  exec "$here/../tests/with-wm.sh" none dbus-run-session -- "$0" "$program"
fi

launcher=
for l in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$l" ] && { launcher=$l; break; }
done
[ -n "$launcher" ] || { echo "at-spi-bus-launcher not found (at-spi2-core)" >&2; exit 1; }
"$launcher" --launch-immediately &
bus=$!
pids=("$bus")
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
sleep 1

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORM=xcb TAZURO_AUDIO_DRIVER=dummy
"$program" >/dev/null 2>&1 &
pids+=("$!")

# python3-gi belongs to the system Python.
python=${PYTHON:-/usr/bin/python3}
tree() { "$python" "$here/atspi-tree.py" --wait 15; }
click() {
  local at
  at=$("$python" "$here/atspi-tree.py" --where "$1")
  # shellcheck disable=SC2086
  xdotool mousemove $at click 1
  sleep 0.5
}

sleep 2
echo "=== idle"
tree
click "英文(大)"
click "1分钟"
click "开始"
sleep 1.5
echo "=== a capital-letter drill started, about a second in"
tree
click "结束"
echo "=== ended"
tree
click "五笔常用"
click "开始"
# Without a window manager nobody gives the window the keyboard: give it.
xdotool search --name "Tazuro 2018" windowfocus --sync 2>/dev/null || true
xdotool key F1
sleep 0.5
echo "=== a common-character drill, F1 pressed"
tree | grep -v "radio button"
