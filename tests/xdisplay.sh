# A private virtual X display, ready before the first client starts (sourced
# by with-wm.sh, with-im.sh and soak/x11.sh):
#
#   x_display_start [WxHxD]   starts Xvfb and exports DISPLAY and XAUTHORITY
#   x_manager_start NAME      starts a window manager (openbox, metacity, i3)
#                             and returns once it has taken the display
#   x_display_stop            ends both (the caller's exit trap calls it)
#
# Xvfb picks a free display number itself (-displayfd) and writes it only
# once it accepts connections, so no other test can take the same number
# between a look at the lock files and the server's start; the display has a
# cookie of its own, so a client of another test cannot talk to it by
# mistake; it does not reset when its last client leaves. The output of Xvfb
# and of the manager goes to stderr, each line marked with its name.
# Every function fails, naming what is missing, when a tool is not installed.

X_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
X_PID=""
X_WM_PID=""
X_DIR=""

# Becomes "$@" with its output on stderr, each line marked with $1's name
# (run it in the background: "$!" is then the command's own process). It runs
# in a session of its own: i3, when told to end, signals its whole process
# group, which would otherwise be the harness and its display.
x_marked() {
  local name
  name=$(basename "$1")
  exec setsid "$@" > >(exec sed -u "s/^/[$name] /" >&2) 2>&1
}

x_need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 ||
      { echo "xdisplay: $tool is missing (scripts/deps.sh test installs it)" >&2; return 1; }
  done
}

x_display_start() {
  local screen=${1:-1920x1080x24} number="" fd cookie
  x_need Xvfb xauth xdpyinfo mcookie setsid mkfifo || return 1
  X_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tazuro-x.XXXXXX")
  cookie=$(mcookie)
  # The server takes every cookie of its file, whatever display it names;
  # the clients look for their display's number, added once it is known.
  : >"$X_DIR/server"
  : >"$X_DIR/client"
  xauth -q -f "$X_DIR/server" add :0 MIT-MAGIC-COOKIE-1 "$cookie" || return 1
  mkfifo "$X_DIR/number" || return 1
  x_marked Xvfb -displayfd 3 -auth "$X_DIR/server" -nolisten tcp -noreset \
    -screen 0 "$screen" 3>"$X_DIR/number" &
  X_PID=$!
  # Opening the pipe waits for the server's end; it is closed without a
  # number when the server ends before it is ready.
  exec {fd}<"$X_DIR/number"
  read -r -t 60 -u "$fd" number || true
  exec {fd}<&-
  if ! [[ "$number" =~ ^[0-9]+$ ]]; then
    echo "xdisplay: Xvfb did not open a display (see its lines above)" >&2
    return 1
  fi
  export DISPLAY=:$number XAUTHORITY=$X_DIR/client
  xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie" || return 1
  if ! xdpyinfo >/dev/null; then
    echo "xdisplay: Xvfb announced $DISPLAY, but a client cannot connect to it" >&2
    return 1
  fi
}

# The manager has taken the display when the root's _NET_SUPPORTING_WM_CHECK
# names a window whose own property names it again.
x_manager_ready() {
  local id
  id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*' | head -n1) || return 1
  [ -n "$id" ] && xprop -id "$id" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "$id"
}

x_manager_start() {
  local manager=$1 command
  case "$manager" in
    openbox) command=(openbox) ;;
    metacity) command=(metacity --replace) ;;
    i3) command=(i3 -c "$X_HERE/i3.config") ;;
    *) echo "xdisplay: unknown window manager '$manager'" >&2; return 2 ;;
  esac
  x_need "${command[0]}" xprop || return 1
  x_marked "${command[@]}" &
  X_WM_PID=$!
  for _ in $(seq 1 600); do
    x_manager_ready && return 0
    kill -0 "$X_WM_PID" 2>/dev/null ||
      { echo "xdisplay: $manager ended before it took the display (see its lines above)" >&2; return 1; }
    sleep 0.05
  done
  echo "xdisplay: $manager did not take the display in 30 s" >&2
  return 1
}

# Ends a command started by x_marked and all it started in its session (an
# input method's engines, say), and waits until none of them runs, so that
# nothing writes to a folder about to go. (Under set -e too: a wait for a
# killed process returns its signal.)
x_end() {
  local pid=$1
  # (Before it has made its session, only the process itself.)
  kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  for _ in $(seq 200); do
    ps -o stat= -s "$pid" 2>/dev/null | grep -qv '^Z' || return 0
    sleep 0.05
  done
  echo "xdisplay: what $pid started did not end in 10 s: killed" >&2
  kill -KILL -- "-$pid" 2>/dev/null || true
}

x_display_stop() {
  [ -n "$X_WM_PID" ] && x_end "$X_WM_PID"
  X_WM_PID=""
  [ -n "$X_PID" ] && x_end "$X_PID"
  X_PID=""
  [ -n "$X_DIR" ] && rm -rf "$X_DIR"
  X_DIR=""
  return 0
}
