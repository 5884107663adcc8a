#!/usr/bin/env bash
# packaging/check-deb.sh with lintian missing from PATH (though its package is
# installed) must stop, name lintian, and never report lintian as passed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
# The shell and what the check runs before it looks for its tools...
for tool in bash env dirname mkdir dpkg-query sort id; do
  ln -s "$(command -v "$tool")" "$bin/$tool"
done
# ...and every checker it needs but lintian, as stand-ins.
for tool in cmake cpack dpkg dpkg-deb dpkg-buildflags desktop-file-validate appstreamcli identify strace; do
  printf '#!/bin/sh\nexit 0\n' >"$bin/$tool"
  chmod +x "$bin/$tool"
done
out=$(PATH=$bin "$root/packaging/check-deb.sh" --no-build "$bin/build" 2>&1)
status=$?
echo "$out"
[ $status -ne 0 ] || { echo "FAIL: check-deb.sh passed without lintian"; exit 1; }
echo "$out" | grep -q 'lintian is missing' || { echo "FAIL: the message does not name lintian"; exit 1; }
if echo "$out" | grep -q 'ok   lintian'; then echo "FAIL: lintian reported as passed"; exit 1; fi
echo "check-deb.sh stops without lintian"
