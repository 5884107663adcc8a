#!/bin/bash
# Start-up time and idle memory of the program against the floor (a bare Qt
# window of the same size with four 200-px CJK labels, bench/floor.cpp), under
# Xvfb, interleaved in one run.
#
#   bench/startup.sh [runs]          (default 12 runs of each)
#
# Each run starts the program, takes the time from just before its start to
# the first painted frame of its window, lets it stand idle for 2 s, reads its
# resident memory from /proc, and ends it. The programs alternate, and which
# goes first alternates from run to run. One run of each is made first and
# not counted (font and disk caches).
#
# The frame is caught with bench/firstframe (the X DAMAGE extension reports
# the first drawing into the window); without it, xdotool is polled in a
# bounded loop for the window to become visible (which is the map, slightly
# before the paint, and no finer than one xdotool start, tens of ms on a busy
# machine).
#
# Environment:
#   TAZURO      the program (default build/tazuro; its data, sounds and
#               documents must lie beside it). It is copied with them to a
#               temporary folder first, so a rebuild meanwhile does not matter.
#   BENCH_BUILD the benchmark build folder (default build-bench)
#   NICE        niceness of the whole run, Xvfb included (default -15: the
#               machine is shared and busy; both programs get the same)
#   IDLE        seconds idle before the memory is read (default 2)
#   EXTRA=1     also runs the floor with SDL2_mixer (and so every library it
#               links) preloaded, "floor+sdl": what linking the sound library
#               alone adds to the floor's start-up
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${1:-12}
build=${BENCH_BUILD:-$root/build-bench}
tazuro=${TAZURO:-$root/build/tazuro}
idle=${IDLE:-2}
nice=${NICE:--15}
floor=$build/bench/floor
firstframe=$build/bench/firstframe

if [ -z "${STARTUP_UNDER_XVFB:-}" ]; then
  "$root/scripts/deps.sh" bench
  export STARTUP_UNDER_XVFB=1
  # A private display of its own, ready before the first start is timed.
  exec nice -n "$nice" env TAZURO_X_SCREEN=1280x1024x24 "$root/tests/with-wm.sh" none "$0" "$@"
fi

[ -x "$tazuro" ] || { echo "no program at $tazuro (set TAZURO)" >&2; exit 2; }
[ -x "$floor" ] || { echo "no floor at $floor: run bench/build.sh" >&2; exit 2; }

work=$(mktemp -d /tmp/tazuro-startup.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app" "$work/runtime"
chmod 700 "$work/runtime"
src=$(dirname "$(readlink -f "$tazuro")")
cp "$tazuro" "$work/app/tazuro"
for f in "$src"/*.dat "$src"/*.mp3 "$src"/*.wav "$src"/*.jpg "$src"/*.doc; do
  [ -e "$f" ] && cp "$f" "$work/app/"
done
echo "program: $tazuro ($(stat -c '%y' "$tazuro" | cut -d. -f1)), run from a copy in $work/app"
echo "floor:   $floor"

export SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=$work/runtime LC_ALL=C.UTF-8
unset QT_QPA_PLATFORM

# One start: prints "paint_ms map_ms rss_kb pss_kb idle_cpu_pct main_cpu_ms all_cpu_ms".
measure() { # title program [args]
  local title=$1
  shift
  if [ -x "$firstframe" ]; then
    local line
    line=$("$firstframe" "$title" "$idle" "$@") || { echo "failed: $*" >&2; return 1; }
    # start_us=.. map_ms=.. paint_ms=.. rss_kb=.. pss_kb=.. idle_cpu_pct=.. main_cpu_ms=.. all_cpu_ms=..
    echo "$line" | sed 's/[a-z_]*=//g' | awk '{print $3, $2, $4, $5, $6, $7, $8}'
  else
    local t0 t1 pid rss
    t0=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 &
    pid=$!
    t1=
    for _ in $(seq 1 2000); do
      if xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; then t1=$EPOCHREALTIME; break; fi
    done
    # A window that never showed is a failed run, not a time.
    [ -n "$t1" ] || { kill -KILL "$pid" 2>/dev/null || true; echo "failed: no window \"$title\" from $*" >&2; return 1; }
    sleep "$idle"
    rss=$(awk '/^VmRSS:/{print $2}' "/proc/$pid/status")
    kill "$pid" 2>/dev/null || true
    for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true # SDL catches SIGTERM
    wait "$pid" 2>/dev/null || true
    awk -v a="$t0" -v b="$t1" -v r="$rss" 'BEGIN{printf "%.1f %.1f %d -1 -1 -1 -1\n", (b-a)*1000, (b-a)*1000, r}'
  fi
}

results=$work/results
: >"$results"
measure "Tazuro 2018" "$work/app/tazuro" >/dev/null
measure "Floor" "$floor" >/dev/null
programs="tazuro floor"
[ "${EXTRA:-0}" = 1 ] && programs="tazuro floor floor+sdl"
printf "%4s %-7s %9s %9s %9s %9s %9s %9s %9s\n" run program paint_ms map_ms rss_kb pss_kb idle_cpu% main_cpu all_cpu
for i in $(seq 1 "$runs"); do
  if [ $((i % 2)) -eq 1 ]; then order=$programs; else order=$(echo "$programs" | tr ' ' '\n' | tac | tr '\n' ' '); fi
  for p in $order; do
    case $p in
      tazuro) r=$(measure "Tazuro 2018" "$work/app/tazuro") ;;
      floor) r=$(measure "Floor" "$floor") ;;
      floor+sdl) r=$(measure "Floor" env LD_PRELOAD=libSDL2_mixer-2.0.so.0 "$floor") ;;
    esac
    printf "%4d %-7s %9s %9s %9s %9s %9s %9s %9s\n" "$i" "$p" $r
    echo "$p $r" >>"$results"
  done
done

median() { sort -n | awk '{a[NR]=$1} END{if(NR%2) print a[(NR+1)/2]; else printf "%.1f\n", (a[NR/2]+a[NR/2+1])/2}'; }
col() { awk -v p="$1" -v c="$2" '$1==p{print $c}' "$results" | median; }
tp=$(col tazuro 2); fp=$(col floor 2)
tm=$(col tazuro 3); fm=$(col floor 3)
tr=$(col tazuro 4); fr=$(col floor 4)
ts=$(col tazuro 5); fs=$(col floor 5)
tc=$(col tazuro 6); fc=$(col floor 6)
tmc=$(col tazuro 7); fmc=$(col floor 7)
tac=$(col tazuro 8); fac=$(col floor 8)
spread() { awk -v p="$1" '$1==p{print $2}' "$results" | sort -n | awk '{a[NR]=$1} END{printf "%s..%s", a[1], a[NR]}'; }
echo
echo "medians of $runs runs each (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
printf "  first painted frame: tazuro %s ms (range %s), floor %s ms (range %s)\n" "$tp" "$(spread tazuro)" "$fp" "$(spread floor)"
printf "  window mapped:       tazuro %s ms, floor %s ms\n" "$tm" "$fm"
printf "  CPU to first frame:  main thread: tazuro %s ms, floor %s ms; all threads: tazuro %s ms, floor %s ms\n" "$tmc" "$fmc" "$tac" "$fac"
printf "  idle RSS:            tazuro %s kB, floor %s kB;  PSS: tazuro %s kB, floor %s kB\n" "$tr" "$fr" "$ts" "$fs"
printf "  idle CPU:            tazuro %s %%, floor %s %% of one core\n" "$tc" "$fc"
if [ "${EXTRA:-0}" = 1 ]; then
  printf "  floor+sdl:           first frame %s ms, CPU to first frame (all threads) %s ms, idle RSS %s kB\n" \
    "$(col floor+sdl 2)" "$(col floor+sdl 8)" "$(col floor+sdl 4)"
fi
awk -v a="$tp" -v b="$fp" 'BEGIN{r=a/b; printf "start-up ratio  tazuro / floor = %.2f  (goal <= 1.30) %s\n", r, r<=1.3?"PASS":"MISS"}'
awk -v a="$tac" -v b="$fac" 'BEGIN{if (b>0) printf "  (CPU to first frame, all threads, tazuro / floor = %.2f: the work done, whatever the load)\n", a/b}'
awk -v a="$tr" -v b="$fr" 'BEGIN{d=(a-b)/1024; printf "idle RSS ratio  tazuro / floor = %.2f, difference %+.1f MB  (goal <= floor + 15 MB) %s\n", a/b, d, d<=15?"PASS":"MISS"}'
