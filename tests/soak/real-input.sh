#!/usr/bin/env bash
# The real program under a window manager on a virtual X display, driven by
# seeded random real input (tests/soak/real-input.py), its promises checked
# from outside after every event.
# Usage: tests/soak/real-input.sh openbox|metacity PROGRAM EVENTS SEED
# A tool that is missing fails the run, naming it (scripts/deps.sh test
# installs them all).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
python=${PYTHON:-/usr/bin/python3}

if [ "${1:-}" != --inside ]; then
  [ $# -eq 4 ] || { echo "usage: real-input.sh openbox|metacity PROGRAM EVENTS SEED" >&2; exit 2; }
  manager=$1
  shift
  for tool in Xvfb xdotool wmctrl xwininfo xdpyinfo xprop dbus-run-session "$manager"; do
    command -v "$tool" >/dev/null || { echo "real-input.sh: $tool is missing (scripts/deps.sh test)" >&2; exit 1; }
  done
  "$python" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' 2>/dev/null ||
    { echo "real-input.sh: python3-gi with gir1.2-atspi-2.0 is missing (scripts/deps.sh test)" >&2; exit 1; }
  program=$(realpath "$1")
  shift
  # (The session bus may say it cannot raise its file limit: not the program's.)
  exec "$here/../with-wm.sh" "$manager" dbus-run-session -- "$0" --inside "$program" "$@"
fi
shift
# Qt would print a warning without a runtime folder of its own.
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR

launcher=
for l in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$l" ] && { launcher=$l; break; }
done
[ -n "$launcher" ] || { echo "real-input.sh: at-spi-bus-launcher is missing (at-spi2-core)" >&2; exit 1; }
"$launcher" --launch-immediately >/dev/null 2>&1 &
bus=$!
trap 'kill $bus 2>/dev/null || true; rm -rf "$XDG_RUNTIME_DIR"' EXIT
for _ in $(seq 1 100); do
  dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
  sleep 0.05
done
"$python" "$here/real-input.py" "$@"
