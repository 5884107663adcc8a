#!/usr/bin/env bash
# Encodes soundgen's two music pieces to mp3: encode.sh WAVDIR OUTDIR
# Mono, 48 kbit/s constant bitrate at the pieces' own 32 kHz, no ID3 tag. lame writes only
# its information frame (with the encoder delay, so players can cut the padding); nothing
# in the output depends on time or place, so the same lame version gives the same bytes.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: encode.sh WAVDIR OUTDIR" >&2; exit 2; }
mkdir -p "$2"
for piece in Test0 Test1; do
  lame --quiet --nohist -m m -b 48 -q 2 --resample 32 "$1/$piece.wav" "$2/$piece.mp3"
done
