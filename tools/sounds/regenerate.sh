#!/usr/bin/env bash
# Rebuilds assets/abc.wav, assets/Test0.mp3 and assets/Test1.mp3 from the sources here.
# Needs cmake, a C++20 compiler and lame (Debian package lame).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
assets=$(cd "$here/../../assets" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$here" -B "$work/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/build" --target soundgen >/dev/null
"$work/build/soundgen" "$work/out"
cp "$work/out/abc.wav" "$assets/abc.wav"
"$here/encode.sh" "$work/out" "$assets"
ls -l "$assets/abc.wav" "$assets/Test0.mp3" "$assets/Test1.mp3"
