#!/usr/bin/env bash
# Runs a command on a virtual 1920x1080 X display, under a window manager or
# none: with-wm.sh openbox|metacity|i3|none COMMAND...
# The command starts once the manager has taken the display (its check window
# names itself), and the display goes when the command ends.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --inside ]; then
  manager=${1:?usage: with-wm.sh openbox|metacity|i3|none COMMAND...}
  shift
  # Tells the window tests which kind of display they are on.
  export TAZURO_TEST_WM=$manager
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$here/with-wm.sh" --inside "$manager" "$@"
fi
shift
manager=$1
shift

case "$manager" in
  none) exec "$@" ;;
  openbox) command=(openbox) ;;
  metacity) command=(metacity --replace) ;;
  i3) command=(i3 -c "$here/i3.config") ;;
  *) echo "with-wm.sh: unknown window manager '$manager'" >&2; exit 2 ;;
esac
command -v "${command[0]}" >/dev/null || { echo "with-wm.sh: ${command[0]} is not installed" >&2; exit 1; }
"${command[@]}" >/dev/null 2>&1 &
wm_pid=$!
trap 'kill $wm_pid 2>/dev/null || true' EXIT

# The manager is up when the root's _NET_SUPPORTING_WM_CHECK names a window
# whose own property names it again.
check() {
  local id
  id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*' | head -n1) || return 1
  [ -n "$id" ] && xprop -id "$id" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "$id"
}
for _ in $(seq 1 300); do
  check && break
  kill -0 $wm_pid 2>/dev/null || { echo "with-wm.sh: $manager ended before it took the display" >&2; exit 1; }
  sleep 0.05
done
check || { echo "with-wm.sh: $manager did not take the display in 15 s" >&2; exit 1; }

status=0
"$@" || status=$?
exit $status
