#!/usr/bin/env bash
# Runs a command on a virtual 1920x1080 X display managed by openbox.
set -euo pipefail
# Tells the window tests which kind of display they are on.
export TAZURO_TEST_WM=openbox
exec xvfb-run -a -s "-screen 0 1920x1080x24" bash -c 'openbox >/dev/null 2>&1 & sleep 1; "$@"; status=$?; kill %1 2>/dev/null; exit $status' with-openbox "$@"
