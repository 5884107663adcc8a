#!/usr/bin/env bash
# Builds the data fuzz target into fuzz/build and runs it.
#   fuzz/run.sh [SECONDS] [JOBS]      (defaults: 60 seconds, 1 job)
# The corpus lives in fuzz/build/corpus (FUZZ_CORPUS overrides it) and starts
# from seeds made out of the shipped assets/*.dat (fuzz/make_seeds.sh).
# Crash, leak and timeout inputs go to fuzz/build/artifacts/<run>/. Prints
# executions, coverage and findings at the end; exits non-zero on a finding.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
seconds=${1:-60}
jobs=${2:-1}
build="$here/build"

"$here/../scripts/deps.sh" fuzz
for tool in cmake clang clang++; do
    command -v "$tool" >/dev/null || { echo "fuzz/run.sh: $tool is missing (scripts/deps.sh fuzz installs it)" >&2; exit 1; }
done

if [[ ! -f $build/build.ninja && ! -f $build/Makefile ]]; then
    gen=()
    command -v ninja >/dev/null && gen=(-G Ninja)
    CC=clang CXX=clang++ cmake -S "$here" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)"

seeds="$build/seeds"
rm -rf "$seeds"
"$here/make_seeds.sh" "$seeds"
corpus=${FUZZ_CORPUS:-$build/corpus}
mkdir -p "$corpus"
run_id=$(date -u +%Y%m%d-%H%M%S)-$$
artifacts="$build/artifacts/$run_id"
mkdir -p "$artifacts"
log="$build/logs/$run_id.log"
mkdir -p "$(dirname "$log")"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

args=(-max_total_time="$seconds" -max_len=131072 -timeout=30 -rss_limit_mb=4096
      -print_final_stats=1 -dict="$here/data.dict" -artifact_prefix="$artifacts/")
if (( jobs > 1 )); then
    args+=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
fi

echo "fuzz_data: ${seconds}s, $jobs job(s), corpus $corpus, log $log"
set +e
"$build/fuzz_data" "${args[@]}" "$corpus" "$seeds" > "$log" 2>&1
status=$?
set -e

echo "== fuzz_data summary =="
# The last status line carries the running totals: #execs, cov, ft, corp, exec/s.
last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
echo "last status: ${last:-none}"
grep -E '^stat::|^fuzz_data: [0-9]+ draws|^INFO: exiting' "$log" || true
findings=$(find "$artifacts" -type f | wc -l)
echo "corpus units: $(find "$corpus" -type f | wc -l)"
echo "findings: $findings (in $artifacts)"
if (( findings > 0 )) || (( status != 0 )); then
    grep -E 'broken invariant|ERROR: |SUMMARY: ' "$log" | head -20 || true
    find "$artifacts" -type f
    echo "fuzz_data: FAILED (exit $status)"
    exit 1
fi
echo "fuzz_data: no findings"
