#!/usr/bin/env bash
# Builds tools/refdocs and writes the four reference documents into assets/:
#   标准键盘键位图.jpg  数字键盘指法图.jpg  五笔字根表86版.jpg  五笔字型简述.doc
# Needs the fonts of fonts-noto-cjk and fonts-arphic-uming (scripts/deps.sh run).
# Usage: tools/refdocs/regenerate.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-refdocs}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target refdocs -j2
QT_QPA_PLATFORM=offscreen "$build/tools/refdocs/refdocs" \
  --radicals "$root/tools/radicals/wubi86-radicals.tsv" \
  --keys "$root/tools/refdocs/wubi86-keys.tsv" \
  --intro "$root/tools/refdocs/wubi-intro.txt" \
  --out "$root/assets"
