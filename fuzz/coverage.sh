#!/usr/bin/env bash
# Line and branch coverage of the program's sources under the data fuzz
# target: builds fuzz/build-cov with clang's source coverage, runs every input
# of the corpus (fuzz/build/corpus, or the folders given) once, and prints the
# llvm-cov report for data/ and platform/Services.cpp.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="$here/build-cov"
"$root/scripts/deps.sh" fuzz
profdata=$(command -v llvm-profdata-14 || command -v llvm-profdata) ||
    { echo "fuzz/coverage.sh: llvm-profdata is missing (Debian llvm-14; scripts/deps.sh fuzz)" >&2; exit 1; }
cov=$(command -v llvm-cov-14 || command -v llvm-cov) ||
    { echo "fuzz/coverage.sh: llvm-cov is missing (Debian llvm-14; scripts/deps.sh fuzz)" >&2; exit 1; }
if [[ ! -f $build/build.ninja && ! -f $build/Makefile ]]; then
    gen=()
    command -v ninja >/dev/null && gen=(-G Ninja)
    CC=clang CXX=clang++ cmake -S "$here" -B "$build" "${gen[@]}" -DFUZZ_COVERAGE=ON \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)"
dirs=("$@")
(( ${#dirs[@]} )) || dirs=("$here/build/corpus" "$here/findings")
rm -f "$build"/*.profraw
LLVM_PROFILE_FILE="$build/cov-%p.profraw" "$build/fuzz_data" -runs=0 "${dirs[@]}" >/dev/null 2>&1 || true
"$profdata" merge -sparse "$build"/*.profraw -o "$build/cov.profdata"
"$cov" report "$build/fuzz_data" -instr-profile="$build/cov.profdata" \
    "$root/data/Slots.cpp" "$root/data/DrillData.cpp" "$root/data/Unitcomm.cpp" \
    "$root/platform/Services.cpp"
