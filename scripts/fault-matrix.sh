#!/usr/bin/env bash
# The fault matrix: each of the five data files, three sounds and four
# documents missing, empty, cut to half its bytes, or replaced by garbage (the
# same number of random bytes), in two ways:
#  A. in process (tazuro_soak faults): a window on the real SDL sound services
#     and recording message boxes goes through start-up and a session of every
#     drill, hints, help items and both layouts; every box is checked;
#  B. the real program (ASan/UBSan build) in a copy of its folder, on a
#     virtual X display: which message boxes come up (answered with Return),
#     whether the main window opens, the exit through the exit button, the
#     exit status, sanitizer reports, and a time limit for hangs.
# The files' checksums are compared before and after every run.
# Usage: scripts/fault-matrix.sh [--in-process-only]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh soak >&2
# SOAK_EXE: a tazuro_soak already built (next to its tazuro) instead of building.
soak=${SOAK_EXE:-$(tests/soak/build.sh | tail -1)}
bdir=$(dirname "$(dirname "$(dirname "$soak")")")
export TAZURO_AUDIO_DRIVER=dummy LC_ALL=C.UTF-8
# strict_string_checks is left off: libxkbcommon-x11 under the xcb platform trips it (a read past a
# string inside the system library, not the program).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$root/tests/soak/lsan.supp:print_suppressions=0:exitcode=23"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
files=(wb1.dat wb2.dat wb.dat wbzg.dat py.dat Test0.mp3 Test1.mp3 abc.wav
       标准键盘键位图.jpg 数字键盘指法图.jpg 五笔字根表86版.jpg 五笔字型简述.doc)
faults=(missing empty half garbage)
assets_before=$(cd assets && sha256sum "${files[@]}")

echo "== A. in process =="
QT_QPA_PLATFORM=offscreen "$soak" faults || status=1
[ "${1:-}" = "--in-process-only" ] && exit $status

echo "== B. the real program =="
. tests/soak/x11.sh
x_start
trap x_stop EXIT
runs="$bdir/fault-runs"
rm -rf "$runs"
printf '%-22s | %-8s | %-4s | %s\n' file fault ok "observed  [expected]"
seed=20261215
for f in "${files[@]}"; do
  for fault in "${faults[@]}"; do
    seed=$((seed + 1))
    dir="$runs/$f-$fault"
    mkdir -p "$dir"
    ln "$bdir/tazuro" "$dir/tazuro" 2>/dev/null || cp "$bdir/tazuro" "$dir/tazuro"
    for g in "${files[@]}"; do cp "assets/$g" "$dir/$g"; done
    "$soak" write-fault "$fault" "assets/$f" "$dir/$f" "$seed"
    before=$(cd "$dir" && sha256sum "${files[@]}" 2>/dev/null || true)
    x_run "$dir/tazuro"
    after=$(cd "$dir" && sha256sum "${files[@]}" 2>/dev/null || true)
    boxes="${RUN_BOXES[*]:-}"
    san=""
    grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$RUN_LOG" && san="sanitizer report"
    # What the program should do.
    case "$f:$fault" in
      wb1.dat:missing|wb2.dat:missing) want_boxes="失败" want_main=0 expected="box 失败, program ends" ;;
      wb.dat:missing|wbzg.dat:missing|py.dat:missing) want_boxes="Tazuro" want_main=1 expected="error report, window opens" ;;
      Test1.mp3:missing|Test1.mp3:empty|Test1.mp3:garbage) want_boxes="Tazuro" want_main=1 expected="music error once, window opens" ;;
      Test1.mp3:half) want_boxes="?" want_main=1 expected="window opens (a half piece may play)" ;;
      *) want_boxes="" want_main=1 expected="window opens, no message" ;;
    esac
    ok=ok
    [ "$want_boxes" = "?" ] || [ "$boxes" = "$want_boxes" ] || ok=FAIL
    [ "$RUN_MAIN" = "$want_main" ] || ok=FAIL
    [ "$RUN_EXIT" = 0 ] || ok=FAIL
    [ -z "$san" ] || ok=FAIL
    [ "$before" = "$after" ] || { ok=FAIL; san="$san files changed"; }
    [ "$ok" = ok ] || status=1
    observed="boxes: ${boxes:-none}; main window: $([ "$RUN_MAIN" = 1 ] && echo opened || echo none); exit: $RUN_EXIT${san:+; $san}"
    [ "$before" = "$after" ] && observed="$observed; files unchanged"
    printf '%-22s | %-8s | %-4s | %s  [%s]\n' "$f" "$fault" "$ok" "$observed" "$expected"
    [ "$ok" = ok ] || sed -n '1,40p' "$RUN_LOG" | sed 's/^/    /'
    rm -f "$RUN_LOG"
    rm -rf "$dir"
  done
done
[ "$assets_before" = "$(cd assets && sha256sum "${files[@]}")" ] && echo "shipped files unchanged" || { echo "SHIPPED FILES CHANGED"; status=1; }
exit $status
