#!/bin/sh
# Regenerates the split pictures (resources/gif/<n>.gif) and resources/splits.qrc from the
# radical chart, components.tsv, overrides.tsv, tools/datatool/pictures.tsv, rime-data-stroke
# and hanzi-writer-data, and writes a derivation report and a review sheet into the build folder.
#   tools/splits/regenerate.sh [BUILD_DIR] [SEED]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-splits}
seed=${2:-1}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target splits -j2 >/dev/null
tool=$(find "$build" -type f -name splits -perm -u+x | head -n 1)
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
"$tool" render "$root/resources/gif" "$root/resources/splits.qrc"
"$tool" derive "$build/splits-report.tsv"
"$tool" sheet "$build/splits-sheet.png" "$seed" >"$build/splits-sheet.tsv"
