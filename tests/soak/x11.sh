# Helpers for driving the real program on a virtual X display (sourced by
# real-session.sh, scripts/fault-matrix.sh and packaging/windows/check-wine.sh).
# Needs Xvfb, xauth, xdotool, xdpyinfo.
. "$(dirname "${BASH_SOURCE[0]}")/../xdisplay.sh"

# Starts a private Xvfb, ready for clients, and exports DISPLAY; with X_WM set
# (X_WM=openbox), under that window manager once it has taken the display, as
# on a desktop. A manager that is missing stops the run (the session would
# test something else).
x_start() {
  if [ -n "${X_WM:-}" ] && ! command -v "$X_WM" >/dev/null 2>&1; then
    echo "x11.sh: the window manager $X_WM is missing (scripts/deps.sh soak installs openbox)" >&2
    return 1
  fi
  x_display_start 1280x800x24 || { x_display_stop; return 1; }
  if [ -n "${X_WM:-}" ]; then
    x_manager_start "$X_WM" || { x_display_stop; return 1; }
  fi
}

x_stop() { x_display_stop; }

# Visible top-level windows of a process, one "id<TAB>title" a line.
x_windows() {
  local id
  for id in $(xdotool search --all --onlyvisible --pid "$1" --name '' 2>/dev/null); do
    printf '%s\t%s\n' "$id" "$(xdotool getwindowname "$id" 2>/dev/null)"
  done
}

# Presses a key in a window.
x_key() { xdotool windowfocus --sync "$1" 2>/dev/null || true; xdotool key --clearmodifiers "$2"; }

# Clicks at a point of a window's client area.
x_click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# Runs the program at $1 and watches it: message boxes are recorded and
# answered with Return; when the main window is up, $2 (a function taking the
# window id, may be empty) is run, then the exit button is clicked. Sets
# RUN_BOXES (titles of the boxes seen, in order), RUN_MAIN (1 if the main
# window opened), RUN_EXIT (exit status, or "hang"), RUN_LOG (its output).
x_run() {
  local exe=$1 action=${2:-} pid line id title deadline acted=0
  RUN_BOXES=() RUN_MAIN=0 RUN_EXIT=hang RUN_LOG=$(mktemp)
  "$exe" >"$RUN_LOG" 2>&1 &
  pid=$!
  deadline=$(( $(date +%s) + ${X_TIMEOUT:-90} ))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" && RUN_EXIT=0 || RUN_EXIT=$?
      return 0
    fi
    local boxed=0 main=""
    while IFS=$'\t' read -r id title; do
      [ -z "$id" ] && continue
      case "$title" in
        "Tazuro 2018") main=$id ;;
        "失败"|"Tazuro"|"提示") RUN_BOXES+=("$title"); boxed=1; x_key "$id" Return; sleep 0.5 ;;
      esac
    done < <(x_windows "$pid")
    if [ "$boxed" = 0 ] && [ -n "$main" ] && [ "$acted" = 0 ]; then
      RUN_MAIN=1
      sleep 1
      [ -n "$action" ] && "$action" "$main"
      # The exit button 退出 (718, 468, 66 x 29 in the window layout).
      x_click "$main" 751 482
      acted=1
    fi
    sleep 0.3
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
