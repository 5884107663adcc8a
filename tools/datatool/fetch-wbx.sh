#!/bin/sh
# Fetches the wbx Wubi table (Debian fcitx-table-wubi, GPL-2+) for the
# cross-check of the full codes, without installing anything: the packages are
# downloaded and unpacked into a cache folder outside the repository, and the
# binary table is dumped to text with the mb2txt of fcitx-tools.
#
#   tools/datatool/fetch-wbx.sh [CACHE_DIR]
#
# CACHE_DIR defaults to $TAZURO_CACHE/wbx or ~/.cache/tazuro/wbx. Prints the
# path of the text table (wbx.txt: "code text" per line) on success.
set -eu
cache=${1:-${TAZURO_CACHE:-$HOME/.cache/tazuro}/wbx}
mkdir -p "$cache/debs" "$cache/root"
cd "$cache/debs"
if [ ! -f "$cache/wbx.txt" ]; then
    apt-get download fcitx-table-wubi fcitx-tools libfcitx-utils0 libfcitx-config4 >&2
    for deb in ./*.deb; do dpkg -x "$deb" "$cache/root"; done
    mb2txt=$(find "$cache/root" -name mb2txt -type f | head -n 1)
    libdirs=$(find "$cache/root" -name 'libfcitx-*.so*' -exec dirname {} \; | sort -u | tr '\n' ':')
    table=$(find "$cache/root" -name wbx.mb -type f | head -n 1)
    LD_LIBRARY_PATH="${libdirs}${LD_LIBRARY_PATH:-}" "$mb2txt" "$table" > "$cache/wbx.txt.part"
    mv "$cache/wbx.txt.part" "$cache/wbx.txt"
fi
echo "$cache/wbx.txt"
