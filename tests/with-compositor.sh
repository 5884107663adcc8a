#!/usr/bin/env bash
# Runs a command as a native Wayland client of a headless compositor of its
# own, the ones learners' desktops run, each with one 1920x1080 output and a
# seat that takes synthetic input:
#   with-compositor.sh mutter COMMAND...  GNOME's mutter; keys through its
#                                         RemoteDesktop interface on the bus
#   with-compositor.sh kwin COMMAND...    KDE's KWin with the Breeze title bar;
#                                         keys and pointer through fake input
#   with-compositor.sh sway COMMAND...    sway; keys through wtype
# A private runtime folder and session bus, the compositor ready before the
# command starts and stopped after it; its log follows the command's output.
# The command finds the compositor's name in TAZURO_TEST_COMPOSITOR.
# TAZURO_TEST_SCALE=2 scales the output (sway): 3840x2160 pixels, 1920x1080
# logical ones.
# TAZURO_TEST_IM=fcitx runs fcitx5 (pinyin in its input-method group, its
# state shared by every window) as the compositor's input method: KWin starts
# it itself, as its configuration names it; on sway it is started in the
# session, where it takes sway's input-method protocol. The command then runs
# with QT_IM_MODULE=$TAZURO_TEST_QT_IM_MODULE (unset when that is empty: Qt's
# Wayland text input).
set -euo pipefail

if [ -z "${TAZURO_COMPOSITOR_INNER:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "with-compositor.sh: dbus-run-session is missing (scripts/deps.sh test)" >&2; exit 1; }
  export TAZURO_COMPOSITOR_INNER=1
  exec dbus-run-session -- "$0" "$@"
fi

here=$(cd "$(dirname "$0")" && pwd)
kind=${1:?usage: with-compositor.sh mutter|kwin|sway COMMAND...}
shift
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "with-compositor.sh: $tool is missing (scripts/deps.sh test)" >&2; exit 1; }
  done
}

runtime=$(mktemp -d "${TMPDIR:-/tmp}/tazuro-$kind.XXXXXX") # mode 0700
log=$runtime/compositor.log
im_log=$runtime/im.log
compositor=
im_pid=
cleanup() {
  if [ -n "$im_pid" ]; then
    kill "$im_pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$im_pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$im_pid" 2>/dev/null || true
  fi
  if [ -n "$compositor" ]; then
    kill "$compositor" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$compositor" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$compositor" 2>/dev/null || true
    wait "$compositor" 2>/dev/null || true
  fi
  if [ -s "$log" ]; then
    echo "---- $kind log ----" >&2
    cat "$log" >&2
  fi
  if [ -s "$im_log" ]; then
    echo "---- fcitx5 log ----" >&2
    cat "$im_log" >&2
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT

socket=wayland-tazuro-$$
# The compositor does not inherit the test's environment (a QT_QPA_PLATFORM
# meant for the client would send KWin's own Qt elsewhere).
base_env=(env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime/config"
          DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" LC_ALL=C.UTF-8)
mkdir -p "$runtime/config"

im=${TAZURO_TEST_IM:-}
case "$im" in
'') ;;
fcitx)
  [ "$kind" = mutter ] && { echo "with-compositor.sh: no input method on bare mutter (GNOME Shell runs it there)" >&2; exit 2; }
  need fcitx5 fcitx5-remote dbus-send
  [ -f /usr/share/fcitx5/inputmethod/pinyin.conf ] ||
    { echo "with-compositor.sh: fcitx5's pinyin is missing (fcitx5-chinese-addons, scripts/deps.sh test)" >&2; exit 1; }
  if [ "${TAZURO_TEST_QT_IM_MODULE:-}" = fcitx ] &&
     ! ls /usr/lib/*/qt6/plugins/platforminputcontexts/libfcitx5platforminputcontextplugin.so >/dev/null 2>&1; then
    echo "with-compositor.sh: fcitx5's Qt 6 plugin is missing (fcitx5-frontend-qt6, scripts/deps.sh test)" >&2
    exit 1
  fi
  mkdir -p "$runtime/config/fcitx5"
  # Pinyin in the input-method group, one input state for every window.
  cp "$here/fcitx5/profile" "$here/fcitx5/config" "$runtime/config/fcitx5/"
  ;;
*)
  echo "with-compositor.sh: unknown input method '$im' (fcitx)" >&2
  exit 2
  ;;
esac
fcitx_desktop=/usr/share/applications/org.fcitx.Fcitx5.desktop

case "$kind" in
mutter)
  need mutter
  # Key repeat off: a synthetic key's release can come half a second after
  # its press on a loaded machine, and the client would repeat the key.
  # Super+F toggles full screen (unbound by default).
  mkdir -p "$runtime/config/glib-2.0/settings"
  printf '%s\n' '[org/gnome/desktop/peripherals/keyboard]' 'repeat=false' \
    '[org/gnome/desktop/wm/keybindings]' "toggle-fullscreen=['<Super>f']" \
    > "$runtime/config/glib-2.0/settings/keyfile"
  # mutter names its socket itself: the first free wayland-N in the folder.
  socket=wayland-0
  "${base_env[@]}" GSETTINGS_BACKEND=keyfile \
    mutter --headless --wayland --no-x11 --virtual-monitor 1920x1080 >"$log" 2>&1 &
  compositor=$!
  ready() { grep -q "Using Wayland display name" "$log"; }
  ;;
kwin)
  need kwin_wayland
  # The installed binary carries a file capability this container may not
  # grant, and then will not start; a plain copy carries none.
  cp "$(command -v kwin_wayland)" "$runtime/kwin_wayland"
  if [ -n "$im" ]; then
    # KWin starts the input method its configuration names, as Plasma's
    # virtual-keyboard setting writes it, and restarts it should it end.
    [ -f "$fcitx_desktop" ] || { echo "with-compositor.sh: $fcitx_desktop is missing (fcitx5, scripts/deps.sh test)" >&2; exit 1; }
    printf '%s\n' '[Wayland]' "InputMethod=$fcitx_desktop" 'VirtualKeyboardEnabled=true' > "$runtime/config/kwinrc"
  fi
  # Fake input and screenshots are otherwise kept for KWin's own clients.
  "${base_env[@]}" KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
    "$runtime/kwin_wayland" --virtual --width 1920 --height 1080 --socket "$socket" \
    --no-lockscreen --no-kactivities >"$log" 2>&1 &
  compositor=$!
  ready() { [ -S "$runtime/$socket" ] && dbus-send --session --print-reply --dest=org.freedesktop.DBus \
      /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.kde.KWin 2>/dev/null | grep -q 'boolean true'; }
  ;;
sway)
  need sway wtype swaymsg grim setpriv
  # sway will not run as root: it runs as nobody, in a folder of its own
  # that the (root) client can still reach.
  scale=${TAZURO_TEST_SCALE:-1}
  cat > "$runtime/sway.conf" <<EOF
output HEADLESS-1 resolution $((1920 * scale))x$((1080 * scale)) scale $scale
xwayland disable
default_border normal
for_window [title=".*"] floating enable
EOF
  chmod 644 "$runtime/sway.conf"
  if [ "$(id -u)" -eq 0 ]; then
    chown -R 65534:65534 "$runtime"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  else
    as_user=()
  fi
  "${base_env[@]}" WAYLAND_DISPLAY= WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    "${as_user[@]}" sway -c "$runtime/sway.conf" >"$log" 2>&1 &
  compositor=$!
  socket=wayland-1
  ready() { [ -S "$runtime/$socket" ] && ls "$runtime"/sway-ipc.*.sock >/dev/null 2>&1; }
  ;;
*)
  echo "with-compositor.sh: unknown compositor '$kind'" >&2
  exit 2
  ;;
esac

for _ in $(seq 300); do
  ready 2>/dev/null && break
  kill -0 "$compositor" 2>/dev/null || break
  sleep 0.05
done
if ! ready 2>/dev/null; then
  echo "with-compositor.sh: $kind did not start in 15 s" >&2
  exit 1
fi
if [ "$kind" = sway ]; then
  SWAYSOCK=$(ls "$runtime"/sway-ipc.*.sock)
  export SWAYSOCK
fi

unset DISPLAY QT_IM_MODULE
if [ -n "$im" ]; then
  if [ "$kind" = sway ]; then
    # A client of sway's like any other, from the session's start.
    "${base_env[@]}" WAYLAND_DISPLAY="$socket" fcitx5 >"$im_log" 2>&1 &
    im_pid=$!
  else
    # KWin's child: ended here, as the session's end would end it.
    for _ in $(seq 200); do
      im_pid=$(pgrep -P "$compositor" -x fcitx5 || true)
      [ -n "$im_pid" ] && break
      sleep 0.05
    done
    [ -n "$im_pid" ] || { echo "with-compositor.sh: KWin did not start fcitx5 in 10 s" >&2; exit 1; }
  fi
  # Ready once it is on the bus and holds the compositor's input method: its
  # Wayland input context is there (frontend wayland on KWin, wayland_v2 on
  # sway).
  ready_im=
  for _ in $(seq 200); do
    kill -0 "$im_pid" 2>/dev/null || break
    # (Asking fcitx5 before it owns its name would start a second one by
    # bus activation.)
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
         org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q 'boolean true' &&
       dbus-send --session --print-reply --dest=org.fcitx.Fcitx5 /controller \
         org.fcitx.Fcitx.Controller1.DebugInfo 2>/dev/null | grep -q 'frontend:wayland'; then
      ready_im=1
      break
    fi
    sleep 0.1
  done
  if [ -z "$ready_im" ]; then
    echo "with-compositor.sh: fcitx5 did not take $kind's input method in 20 s" >&2
    exit 1
  fi
  [ -n "${TAZURO_TEST_QT_IM_MODULE:-}" ] && export QT_IM_MODULE=$TAZURO_TEST_QT_IM_MODULE
  export TAZURO_TEST_IM=$im
fi
export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland TAZURO_TEST_COMPOSITOR=$kind
status=0
"$@" || status=$?
exit $status
