#!/usr/bin/env bash
# A 20-second run of the data fuzz target on the seed corpus alone (a fresh
# corpus folder each time); exits non-zero on any finding.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
corpus="$here/build/smoke-corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
FUZZ_CORPUS="$corpus" "$here/run.sh" "${1:-20}" 1
