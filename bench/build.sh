#!/bin/sh
# Configures and builds the benchmarks, and the program beside them, in
# build-bench/ (RelWithDebInfo, the program's default), without the tests and
# tools and without changing anything outside bench/.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BENCH_BUILD:-$root/build-bench}
"$root/scripts/deps.sh" bench
launcher=
command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo $launcher \
  -DCMAKE_PROJECT_Tazuro_INCLUDE="$here/Hook.cmake" \
  -DTAZURO_BUILD_TESTS=OFF -DTAZURO_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-2}" --target bench_keys bench_load floor tazuro
# The start-up watcher (the X DAMAGE extension, libxcb-damage0-dev).
cmake --build "$build" --target firstframe
