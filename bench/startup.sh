#!/bin/bash
# Start-up time and idle memory of the program against the floor (a bare Qt
# window of the same size with four 200-px CJK labels, bench/floor.cpp) and
# against TIPP10 (Debian's tipp10, the trainer a learner would pick instead),
# under Xvfb, interleaved in one run.
#
#   bench/startup.sh [runs]          (default 21 runs of each: this machine's pace
#                                    drifts, and medians of fewer runs move by 2-3 ms)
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
#   BEFORE=     another build of the program (e.g. of an older tree), run in
#               the same way as "before"; its smaps are summed too
#   TIPP10=0    leaves TIPP10 out (default: in, /usr/bin/tipp10)
#   SMAPS=1     keeps /proc/<pid>/smaps of every counted run and prints the
#               resident memory by mapping (bench/smaps.sh); SMAPS_KEEP=<dir>
#               keeps the copies there
#
# TIPP10 runs with a home folder of its own. Its very first start, from an
# empty home, creates its database and settings (here it takes about two
# minutes: some thousand small writes, each synced to disk) and shows its
# introduction; it is made once, not counted, and the home it leaves is kept
# in $BENCH_BUILD/tipp10-home for later runs (made again when the version of
# tipp10 changes). The introduction is then switched off in its settings, as a
# returning learner has it, and each run starts from a fresh copy of that
# home: the main window "TIPP10" is what is timed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${1:-21}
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
tipp10=
if [ "${TIPP10:-1}" != 0 ]; then
  tipp10=$(command -v tipp10) || { echo "tipp10 is missing (Debian package tipp10: scripts/deps.sh bench)" >&2; exit 2; }
fi

work=$(mktemp -d /tmp/tazuro-startup.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app" "$work/runtime" "$work/tipp10home" "$work/smaps"
chmod 700 "$work/runtime"
copy_program() { # program folder
  local src
  src=$(dirname "$(readlink -f "$1")")
  mkdir -p "$2"
  cp "$1" "$2/tazuro"
  for f in "$src"/*.dat "$src"/*.mp3 "$src"/*.wav "$src"/*.jpg "$src"/*.doc; do
    [ -e "$f" ] && cp "$f" "$2/"
  done
}
copy_program "$tazuro" "$work/app"
if [ -n "${BEFORE:-}" ]; then
  [ -x "$BEFORE" ] || { echo "no program at $BEFORE (BEFORE)" >&2; exit 2; }
  copy_program "$BEFORE" "$work/before"
  echo "before:  $BEFORE, run from a copy in $work/before"
fi
echo "program: $tazuro ($(stat -c '%y' "$tazuro" | cut -d. -f1)), run from a copy in $work/app"
echo "floor:   $floor"

# The sound as on a machine without a sound card or server: the program looks
# for PulseAudio and ALSA, finds neither and plays on silently, as it would
# there. (SDL_AUDIODRIVER is for a BEFORE build that played through SDL.)
unset TAZURO_AUDIO_DRIVER
export SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=$work/runtime LC_ALL=C.UTF-8
unset QT_QPA_PLATFORM

# One start: prints "paint_ms map_ms rss_kb pss_kb idle_cpu_pct main_cpu_ms all_cpu_ms".
# SMAPS_TO: where firstframe copies the program's smaps (empty: nowhere).
SMAPS_TO=
measure() { # title program [args]
  local title=$1
  shift
  if [ -x "$firstframe" ]; then
    local line
    line=$(if [ -n "$SMAPS_TO" ]; then export FIRSTFRAME_SMAPS=$SMAPS_TO; fi
      "$firstframe" "$title" "$idle" "$@") || { echo "failed: $*" >&2; return 1; }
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

# Each run from the same home as left by the first start (the database as it
# was, nothing learnt in between).
run_tipp10() {
  rm -rf "$work/tipp10home" && cp -a "$build/tipp10-home" "$work/tipp10home"
  measure "TIPP10" env HOME="$work/tipp10home" "$tipp10"
}

results=$work/results
: >"$results"
measure "Tazuro 2018" "$work/app/tazuro" >/dev/null
measure "Floor" "$floor" >/dev/null
programs="tazuro floor"
if [ -n "${BEFORE:-}" ]; then
  measure "Tazuro 2018" "$work/before/tazuro" >/dev/null
  programs="$programs before"
fi
if [ -n "$tipp10" ]; then
  home=$build/tipp10-home
  version=$(dpkg-query -W -f='${Version}' tipp10 2>/dev/null || echo unknown)
  if [ "$(cat "$home.version" 2>/dev/null)" != "$version" ]; then
    rm -rf "$home" "$home.version"
    mkdir -p "$home"
    echo "TIPP10's first start (its database is created; a few minutes)..."
    # Its introduction comes up (a window of its own) once the database is made.
    FIRSTFRAME_WAIT_S=900 measure "Introduction" env HOME="$home" "$tipp10" >/dev/null
    conf=$home/.config/TIPP10/TIPP10.conf
    [ -f "$conf" ] || { echo "TIPP10 made no settings at $conf" >&2; exit 1; }
    sed -i 's/^\[main\]$/[main]\ncheck_illustration=false/' "$conf"
    grep -q '^check_illustration=false' "$conf" || { echo "no [main] group in $conf" >&2; exit 1; }
    echo "$version" >"$home.version"
  fi
  rmdir "$work/tipp10home"
  cp -a "$home" "$work/tipp10home"
  run_tipp10 >/dev/null
  programs="$programs tipp10"
fi
printf "%4s %-7s %9s %9s %9s %9s %9s %9s %9s\n" run program paint_ms map_ms rss_kb pss_kb idle_cpu% main_cpu all_cpu
for i in $(seq 1 "$runs"); do
  if [ $((i % 2)) -eq 1 ]; then order=$programs; else order=$(echo "$programs" | tr ' ' '\n' | tac | tr '\n' ' '); fi
  for p in $order; do
    [ "${SMAPS:-0}" = 1 ] && SMAPS_TO=$work/smaps/$p.$i
    case $p in
      tazuro) r=$(measure "Tazuro 2018" "$work/app/tazuro") ;;
      before) r=$(measure "Tazuro 2018" "$work/before/tazuro") ;;
      floor) r=$(measure "Floor" "$floor") ;;
      tipp10) r=$(run_tipp10) ;;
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
awk -v a="$tp" -v b="$fp" 'BEGIN{r=a/b; printf "start-up ratio  tazuro / floor = %.2f  (goal <= 1.30) %s\n", r, r<=1.3?"PASS":"MISS"}'
awk -v a="$tac" -v b="$fac" 'BEGIN{if (b>0) printf "  (CPU to first frame, all threads, tazuro / floor = %.2f: the work done, whatever the load)\n", a/b}'
awk -v a="$tr" -v b="$fr" 'BEGIN{d=(a-b)/1024; printf "idle RSS ratio  tazuro / floor = %.2f, difference %+.1f MB  (goal <= floor + 15 MB) %s\n", a/b, d, d<=15?"PASS":"MISS"}'
if [ -n "$tipp10" ]; then
  xp=$(col tipp10 2); xm=$(col tipp10 3); xr=$(col tipp10 4); xs=$(col tipp10 5)
  echo
  echo "against TIPP10 (medians of $runs runs each)"
  printf "  %-34s %12s %12s %12s %16s %16s\n" "" tazuro floor TIPP10 "tazuro/TIPP10" "floor/TIPP10"
  row() { awk -v n="$1" -v a="$2" -v b="$3" -v c="$4" -v u="$5" 'BEGIN{printf "  %-34s %9s %-2s %9s %-2s %9s %-2s %15.2fx %15.2fx\n", n, a, u, b, u, c, u, a/c, b/c}'; }
  row "window mapped (ms)" "$tm" "$fm" "$xm" ""
  row "first painted frame (ms)" "$tp" "$fp" "$xp" ""
  row "CPU to first frame, all threads (ms)" "$tac" "$fac" "$(col tipp10 8)" ""
  row "idle RSS (kB)" "$tr" "$fr" "$xr" ""
  row "idle PSS (kB)" "$ts" "$fs" "$xs" ""
  if [ -n "${BEFORE:-}" ]; then
    row "before: window mapped (ms)" "$(col before 3)" "$fm" "$xm" ""
    row "before: CPU to first frame (ms)" "$(col before 8)" "$fac" "$(col tipp10 8)" ""
    row "before: idle RSS (kB)" "$(col before 4)" "$fr" "$xr" ""
    row "before: idle PSS (kB)" "$(col before 5)" "$fs" "$xs" ""
  fi
  printf "  TIPP10 first painted frame: range %s ms\n" "$(spread tipp10)"
  awk -v a="$tm" -v b="$xm" 'BEGIN{r=a/b; printf "start-up ratio  tazuro / TIPP10 (window mapped) = %.2f  (goal <= 0.70) %s\n", r, r<=0.7?"PASS":"MISS"}'
  awk -v a="$tr" -v b="$xr" 'BEGIN{r=a/b; printf "idle RSS ratio  tazuro / TIPP10 = %.2f  (goal < 1, aim 0.90) %s\n", r, r<1?"PASS":"MISS"}'
fi
if [ "${SMAPS:-0}" = 1 ]; then
  echo
  set --
  for p in $programs; do set -- "$@" "$p=$work/smaps/$p.*"; done
  if [ -n "${SMAPS_KEEP:-}" ]; then mkdir -p "$SMAPS_KEEP" && cp "$work"/smaps/* "$SMAPS_KEEP"/; fi
  "$here/smaps.sh" "$@"
fi
