#!/usr/bin/env bash
# Checks of the committed music that need lame (exit 77 = skipped when lame is missing).
#   mp3test.sh same GENERATED_DIR ASSETS_DIR WORKDIR
#       the committed mp3s are byte for byte what encode.sh makes of soundgen's pieces
#   mp3test.sh decoded SOUNDCHECK ASSETS_DIR WORKDIR
#       the committed mp3s, decoded, keep their length, level, headroom and silent ends
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# The version that made the committed files; another version encodes differently.
lame_version=3.100

if ! command -v lame >/dev/null 2>&1; then
  echo "SKIPPED: lame is not installed (Debian package lame)"
  exit 77
fi
mode=$1 arg=$2 assets=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
case "$mode" in
  same)
    have=$(lame --version | head -n1)
    if [[ "$have" != *"version $lame_version "* ]]; then
      echo "SKIPPED: the committed mp3s were made by lame $lame_version, this is: $have"
      exit 77
    fi
    "$here/encode.sh" "$arg" "$work"
    status=0
    for piece in Test0 Test1; do
      if cmp "$work/$piece.mp3" "$assets/$piece.mp3"; then
        echo "$piece.mp3: same as committed"
      else
        echo "$piece.mp3: differs from what soundgen and encode.sh make; run tools/sounds/regenerate.sh"
        status=1
      fi
    done
    exit $status
    ;;
  decoded)
    status=0
    for piece in Test0 Test1; do
      lame --quiet --decode "$assets/$piece.mp3" "$work/$piece.wav"
      "$arg" wav "$work/$piece.wav" 30000 60000 || status=1
    done
    exit $status
    ;;
  *)
    echo "usage: mp3test.sh same|decoded ..." >&2
    exit 2
    ;;
esac
