#!/usr/bin/env bash
# Maximise and restore cycles on each Wayland compositor, the program alive
# after each: scripts/compositor-cycles.sh [BUILD_DIR] [CYCLES] [COMPOSITOR...]
# mutter, KWin and sway: one run of CYCLES cycles each (test_compositor's
# maximiseCycles: the compositor's maximise, back by 窗口 and by the
# compositor's exit from full screen in turn). weston: CYCLES runs of
# test_display's maximise from outside, each its own connection. Prints one
# line per compositor: cycles done, and whether the connection was cut.
# Defaults: build, 100, mutter kwin sway weston.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
cycles=${2:-100}
shift 2 2>/dev/null || shift $#
kinds=("${@:-mutter kwin sway weston}")
kinds=(${kinds[*]})
logs=$(mktemp -d "${TMPDIR:-/tmp}/tazuro-cycles.XXXXXX")
export TAZURO_AUDIO_DRIVER=dummy LC_ALL=C.UTF-8
# Qt's words when the compositor ends the connection.
cut='Wayland connection experienced|protocol error|connection broke'
# A hundred cycles outlast QtTest's five minutes for a test function.
export QTEST_FUNCTION_TIMEOUT=3600000
for kind in "${kinds[@]}"; do
  log=$logs/$kind.log
  start=$(date +%s)
  if [ "$kind" = weston ]; then
    done=0 cutoff=0
    for _ in $(seq "$cycles"); do
      TAZURO_TEST_DISPLAY=wayland TAZURO_TEST_WAYLAND_MAXIMISE=1 \
        "$here/tests/with-weston.sh" "$build/tests/test_display" maximiseFromOutside >"$log.run" 2>&1
      status=$?
      grep -qE "$cut" "$log.run" && cutoff=$((cutoff + 1))
      cat "$log.run" >>"$log"
      [ $status -eq 0 ] && done=$((done + 1))
    done
    rm -f "$log.run"
    echo "weston: $done of $cycles runs passed, $cutoff cut off, $(( $(date +%s) - start )) s (log $log)"
  else
    TAZURO_TEST_CYCLES=$cycles "$here/tests/with-compositor.sh" "$kind" \
      "$build/tests/test_compositor" maximiseCycles >"$log" 2>&1
    status=$?
    done=$(grep -c "cycle [0-9]* of $cycles done" "$log")
    cutoff=no
    grep -qE "$cut" "$log" && cutoff=yes
    echo "$kind: $done of $cycles cycles done, exit $status, connection cut: $cutoff, $(( $(date +%s) - start )) s (log $log)"
  fi
done
