#!/usr/bin/env bash
# Runs a command on a private virtual 1920x1080 X display, under a window
# manager or none: with-wm.sh openbox|metacity|i3|none COMMAND...
# The command starts once the display accepts connections and the manager has
# taken it (its check window names itself); the display goes when the command
# ends. The output of Xvfb and of the manager is on stderr, marked.
# TAZURO_X_SCREEN sets another screen (WxHxD).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
manager=${1:?usage: with-wm.sh openbox|metacity|i3|none COMMAND...}
shift
case "$manager" in
  none|openbox|metacity|i3) ;;
  *) echo "with-wm.sh: unknown window manager '$manager'" >&2; exit 2 ;;
esac
# Tells the window tests which kind of display they are on.
export TAZURO_TEST_WM=$manager

. "$here/xdisplay.sh"
trap x_display_stop EXIT
x_display_start "${TAZURO_X_SCREEN:-1920x1080x24}" || exit 1
if [ "$manager" != none ]; then
  x_manager_start "$manager" || exit 1
fi

status=0
"$@" || status=$?
exit $status
