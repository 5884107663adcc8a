#!/usr/bin/env bash
# Starts a test harness many times in a row and counts the starts that fail:
#   scripts/harness-starts.sh none|openbox|metacity|i3|fcitx|ibus [COUNT] [LOG]
# Each start runs a client that must connect to the display (xdpyinfo) and
# stays 0.3 s. The output of every failed start is kept in LOG (default
# harness-starts-KIND.log in the current folder).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:?usage: harness-starts.sh none|openbox|metacity|i3|fcitx|ibus [COUNT] [LOG]}
count=${2:-200}
log=${3:-harness-starts-$kind.log}
case "$kind" in
  fcitx|ibus) harness=("$root/tests/with-im.sh" "$kind") ;;
  *) harness=("$root/tests/with-wm.sh" "$kind") ;;
esac
: >"$log"
failed=0
begin=$(date +%s)
for i in $(seq "$count"); do
  if ! out=$("${harness[@]}" sh -c 'xdpyinfo >/dev/null && sleep 0.3' 2>&1); then
    failed=$((failed + 1))
    { echo "=== start $i failed"; echo "$out"; } >>"$log"
  fi
done
echo "$kind: $count starts, $failed failed, $(( $(date +%s) - begin )) s"
[ "$failed" -eq 0 ]
