#!/usr/bin/env bash
# Runs a Windows program of the cross-build under Wine; ctest uses it as the
# emulator of every test (CMAKE_CROSSCOMPILING_EMULATOR).
#
#   wine-run.sh [--prefix=DIR] [--path=DIR]... PROGRAM.exe [ARG]...
#
# --prefix  the Wine prefix (made on first use); default $WINEPREFIX or
#           ~/.wine-tazuro
# --path    a Linux folder searched for DLLs (Qt, SDL, the compiler's runtime)
#
# Wine passes no QT_* variable on to Windows programs, so those of the
# environment are set inside the Windows process through cmd; a value that is
# an absolute Linux path becomes the Windows path of drive Z:. With
# TAZURO_WINE_QTEST=1 the program is a QtTest suite: its log (which QtTest on
# Windows does not write to the console) goes to a file that is printed after
# it ends. The exit code is the program's.
set -euo pipefail

prefix=${WINEPREFIX:-$HOME/.wine-tazuro}
paths=()
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix=*) prefix=${1#--prefix=}; shift ;;
    --path=*) paths+=("${1#--path=}"); shift ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { echo "usage: $0 [--prefix=DIR] [--path=DIR]... PROGRAM.exe [ARG]..." >&2; exit 2; }

winpath() { # absolute Linux path -> Z:\...
  local p=${1//\//\\}
  printf 'Z:%s' "$p"
}

# Wine's menu builder stays off: it would write Start-menu entries and icons
# into the host user's home that point into this prefix.
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winemenubuilder.exe=d"
if [ ! -e "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  # One prefix for all the tests that ctest may start at once.
  (
    flock 9
    [ -e "$prefix/system.reg" ] || wineboot --init > /dev/null 2>&1
  ) 9> "$prefix.lock"
fi
if [ ${#paths[@]} -gt 0 ]; then
  wp=""
  for p in "${paths[@]}"; do wp+="${wp:+;}$(winpath "$p")"; done
  export WINEPATH="$wp${WINEPATH:+;$WINEPATH}"
fi

program=$1; shift
args=("$@")
log=""
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [ "${TAZURO_WINE_QTEST:-}" = 1 ]; then
  log=$tmp/qtest.txt
  args+=(-o "$(winpath "$log"),txt")
fi

rc=0
if env | grep -qE '^QT_[A-Za-z0-9_]*='; then
  # A batch file sets them, then runs the program and hands on its status.
  bat=$tmp/run.bat
  {
    echo '@echo off'
    while IFS= read -r line; do
      name=${line%%=*} value=${line#*=}
      [[ "$value" == /* ]] && value=$(winpath "$value")
      echo "set $name=$value"
    done < <(env | grep -E '^QT_[A-Za-z0-9_]*=')
    printf '"%s"' "$(winpath "$(readlink -f "$program")")"
    for a in "${args[@]}"; do printf ' "%s"' "$a"; done
    printf '\r\nexit /b %%ERRORLEVEL%%\r\n'
  } | sed 's/$/\r/; s/\r\r$/\r/' > "$bat"
  wine cmd /c "$(winpath "$bat")" || rc=$?
else
  wine "$program" "${args[@]}" || rc=$?
fi
if [ -n "$log" ] && [ -s "$log" ]; then cat "$log"; fi
exit $rc
