#!/usr/bin/env bash
# Writes the seed inputs of the data fuzz target into the folder $1: the
# shipped data files (whole and cut to a few records), and a few tiny
# hand-made inputs. Input layout: see the head of fuzz_data.cpp.
set -euo pipefail
out=$1
assets="$(cd "$(dirname "$0")/.." && pwd)/assets"
mkdir -p "$out"
M='~~FILE~~'

# seed NAME CONTROL(printf format) FILE...: the files joined by the marker,
# then the control bytes.
seed() {
    local name=$1 control=$2
    shift 2
    {
        local first=1
        for f in "$@"; do
            [[ $first == 1 ]] || printf '%s' "$M"
            first=0
            cat "$f"
        done
        printf '%s' "$M"
        printf "$control"
    } > "$out/$name"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

have_assets=1
for f in wb1 wb2 wb wbzg py; do
    [[ -f $assets/$f.dat ]] || have_assets=0
done

if [[ $have_assets == 1 ]]; then
    a="$assets"
    seed full '\000\017\001\002\003\004\005\006\007\010' $a/wb1.dat $a/wb2.dat $a/wb.dat $a/wbzg.dat $a/py.dat
    # A few whole records of each (cut on 8-byte blocks for the enciphered ones).
    head -c 50 $a/wb1.dat > $tmp/wb1; head -c 140 $a/wb2.dat > $tmp/wb2
    head -c 280 $a/wb.dat > $tmp/wb; head -c 56 $a/wbzg.dat > $tmp/wbzg; head -c 160 $a/py.dat > $tmp/py
    seed cut '\000\010\377\000\200\001\177' $tmp/wb1 $tmp/wb2 $tmp/wb $tmp/wbzg $tmp/py
    seed cut-viafiles '\160\004' $tmp/wb1 $tmp/wb2 $tmp/wb $tmp/wbzg $tmp/py
    seed cut-nowb '\163\002' $tmp/wb1 $tmp/wb2 $tmp/wb $tmp/wbzg $tmp/py
    seed cut-nowb1 '\161\002' $tmp/wb1 $tmp/wb2 $tmp/wb $tmp/wbzg $tmp/py
    # Pieces that end inside a record or a block.
    head -c 12 $a/wb1.dat > $tmp/wb1; head -c 27 $a/wb2.dat > $tmp/wb2
    head -c 61 $a/wb.dat > $tmp/wb; head -c 13 $a/wbzg.dat > $tmp/wbzg; head -c 20 $a/py.dat > $tmp/py
    seed ragged '\000\017' $tmp/wb1 $tmp/wb2 $tmp/wb $tmp/wbzg $tmp/py
fi

# Hand-made plain records: a level-2 picture field with blanks, one that is
# not a number, lower-case codes, a zero byte inside the text.
printf '\260\241a\r\n\260\242 b \r\n' > $tmp/wb1
printf '\260\241ab    \04057\r\n\260\242cd     x  \r\n\260\243ef    -12 \r\n' > $tmp/wb2
: > $tmp/empty
seed plain-only '\000\017\001\002' $tmp/wb1 $tmp/wb2 $tmp/empty $tmp/empty $tmp/empty
printf '\260\241ab    \00057\r\n' > $tmp/wb2z
seed zero-byte '\000\003' $tmp/wb1 $tmp/wb2z $tmp/empty $tmp/empty $tmp/empty
printf '' > "$out/empty"
printf '%s%s%s%s%s' "$M" "$M" "$M" "$M" "$M" > "$out/markers"
printf 'xxxxxxxx' > $tmp/eight
seed one-block '\160\000' $tmp/eight $tmp/eight $tmp/eight $tmp/eight $tmp/eight
