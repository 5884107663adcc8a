#!/usr/bin/env bash
# Runs ctest in the current build folder (arguments go to ctest). Every check
# must run: one that ctest reports skipped (its tool or its source is
# missing) fails the run like a failed one.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
ctest "$@" | tee "$log"
status=${PIPESTATUS[0]}
if grep -q '(Skipped)' "$log"; then
    echo "ctest-all.sh: these checks did not run, which is a failure:" >&2
    grep '(Skipped)' "$log" >&2
    exit 1
fi
exit "$status"
