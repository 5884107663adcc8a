#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in a normal
# build (build/) and under AddressSanitizer + UndefinedBehaviorSanitizer
# (build-asan/). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

scripts/deps.sh test data
scripts/npm-data.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen TAZURO_AUDIO_DRIVER=dummy

# A check that ctest skips (its tool or source missing) fails the run.
run_tests() {
    "$root/scripts/ctest-all.sh" --output-on-failure -j"$jobs"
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

echo "== Windows program from the cached cross toolchain (only where one exists) =="
if scripts/windows-build.sh have-toolchain; then
    nice -n 10 scripts/windows-build.sh program
else
    echo "no Windows toolchain in the cache (scripts/windows-build.sh toolchain makes one): skipped"
fi
