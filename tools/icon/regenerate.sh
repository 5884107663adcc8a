#!/usr/bin/env bash
# Builds tools/icon and writes the program's icon into assets/icons/:
#   tazuro.svg  tazuro-16.png tazuro-32.png tazuro-48.png tazuro-64.png tazuro-128.png tazuro-256.png
# Needs fonts-arphic-uming (五) and fonts-dejavu-core (G).
# Usage: tools/icon/regenerate.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-icon}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target tazuro-icon -j2
QT_QPA_PLATFORM=offscreen "$build/tools/icon/tazuro-icon" --out "$root/assets/icons"
