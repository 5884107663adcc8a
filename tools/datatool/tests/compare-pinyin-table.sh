#!/bin/sh
# Checks that the committed pinyin-pro readings (tools/datatool/pinyin-pro.tsv)
# are exactly what pinyin-pro.js makes from the installed npm pinyin-pro.
# Skipped (exit 77) where node or the package is missing.
#   compare-pinyin-table.sh SOURCE_DIR WORK_DIR
set -u
src=$1 work=$2
if ! command -v node >/dev/null 2>&1 || [ ! -d "$src/tools/npm/node_modules/pinyin-pro" ]; then
    echo "SKIPPED: node or npm pinyin-pro is missing (scripts/npm-data.sh)" >&2
    exit 77
fi
mkdir -p "$work"
node "$src/tools/datatool/pinyin-pro.js" "$work/pinyin-pro.tsv" || exit 1
if cmp -s "$work/pinyin-pro.tsv" "$src/tools/datatool/pinyin-pro.tsv"; then
    echo "same: tools/datatool/pinyin-pro.tsv"
    exit 0
fi
echo "DIFFERENT: tools/datatool/pinyin-pro.tsv is not what pinyin-pro.js makes; run tools/datatool/regenerate.sh" >&2
exit 1
