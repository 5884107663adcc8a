# Helpers for driving the real program on a virtual X display (sourced by
# real-session.sh and scripts/fault-matrix.sh). Needs Xvfb, xdotool, xdpyinfo.

# Starts Xvfb on a free display and exports DISPLAY.
x_start() {
  local d
  for d in $(seq 91 140); do
    [ -e "/tmp/.X$d-lock" ] && continue
    Xvfb ":$d" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    X_PID=$!
    export DISPLAY=":$d"
    for _ in $(seq 50); do
      if xdpyinfo >/dev/null 2>&1; then
        # A window manager when asked for (X_WM=openbox), as on a desktop;
        # one that is missing stops the run (the session would test
        # something else).
        if [ -n "${X_WM:-}" ]; then
          command -v "$X_WM" >/dev/null 2>&1 ||
            { echo "x11.sh: the window manager $X_WM is missing (scripts/deps.sh soak installs openbox)" >&2; kill "$X_PID"; return 1; }
          "$X_WM" >/dev/null 2>&1 &
          WM_PID=$!
          sleep 1
        fi
        return 0
      fi
      kill -0 "$X_PID" 2>/dev/null || break
      sleep 0.2
    done
    kill "$X_PID" 2>/dev/null || true
  done
  echo "x11.sh: cannot start Xvfb" >&2
  return 1
}

x_stop() {
  [ -n "${WM_PID:-}" ] && kill "$WM_PID" 2>/dev/null
  [ -n "${X_PID:-}" ] && kill "$X_PID" 2>/dev/null
  wait "$X_PID" 2>/dev/null || true
}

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
