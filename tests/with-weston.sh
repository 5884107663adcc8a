#!/usr/bin/env bash
# Runs a command as a native Wayland client of a headless weston of its own
# (one 1920x1080 output): a private runtime directory and socket, so that
# several runs can go at once, and no X display to fall back on.
set -euo pipefail
command -v weston >/dev/null || { echo "with-weston.sh: weston is missing (scripts/deps.sh test installs it)" >&2; exit 1; }
runtime=$(mktemp -d "${TMPDIR:-/tmp}/tazuro-weston.XXXXXX") # mode 0700
socket=wayland-tazuro-$$
weston=
cleanup() {
  [ -n "$weston" ] && kill "$weston" 2>/dev/null && wait "$weston" 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
  --no-config --width=1920 --height=1080 --log="$runtime/weston.log" &
weston=$!
# Ready once the shell is loaded (it launches its helper client then): a
# client that connects earlier may find no xdg-shell yet.
for _ in $(seq 200); do
  grep -q "launching '.*weston-desktop-shell'" "$runtime/weston.log" 2>/dev/null && break
  kill -0 "$weston" 2>/dev/null || break
  sleep 0.05
done
if ! grep -q "launching '.*weston-desktop-shell'" "$runtime/weston.log" 2>/dev/null; then
  echo "with-weston.sh: weston did not start" >&2
  cat "$runtime/weston.log" >&2 || true
  exit 1
fi
unset DISPLAY
# A headless weston has no seat (no keyboard, no pointer), and Qt 6.4's
# Wayland text-input context reaches for the seat's text input whenever an
# edit box draws its cursor, and crashes without one. Every real session has
# a seat; here Qt's compose input context stands in.
export QT_IM_MODULE=compose
export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
status=0
"$@" || status=$?
exit $status
