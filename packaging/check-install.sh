#!/usr/bin/env bash
# Installs a built tree into a scratch prefix and checks the install layout:
# the program folder <prefix>/lib/tazuro holds the executable and the 12 files it
# reads, <prefix>/bin/tazuro leads to it, the launcher started from another folder
# opens the data files in the program folder (strace), and the desktop entry,
# metainfo and icons are in place and valid.
# Exit status: 0 all passed, 1 a check failed or a checker (desktop-file-validate,
# appstreamcli, strace) is missing.
# Usage: packaging/check-install.sh BUILD_DIR
set -uo pipefail

build=${1:?usage: check-install.sh BUILD_DIR}
work=$(mktemp -d /tmp/tazuro-check-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
app_id=io.github.tazuro.Tazuro
failures=0
missing_tools=()
pass() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# run_traced: a command under strace for a while, then ended.
. "$(dirname "$0")/run-traced.sh"

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"; echo "FAIL cmake --install"; exit 1
fi

program_files=(tazuro wb1.dat wb2.dat wb.dat wbzg.dat py.dat Test0.mp3 Test1.mp3 abc.wav
               标准键盘键位图.jpg 数字键盘指法图.jpg 五笔字根表86版.jpg 五笔字型简述.doc)
for f in "${program_files[@]}"; do
  if [ -f "$prefix/lib/tazuro/$f" ] && [ -s "$prefix/lib/tazuro/$f" ]; then pass "lib/tazuro/$f"
  else fail "lib/tazuro/$f missing or empty"; fi
done
# Each installed file is the one the build put beside the executable.
for f in "${program_files[@]:1}"; do
  cmp -s "$build/$f" "$prefix/lib/tazuro/$f" || fail "lib/tazuro/$f differs from $build/$f"
done
[ -x "$prefix/lib/tazuro/tazuro" ] && pass "lib/tazuro/tazuro is executable" || fail "lib/tazuro/tazuro not executable"

launcher=$prefix/bin/tazuro
if [ -L "$launcher" ]; then
  target=$(readlink "$launcher")
  case "$target" in
    /*) fail "bin/tazuro is an absolute symlink ($target)" ;;
    *) pass "bin/tazuro -> $target" ;;
  esac
  [ "$(readlink -f "$launcher")" = "$(readlink -f "$prefix/lib/tazuro/tazuro")" ] \
    && pass "bin/tazuro resolves to lib/tazuro/tazuro" || fail "bin/tazuro resolves to $(readlink -f "$launcher")"
elif [ -x "$launcher" ]; then
  pass "bin/tazuro is a launcher script"
else
  fail "bin/tazuro missing"
fi

for f in share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
         share/icons/hicolor/scalable/apps/tazuro.svg share/doc/tazuro/copyright; do
  [ -s "$prefix/$f" ] && pass "$f" || fail "$f missing"
done
for s in 16 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${s}x${s}/apps/tazuro.png
  # PNG width and height: big-endian 32-bit words at bytes 16 and 20.
  if [ -s "$png" ] && [ "$(od -An -tu4 --endian=big -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')" = "$s $s" ]; then
    pass "icon ${s}x${s}"
  else
    fail "icon ${s}x${s} missing or of another size"
  fi
done

if command -v strace >/dev/null; then
  mkdir -p "$work/elsewhere"
  (cd "$work/elsewhere" && QT_QPA_PLATFORM=offscreen run_traced "$work/strace.txt" 6 "$launcher")
  for f in wb1.dat wb2.dat wb.dat wbzg.dat py.dat; do
    grep -q "\"$prefix/lib/tazuro/$f\", O_RDONLY.*= [0-9]" "$work/strace.txt" \
      && pass "the launcher, started elsewhere, opened lib/tazuro/$f" || fail "the launcher did not open lib/tazuro/$f"
  done
else
  missing_tools+=(strace)
fi

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/$app_id.desktop" && pass "desktop-file-validate" \
    || fail "desktop-file-validate"
else
  missing_tools+=(desktop-file-validate)
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" >"$work/as.log" 2>&1 \
    && pass "appstreamcli validate" || { cat "$work/as.log"; fail "appstreamcli validate"; }
else
  missing_tools+=(appstreamcli)
fi

# A checker that is missing is a failed check (scripts/deps.sh test installs them).
for tool in "${missing_tools[@]}"; do fail "$tool is missing: its check was not made"; done
if [ $failures -gt 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "all install checks passed"
