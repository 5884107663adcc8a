#!/usr/bin/env bash
# A full session under LeakSanitizer, twice:
#  1. in process (tazuro_soak session): start-up, every drill with hits,
#     hints and split pictures, pause and continue, both layouts, the help
#     menu and its items, About boxes, the time-up, the exit button; on the
#     real SDL sound services, with recording stand-ins for message boxes and
#     the desktop opener;
#  2. the real program (build-soak/tazuro) on a virtual X display, driven with
#     xdotool: start-up, full screen and back, the help menu, the exit button.
# Each must end without a leak of the program's own (system libraries'
# process-lifetime caches are suppressed by tests/soak/lsan.supp).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh soak >&2
# SOAK_EXE: a tazuro_soak already built (next to its tazuro) instead of building.
soak=${SOAK_EXE:-$(tests/soak/build.sh | tail -1)}
bdir=$(dirname "$(dirname "$(dirname "$soak")")")
export TAZURO_AUDIO_DRIVER=dummy LC_ALL=C.UTF-8
# strict_string_checks is left off: libxkbcommon-x11 under the xcb platform trips it (a read past a
# string inside the system library, not the program).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:exitcode=23"
export LSAN_OPTIONS="suppressions=$PWD/tests/soak/lsan.supp:print_suppressions=1:exitcode=23"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0

echo "== 1. in-process session =="
log=$(mktemp)
if QT_QPA_PLATFORM=offscreen "$soak" session >"$log" 2>&1; then
  echo "in-process session: no leak"
else
  rc=$?; status=1
  echo "in-process session FAILED (exit $rc)"
fi
grep -E "^session|LeakSanitizer|SUMMARY|Suppressions used|^ *[0-9]+ +[0-9]+ " "$log" || true

echo "== 2. the real program =="
tests/soak/real-session.sh "$bdir/tazuro" || status=1
exit $status
