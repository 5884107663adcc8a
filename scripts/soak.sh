#!/usr/bin/env bash
# The UI soak under AddressSanitizer and UndefinedBehaviorSanitizer: builds
# the program and tazuro_soak in build-soak/ and runs EVENTS random events
# (keys of every kind, clicks, ticks, layouts, help items, the end of the
# music) from SEED on a real main window over the shipped data files, checking
# the window's invariants after every event.
# Usage: scripts/soak.sh [EVENTS (default 1000000)] [SEED (default 1)]
# SOAK_FLAGS (default none) is passed on: --xfail-undo would count the
# undo key in the code box (fixed: undo and redo are swallowed) as an
# expected failure instead of failing the run.
set -euo pipefail
cd "$(dirname "$0")/.."
events=${1:-1000000}
seed=${2:-1}
scripts/deps.sh build >&2
soak=$(tests/soak/build.sh | tail -1)
export QT_QPA_PLATFORM=offscreen TAZURO_AUDIO_DRIVER=dummy LC_ALL=C.UTF-8
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/soak/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
echo "== soak: $events events, seed $seed =="
start=$(date +%s)
"$soak" soak "$events" "$seed" -v ${SOAK_FLAGS-}
echo "== soak passed in $(( $(date +%s) - start )) s =="
