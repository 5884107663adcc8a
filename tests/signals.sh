#!/usr/bin/env bash
# The real program on a bare X display (no window manager):
#  - SIGTERM, SIGINT and SIGHUP each end it within 2 s (or the seconds given
#    as the second argument: a sanitizer build checks for leaks on the way
#    out, which takes a while on a busy machine), with exit status 0,
#    during a drill whose music plays on the silent dummy output, and SIGTERM does
#    so with a message box open;
#  - without a sound card its stderr holds one line, saying that it runs
#    without sound and why, and nothing else.
# Usage: tests/with-wm.sh none tests/signals.sh PATH-TO-tazuro [SECONDS]
# (needs xdotool: without it the check fails, saying so)
set -uo pipefail
command -v xdotool >/dev/null || { echo "signals.sh: xdotool is missing (scripts/deps.sh test installs it)" >&2; exit 1; }
exe=$1
bound=${2:-2}
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
work=$(mktemp -d)
chmod 700 "$work"
export XDG_RUNTIME_DIR=$work
failures=0
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The program runs (an ended child stays a zombie until it is waited for).
running() {
  local state
  state=$(cut -d' ' -f3 /proc/"$pid"/stat 2>/dev/null)
  [ -n "$state" ] && [ "$state" != Z ]
}

# Waits up to $2 seconds (default 30) for the command in $1 to succeed.
wait_for() {
  local deadline=$(( $(date +%s%N) + ${2:-30} * 1000000000 ))
  until eval "$1" >/dev/null 2>&1; do
    [ "$(date +%s%N)" -ge "$deadline" ] && return 1
    running || return 1
    sleep 0.05
  done
}

window_of() { xdotool search --pid "$pid" --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
# The program's audio thread runs: the sound has started.
sound_started() { grep -qs '^TazuroAudio' /proc/"$pid"/task/*/comm; }
# The drill's music is open.
drill_music_open() { ls -l /proc/"$pid"/fd 2>/dev/null | grep -q 'Test0\.mp3$'; }

start() {
  # As from a terminal: a shell starts its background jobs ignoring SIGINT.
  env --default-signal=INT,HUP,TERM "$exe" >"$work/out" 2>"$work/err" &
  pid=$!
  wait_for '[ -n "$(window_of "Tazuro 2018")" ]' || { fail "$1: no main window"; return 1; }
  MAIN=$(window_of "Tazuro 2018")
}

# Sends signal $1 and checks that the program has ended within the bound, cleanly.
ends_on() {
  local sig=$1 what=$2 status sent
  sent=$(date +%s%N)
  kill -s "$sig" "$pid"
  if ! wait_for '! running' "$bound" && running; then
    fail "$what: still running $bound s after SIG$sig"
    kill -9 "$pid" 2>/dev/null
  fi
  local took=$(( ($(date +%s%N) - sent) / 1000000 ))
  wait "$pid"
  status=$?
  pid=""
  [ "$status" = 0 ] || fail "$what: exit status $status after SIG$sig"
  echo "$what: SIG$sig, ended after about $took ms, exit status $status"
}

click() { xdotool mousemove --window "$MAIN" "$1" "$2" click 1; }

# Without a sound card: no ALSA device, no sound server.
(
  unset TAZURO_AUDIO_DRIVER
  export ALSA_CONFIG_PATH=/dev/null PULSE_SERVER=unix:$work/no-pulse PIPEWIRE_REMOTE=$work/no-pipewire
  start "no sound card" || exit
  wait_for sound_started || fail "no sound card: the sound never started"
  ends_on TERM "no sound card"
  lines=$(wc -l <"$work/err")
  if [ "$lines" != 1 ] || ! grep -q '^Tazuro 在无声状态下运行：' "$work/err"; then
    fail "no sound card: stderr should be one line saying so, was:"
    cat "$work/err"
  else
    echo "no sound card: stderr: $(cat "$work/err")"
  fi
  exit "$failures"
) || failures=$((failures + 1))

export TAZURO_AUDIO_DRIVER=dummy
for sig in TERM INT HUP; do
  start "drill" || continue
  wait_for sound_started || fail "SIG$sig: the opening music never started"
  # 英文(大), 1分钟, 开始: the top-left items of the two groups, then Button1.
  click 36 47
  click 298 47
  click 358 482
  wait_for drill_music_open 10 || fail "SIG$sig: the drill did not start (Test0.mp3 not open)"
  ends_on "$sig" "during a drill"
done

# 开始 with nothing chosen: the box "请选择打字类型" opens.
if start "message box"; then
  click 358 482
  wait_for '[ -n "$(window_of "提示")" ]' 10 || fail "the message box did not open"
  ends_on TERM "message box open"
fi

[ "$failures" = 0 ] && echo "all ended as they should"
exit "$failures"
