#!/usr/bin/env bash
# Installs what is missing, builds Tazuro in build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tazuro -j"$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Tazuro on a virtual X display (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" build/tazuro
fi
exec build/tazuro
