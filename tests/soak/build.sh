#!/usr/bin/env bash
# Builds the program and tazuro_soak with AddressSanitizer and
# UndefinedBehaviorSanitizer in their own build folder (build-soak/, or
# $SOAK_BUILD_DIR), and prints the path of tazuro_soak on its last line.
# Works whether or not tests/CMakeLists.txt lists the soak folder yet.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bdir=${SOAK_BUILD_DIR:-$root/build-soak}
include=(-UCMAKE_PROJECT_INCLUDE)
sub=tests/soak
if ! grep -q '^add_subdirectory(soak)' "$root/tests/CMakeLists.txt"; then
  include=(-DCMAKE_PROJECT_INCLUDE="$root/tests/soak/dev-include.cmake")
  sub=tests/soak-dev
fi
mkdir -p "$bdir"
cmake -S "$root" -B "$bdir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAZURO_SANITIZE=ON \
  -DTAZURO_BUILD_TOOLS=OFF -DTAZURO_BUILD_TESTS=ON "${include[@]}" >"$bdir/soak-configure.log" 2>&1 \
  || { cat "$bdir/soak-configure.log" >&2; exit 1; }
cmake --build "$bdir" -j"$(nproc)" --target tazuro tazuro_soak >&2
echo "$bdir/$sub/tazuro_soak"
