#!/usr/bin/env bash
# Runs a command with a Chinese input method running and switched on, on a
# virtual X display with a private session bus and a private home:
#   with-im.sh fcitx COMMAND...   fcitx5, pinyin in the input-method group, its
#                                 state shared by every window (the command
#                                 switches it on with fcitx5-remote -o)
#   with-im.sh ibus COMMAND...    ibus-daemon with the libpinyin engine, through
#                                 Qt's own ibus plugin
# The command finds the framework in TAZURO_TEST_IM; QT_IM_MODULE is set.
# The display is private and ready before anything connects (xdisplay.sh);
# the output of Xvfb and of the input method's daemon is on stderr, marked.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${TAZURO_IM_INNER:-}" ]; then
  command -v dbus-run-session >/dev/null ||
    { echo "with-im.sh: dbus-run-session is missing (scripts/deps.sh test)" >&2; exit 1; }
  export TAZURO_IM_INNER=1
  exec dbus-run-session -- "$0" "$@"
fi

kind=$1
shift
for tool in xdotool dbus-send; do
  command -v "$tool" >/dev/null || { echo "with-im.sh: $tool is missing (scripts/deps.sh test)" >&2; exit 1; }
done
. "$here/xdisplay.sh"

home=$(mktemp -d)
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
export XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

im_pid=""
stop_im() { :; }
cleanup() {
  stop_im || true
  [ -n "$im_pid" ] && x_end "$im_pid"
  x_display_stop
  rm -rf "$home"
}
trap cleanup EXIT
x_display_start 1280x800x24 || exit 1

# Waits up to 20 s for a name on the session bus. (Asking fcitx5-remote
# earlier would start a second fcitx5 by bus activation.)
wait_for_bus_name() {
  for _ in $(seq 200); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
         org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'; then
      return 0
    fi
    kill -0 "$im_pid" 2>/dev/null || { echo "with-im.sh: the input method ended (see its lines above)" >&2; return 1; }
    sleep 0.1
  done
  echo "with-im.sh: $1 did not appear on the session bus" >&2
  return 1
}

case "$kind" in
fcitx)
  command -v fcitx5 >/dev/null || { echo "with-im.sh: fcitx5 is missing (scripts/deps.sh test)" >&2; exit 1; }
  mkdir -p "$XDG_CONFIG_HOME/fcitx5"
  # Pinyin in the input-method group, one input state for every window.
  cp "$here/fcitx5/profile" "$here/fcitx5/config" "$XDG_CONFIG_HOME/fcitx5/"
  x_marked fcitx5 --replace &
  im_pid=$!
  wait_for_bus_name org.fcitx.Fcitx5
  export QT_IM_MODULE=fcitx XMODIFIERS=@im=fcitx
  ;;
ibus)
  command -v ibus-daemon >/dev/null || { echo "with-im.sh: ibus is missing (scripts/deps.sh test)" >&2; exit 1; }
  # The engines read their settings through ibus' configuration service:
  # memconf keeps them in memory (libpinyin will not start without one).
  export GSETTINGS_BACKEND=memory
  x_marked ibus-daemon --replace --panel=disable --emoji-extension=disable \
    --config=/usr/libexec/ibus-memconf --cache=none &
  im_pid=$!
  stop_im() { ibus exit >/dev/null 2>&1; }
  for _ in $(seq 200); do
    ibus address >/dev/null 2>&1 && ibus list-engine >/dev/null 2>&1 && break
    kill -0 "$im_pid" 2>/dev/null || { echo "with-im.sh: ibus-daemon ended (see its lines above)" >&2; exit 1; }
    sleep 0.1
  done
  IBUS_ADDRESS=$(ibus address)
  export IBUS_ADDRESS
  # (ibus engine exits with 1 here even when it has set the engine.)
  ibus engine libpinyin || true
  [ "$(ibus engine 2>/dev/null)" = libpinyin ] || { echo "with-im.sh: the libpinyin engine did not start" >&2; exit 1; }
  export QT_IM_MODULE=ibus XMODIFIERS=@im=ibus
  ;;
*)
  echo "with-im.sh: unknown input method '$kind' (fcitx or ibus)" >&2
  exit 2
  ;;
esac

export TAZURO_TEST_IM=$kind
status=0
"$@" || status=$?
exit $status
