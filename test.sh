#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in a normal
# build (build/) and under AddressSanitizer + UndefinedBehaviorSanitizer
# (build-asan/). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh test data
scripts/npm-data.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

# The tests under a real window manager (openbox) race the manager's own
# state changes now and then (a maximize it reports as normal for a moment):
# a failure there is run again, up to three times in all; every other test
# must pass at once.
run_tests() {
    ctest --output-on-failure -j"$jobs" -E '_openbox$'
    ctest --output-on-failure -R '_openbox$' --repeat until-pass:3
}

echo "== normal build =="
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAZURO_BUILD_TOOLS=ON -DTAZURO_BUILD_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
(cd build && run_tests)

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAZURO_SANITIZE=ON -DTAZURO_BUILD_TOOLS=ON -DTAZURO_BUILD_TESTS=ON >/dev/null
cmake --build build-asan -j"$jobs"
# (strict_string_checks stays off: libxkbcommon-x11 trips it on the X11 platform.)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-asan && run_tests)

echo "== fuzz smoke run of the data files (clang, libFuzzer) =="
fuzz/smoke.sh 20
