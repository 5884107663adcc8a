#!/bin/sh
# Checks that the committed data files, split-picture list and record of the
# common characters traded are exactly what datatool makes from the installed sources. Where a source is missing the
# comparison is skipped with exit code 77 (datatool_verify_assets still checks
# the committed files); a missing radical chart skips only wbzg.dat.
#   compare-assets.sh DATATOOL SOURCE_DIR WORK_DIR
set -u
tool=$1 src=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
"$tool" build --out "$work" --pictures "$work/pictures.tsv" --trades "$work/common-trades.tsv" > "$work/report.txt" 2> "$work/errors.txt"
rc=$?
cat "$work/errors.txt" >&2
if [ $rc -ne 0 ] && [ $rc -ne 3 ]; then
    echo "datatool build failed ($rc)" >&2
    exit 1
fi
if [ ! -f "$work/wb1.dat" ]; then
    echo "SKIPPED: a source package is missing, nothing to compare (see above)" >&2
    exit 77
fi
status=0
for f in wb1.dat wb2.dat wb.dat wbzg.dat py.dat; do
    if [ ! -f "$work/$f" ]; then
        echo "SKIPPED $f: not made (its source is missing, see above)" >&2
        continue
    fi
    if cmp -s "$work/$f" "$src/assets/$f"; then
        echo "same: assets/$f"
    else
        echo "DIFFERENT: assets/$f is not what datatool makes; run tools/datatool/regenerate.sh" >&2
        status=1
    fi
done
for f in pictures.tsv common-trades.tsv; do
    if cmp -s "$work/$f" "$src/tools/datatool/$f"; then
        echo "same: tools/datatool/$f"
    else
        echo "DIFFERENT: tools/datatool/$f is not what datatool makes; run tools/datatool/regenerate.sh" >&2
        status=1
    fi
done
if [ $status -eq 0 ] && [ $rc -eq 3 ]; then
    echo "SKIPPED part of the comparison (a source is missing)" >&2
    exit 77
fi
exit $status
