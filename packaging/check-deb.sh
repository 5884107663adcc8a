#!/usr/bin/env bash
# Builds Tazuro's Debian package and checks it:
#   1. build (Release, prefix /usr, Debian's hardening flags) and `cpack -G DEB`
#   2. dpkg -I: name, section, maintainer, dependencies
#   3. dpkg -c: the program folder /usr/lib/tazuro (executable and its 12 files),
#      the launcher symlink, desktop entry, metainfo, icons, manual page, copyright
#   4. desktop-file-validate and appstreamcli validate on the packaged files
#   5. the unpacked package, started from another folder through its launcher
#      (offscreen, under strace), opens its data files in its program folder
#   6. lintian (errors fail the check; warnings and notes are shown)
#   7. with --chroot: installs the package with apt-get into a fresh Debian 12
#      chroot (debootstrap, cached under /var/tmp) and starts the desktop entry's
#      command there on Xvfb; it must stay up, open its data files and show its
#      main window (screenshot written beside the package).
#
# Needs (Debian packages): cmake g++ qt6-base-dev libmpg123-dev libpulse-dev libasound2-dev dpkg-dev
# fakeroot desktop-file-utils appstream lintian strace; with --chroot also
# debootstrap, x11-utils and imagemagick, and root.
#
# Usage: packaging/check-deb.sh [--chroot] [--no-build] [BUILD_DIR]   (default build-deb)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
chroot_check=0
build_it=1
build=""
for a in "$@"; do
  case "$a" in
    --chroot) chroot_check=1 ;;
    --no-build) build_it=0 ;;
    -*) echo "usage: $0 [--chroot] [--no-build] [BUILD_DIR]" >&2; exit 2 ;;
    *) build=$a ;;
  esac
done
build=${build:-$root/build-deb}
build=$(mkdir -p "$build" && cd "$build" && pwd)

# What the checks need is installed first; a checker that is still missing
# stops the check with its name (a check it cannot make is no pass).
"$root/scripts/deps.sh" packaging
need=(cmake cpack dpkg dpkg-deb dpkg-buildflags desktop-file-validate appstreamcli identify lintian strace)
[ $chroot_check -eq 1 ] && need+=(debootstrap chroot mount xwininfo import)
for tool in "${need[@]}"; do
  command -v "$tool" >/dev/null 2>&1 || { echo "check-deb: $tool is missing (scripts/deps.sh packaging installs it)" >&2; exit 1; }
done

failures=0
pass() { echo "  ok   $*"; }
fail() { echo "  FAIL $*"; failures=$((failures + 1)); }
step() { echo; echo "== $*"; }

# run_traced: a command under strace for a while, then ended.
. "$root/packaging/run-traced.sh"

app_id=io.github.tazuro.Tazuro
program_files=(tazuro wb1.dat wb2.dat wb.dat wbzg.dat py.dat Test0.mp3 Test1.mp3 abc.wav
               标准键盘键位图.jpg 数字键盘指法图.jpg 五笔字根表86版.jpg 五笔字型简述.doc)
data_files=(wb1.dat wb2.dat wb.dat wbzg.dat py.dat)

if [ $build_it -eq 1 ]; then
  step "build and cpack in $build"
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  ldflags="$(dpkg-buildflags --get LDFLAGS)"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DTAZURO_BUILD_TESTS=OFF -DTAZURO_BUILD_TOOLS=OFF \
    "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" >/dev/null
  cmake --build "$build" -j"$(nproc)"
  rm -f "$build"/tazuro_*.deb
  (cd "$build" && cpack -G DEB >/dev/null)
fi

debs=("$build"/tazuro_*.deb)
[ -f "${debs[0]}" ] || { echo "no package in $build" >&2; exit 1; }
deb=${debs[0]}
echo "package: $deb"

step "dpkg -I"
info=$(dpkg -I "$deb")
dpkg -f "$deb" | sed 's/^/  /'
field() { echo "$info" | sed -n "s/^ $1: //p"; }
[ "$(field Package)" = tazuro ] && pass "Package: tazuro" || fail "Package is '$(field Package)'"
[ "$(field Section)" = education ] && pass "Section: education" || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] && pass "Maintainer: $(field Maintainer)" || fail "no Maintainer"
depends=$(field Depends)
for want in 'libqt6widgets6' 'libqt6gui6' 'libmpg123-0' 'libpulse0 | libasound2' 'libc6' 'fonts-arphic-uming | fonts-noto-cjk'; do
  case ", $depends," in
    *"$want"*) pass "Depends holds $want" ;;
    *) fail "Depends lacks $want" ;;
  esac
done
recommends=$(field Recommends)
for want in 'xdg-utils' 'qt6-wayland'; do
  case ", $recommends," in
    *", $want,"*) pass "Recommends holds $want" ;;
    *) fail "Recommends lacks $want" ;;
  esac
done

step "dpkg -c"
listing=$(dpkg -c "$deb")
has_path() { echo "$listing" | awk '{print $6}' | grep -qxF "./$1"; }
for f in "${program_files[@]}"; do
  has_path "usr/lib/tazuro/$f" && pass "/usr/lib/tazuro/$f" || fail "/usr/lib/tazuro/$f missing"
done
n=$(echo "$listing" | awk '$1 !~ /^d/ {print $6}' | grep -c '^\./usr/lib/tazuro/' || true)
[ "$n" -eq ${#program_files[@]} ] && pass "/usr/lib/tazuro holds exactly ${#program_files[@]} files" \
  || fail "/usr/lib/tazuro holds $n files, not ${#program_files[@]}"
echo "$listing" | grep -q '^-rwxr-xr-x .* \./usr/lib/tazuro/tazuro$' && pass "executable is mode 755" \
  || fail "/usr/lib/tazuro/tazuro is not an executable file"
echo "$listing" | grep -qE '^l.* \./usr/bin/tazuro -> \.\./lib/tazuro/tazuro$' \
  && pass "/usr/bin/tazuro -> ../lib/tazuro/tazuro" || fail "/usr/bin/tazuro is not the relative launcher symlink"
for f in share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
         share/icons/hicolor/scalable/apps/tazuro.svg share/man/man1/tazuro.1.gz \
         share/doc/tazuro/copyright share/doc/tazuro/changelog.gz share/lintian/overrides/tazuro; do
  has_path "usr/$f" && pass "/usr/$f" || fail "/usr/$f missing"
done
for s in 16 32 48 64 128 256; do
  has_path "usr/share/icons/hicolor/${s}x${s}/apps/tazuro.png" && pass "icon ${s}x${s}" || fail "icon ${s}x${s} missing"
done

work=$(mktemp -d /tmp/tazuro-check-deb.XXXXXX)
cleanup() {
  if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  if [ -n "${chroot_dir:-}" ] && mountpoint -q "$chroot_dir/proc" 2>/dev/null; then umount "$chroot_dir/proc" || true; fi
  if [ -n "${chroot_dir:-}" ] && mountpoint -q "$chroot_dir/dev" 2>/dev/null; then umount "$chroot_dir/dev" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
dpkg -x "$deb" "$work/root"

step "desktop entry and metainfo"
if desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop"; then
  pass "desktop-file-validate"
else
  fail "desktop-file-validate"
fi
exec_line=$(sed -n 's/^Exec=//p' "$work/root/usr/share/applications/$app_id.desktop")
[ "$exec_line" = tazuro ] && pass "Exec=tazuro" || fail "Exec is '$exec_line'"
if appstreamcli validate --no-net "$work/root/usr/share/metainfo/$app_id.metainfo.xml"; then
  pass "appstreamcli validate"
else
  fail "appstreamcli validate"
fi
for s in 16 32 48 64 128 256; do
  got=$(identify -format '%wx%h' "$work/root/usr/share/icons/hicolor/${s}x${s}/apps/tazuro.png" 2>/dev/null || echo none)
  [ "$got" = "${s}x${s}" ] && pass "tazuro.png is ${s}x${s}" || fail "icon ${s}x${s} is $got"
done

step "the unpacked launcher finds the program folder"
mkdir -p "$work/elsewhere"
trace=$work/strace.txt
(cd "$work/elsewhere" && QT_QPA_PLATFORM=offscreen run_traced "$trace" 8 "$work/root/usr/bin/tazuro")
for f in "${data_files[@]}"; do
  grep -q "\"$work/root/usr/lib/tazuro/$f\", O_RDONLY.*= [0-9]" "$trace" \
    && pass "opened $work/root/usr/lib/tazuro/$f" || fail "did not open $work/root/usr/lib/tazuro/$f"
done

step "lintian"
# lintian exits 0 (no error tags) or 1 (error tags); anything else is lintian
# itself failing, which is no pass.
lintian_status=0
lintian_out=$(LC_ALL=C.UTF-8 lintian --pedantic --display-info --display-experimental "$deb" 2>&1) || lintian_status=$?
lintian_out=$(echo "$lintian_out" | grep -v '^running with root privileges' || true)
echo "${lintian_out:-(no tags)}"
if [ $lintian_status -gt 1 ]; then
  fail "lintian did not run (exit status $lintian_status)"
elif echo "$lintian_out" | grep -q '^E:' || [ $lintian_status -eq 1 ]; then
  fail "lintian reports errors"
else
  pass "lintian: no errors"
fi

if [ $chroot_check -eq 1 ]; then
  step "install into a fresh Debian 12 chroot"
  mirror=$(grep -hoE '^(URIs:|deb) +https?://[^ ]+/debian/?( |$)' /etc/apt/sources.list /etc/apt/sources.list.d/* 2>/dev/null \
           | head -1 | awk '{print $2}' || true)
  mirror=${mirror:-http://deb.debian.org/debian}
  base=/var/tmp/tazuro-chroot-base
  if [ ! -x "$base/bin/sh" ]; then
    echo "debootstrap bookworm from $mirror into $base"
    debootstrap --variant=minbase bookworm "$base" "$mirror" >"$work/debootstrap.log" 2>&1 \
      || { tail "$work/debootstrap.log"; exit 1; }
  fi
  chroot_dir=$work/chroot
  cp -a "$base" "$chroot_dir"
  mount -t proc proc "$chroot_dir/proc"
  mount --bind /dev "$chroot_dir/dev"
  cp "$deb" "$chroot_dir/tmp/"
  printf '#!/bin/sh\nexit 101\n' >"$chroot_dir/usr/sbin/policy-rc.d"; chmod +x "$chroot_dir/usr/sbin/policy-rc.d"
  cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf" 2>/dev/null || true
  export DEBIAN_FRONTEND=noninteractive
  chroot "$chroot_dir" apt-get update -qq
  if chroot "$chroot_dir" apt-get install -y -q "/tmp/$(basename "$deb")" >"$work/apt.log" 2>&1; then
    pass "apt-get install ./$(basename "$deb")"
    grep -E '^(The following NEW|[0-9]+ upgraded)' -A0 "$work/apt.log" || true
  else
    tail -20 "$work/apt.log"; fail "apt-get install ./$(basename "$deb")"
  fi
  chroot "$chroot_dir" apt-get install -y -q --no-install-recommends xvfb >"$work/apt-xvfb.log" 2>&1 \
    || { tail "$work/apt-xvfb.log"; fail "xvfb does not install"; }
  desktop_exec=$(sed -n 's/^Exec=//p' "$chroot_dir/usr/share/applications/$app_id.desktop")
  display=:$((90 + RANDOM % 9))
  chroot "$chroot_dir" Xvfb "$display" -nolisten tcp -screen 0 1280x1024x24 >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 2
  # Started as the desktop entry does: its Exec command, looked up on PATH, from $HOME.
  # The windows are listed and the screen taken while it runs.
  (
    sleep 10
    DISPLAY=$display xwininfo -root -children >"$work/windows.txt" 2>&1
    DISPLAY=$display import -window root "$build/chroot-screenshot.png" 2>/dev/null
  ) &
  lister=$!
  run_traced "$work/chroot-strace.txt" 14 \
    chroot "$chroot_dir" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=/root DISPLAY="$display" LANG=C.UTF-8 \
    sh -c "cd /root && exec $desktop_exec"
  wait $lister || true
  windows=$(grep -E '^ +0x' "$work/windows.txt" | grep -v 'has no name' || true)
  shot=$build/chroot-screenshot.png
  [ "$alive" -eq 1 ] && pass "'$desktop_exec' was still running after 14 s" \
    || fail "'$desktop_exec' ended by itself within 14 s"
  for f in "${data_files[@]}"; do
    grep -q "\"/usr/lib/tazuro/$f\", O_RDONLY.*= [0-9]" "$work/chroot-strace.txt" \
      && pass "opened /usr/lib/tazuro/$f" || fail "did not open /usr/lib/tazuro/$f"
  done
  echo "top-level windows:"; echo "$windows"
  main_windows=$(echo "$windows" | grep -c '"Tazuro 2018"' || true)
  [ "$main_windows" -eq 1 ] && pass "one window named Tazuro 2018" || fail "$main_windows windows named Tazuro 2018"
  boxes=$(echo "$windows" | grep -c '"Tazuro"' || true)
  [ "$boxes" -eq 0 ] && pass "no message box (titled Tazuro)" || fail "$boxes message box(es) titled Tazuro"
  big=$(echo "$windows" | grep '"Tazuro 2018"' | grep -oE ' [0-9]+x[0-9]+\+' | tr -d ' +' | head -1)
  w=${big%x*}; h=${big#*x}
  [ "${w:-0}" -ge 600 ] && [ "${h:-0}" -ge 400 ] && pass "main window is ${big}" \
    || fail "the window named Tazuro 2018 is '${big}', not a main window (an error box?)"
  echo "screenshot: $shot"
  kill "$xvfb_pid" 2>/dev/null || true; xvfb_pid=""
fi

echo
if [ $failures -eq 0 ]; then echo "check-deb: all checks passed"; else echo "check-deb: $failures check(s) failed"; fi
[ $failures -eq 0 ]
