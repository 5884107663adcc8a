#!/usr/bin/env bash
# Our check scripts with their checker missing: each must fail and name what
# is missing, and never report the missing check as passed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A PATH of the named real tools, and stand-ins that do nothing for the rest
# of what the script runs, without the one that is missing.
path_with() { # folder "real tools" "stand-ins"
  local bin=$1 tool
  mkdir -p "$bin"
  for tool in $2; do ln -sf "$(command -v "$tool")" "$bin/$tool"; done
  for tool in $3; do printf '#!/bin/sh\nexit 0\n' >"$bin/$tool"; chmod +x "$bin/$tool"; done
}

# case NAME EXPECTED-MESSAGE FORBIDDEN-OUTPUT COMMAND...: the command must fail,
# print EXPECTED-MESSAGE and never FORBIDDEN-OUTPUT.
case_() {
  local name=$1 want=$2 forbid=$3
  shift 3
  local out status
  out=$("$@" 2>&1)
  status=$?
  if [ $status -eq 0 ]; then
    echo "FAIL $name: passed (exit 0)"; failures=$((failures + 1))
  elif ! grep -qF -- "$want" <<<"$out"; then
    echo "FAIL $name: no '$want' in:"; sed 's/^/    /' <<<"$out"; failures=$((failures + 1))
  elif [ -n "$forbid" ] && grep -qF -- "$forbid" <<<"$out"; then
    echo "FAIL $name: printed '$forbid'"; failures=$((failures + 1))
  else
    echo "ok   $name: fails, saying: $(grep -F -- "$want" <<<"$out" | head -1)"
  fi
}

base="bash env dirname mkdir dpkg-query sort id cat grep tee mktemp rm"

# 1. The package check without lintian (its package installed, the command gone).
path_with "$work/deb" "$base" "cmake cpack dpkg dpkg-deb dpkg-buildflags desktop-file-validate appstreamcli identify strace"
case_ "check-deb.sh without lintian" "lintian is missing" "ok   lintian" \
  env PATH="$work/deb" "$root/packaging/check-deb.sh" --no-build "$work/deb-build"

# 2. The fuzz run without clang.
path_with "$work/fuzz" "$base nproc date" "cmake ninja"
case_ "fuzz/run.sh without clang" "clang is missing" "no findings" \
  env PATH="$work/fuzz" "$root/fuzz/run.sh" 1

# 3. A session on a virtual display whose window manager is missing.
case_ "x11.sh without its window manager" "window manager no-such-wm is missing" "" \
  env X_WM=no-such-wm bash -c ". '$root/tests/soak/x11.sh' && x_start && x_stop"

# 4. The compositor tests without their compositor, or without the key
# sender (the rest stands in).
path_with "$work/wl" "$base dbus-run-session dbus-daemon seq" ""
case_ "with-compositor.sh without KWin" "kwin_wayland is missing" "" \
  env PATH="$work/wl" "$root/tests/with-compositor.sh" kwin /bin/true
path_with "$work/sway" "$base dbus-run-session dbus-daemon seq" "sway swaymsg grim setpriv"
case_ "with-compositor.sh without wtype" "wtype is missing" "" \
  env PATH="$work/sway" "$root/tests/with-compositor.sh" sway /bin/true

# 5. ctest reports a check skipped (exit 77: its tool or source missing): the
# run fails, though nothing failed.
mkdir -p "$work/ctest"
cat >"$work/ctest/CTestTestfile.cmake" <<'CTEST'
add_test(passes "/bin/true")
add_test(skips "/bin/sh" "-c" "echo 'SKIPPED: the checker is missing'; exit 77")
set_tests_properties(skips PROPERTIES SKIP_RETURN_CODE 77)
CTEST
case_ "ctest-all.sh with a skipped check" "these checks did not run" "" \
  bash -c "cd '$work/ctest' && '$root/scripts/ctest-all.sh'"
# ...and the same runner passes where every check ran.
sed -i '/skips/d' "$work/ctest/CTestTestfile.cmake"
if (cd "$work/ctest" && "$root/scripts/ctest-all.sh" >/dev/null 2>&1); then
  echo "ok   ctest-all.sh passes when every check ran"
else
  echo "FAIL ctest-all.sh failed though every check ran"; failures=$((failures + 1))
fi

[ $failures -eq 0 ]
