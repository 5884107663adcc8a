#!/bin/sh
# A before/after contact sheet of split pictures at 1x: for each character, the picture of an
# earlier commit (left, empty when that commit has none) and the one the tool draws now (right).
#   tools/splits/before-after.sh BEFORE_COMMIT OUT.png CHARACTER...
# Needs the splits tool built in build/ (or $SPLITS) and ImageMagick's montage.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
before=$1 out=$2
shift 2
tool=${SPLITS:-$(find "$root/build" -type f -name splits -perm -u+x | head -n 1)}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
git -C "$root" show "$before:tools/datatool/pictures.tsv" >"$tmp/before.tsv"
chars="$*"
set --
i=0
for ch in $chars; do
    i=$((i + 1))
    old=$(awk -F'\t' -v c="$ch" '$2 == c { print $1; exit }' "$tmp/before.tsv")
    new=$(awk -F'\t' -v c="$ch" '$2 == c { print $1; exit }' "$root/tools/datatool/pictures.tsv")
    code=$(awk -F'\t' -v c="$ch" '$2 == c { print $3; exit }' "$root/tools/datatool/pictures.tsv" "$tmp/before.tsv" | head -n 1)
    if [ -n "$old" ]; then
        git -C "$root" show "$before:resources/gif/$old.gif" >"$tmp/$i-a.gif"
    else
        convert -size 220x56 xc:'#eeeeee' "$tmp/$i-a.gif"
    fi
    if [ -n "$new" ]; then
        cp "$root/resources/gif/$new.gif" "$tmp/$i-b.gif"
    else
        "$tool" picture "$ch" "$code" "$tmp/$i-b.gif" >/dev/null
    fi
    set -- "$@" -label "$ch ${old:--} before" "$tmp/$i-a.gif" -label "$ch ${new:--} after $code" "$tmp/$i-b.gif"
done
montage -font Noto-Sans-CJK-SC -pointsize 11 "$@" -tile 2x -geometry +6+3 -background '#ffffff' -depth 8 "PNG8:$out"
