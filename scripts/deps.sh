#!/usr/bin/env bash
# Installs the Debian packages the project needs, and only those still missing.
# Usage: scripts/deps.sh [build|run|test|data|bench|fuzz|atspi|soak|packaging|windows|all]...
set -euo pipefail

build_pkgs=(cmake g++ make pkg-config qt6-base-dev libxcb1-dev libmpg123-dev libpulse-dev libasound2-dev libgif-dev libbz2-dev)
run_pkgs=(fonts-noto-cjk fonts-arphic-uming fonts-dejavu-core xvfb xauth xdotool x11-utils)
test_pkgs=(clang libclang-rt-14-dev qt6-base-private-dev at-spi2-core dbus python3-gi gir1.2-atspi-2.0 sox libsox-fmt-mp3 lame imagemagick openbox metacity i3-wm wmctrl desktop-file-utils appstream strace librsvg2-bin weston qt6-wayland
           sway wtype grim mutter kwin-wayland kwin-style-breeze plasma-wayland-protocols libwayland-dev
           dbus-daemon dbus-bin fcitx5 fcitx5-chinese-addons fcitx5-frontend-qt6 ibus ibus-libpinyin procps
           dpkg-dev lintian debootstrap pulseaudio pulseaudio-utils)
data_pkgs=(rime-data-wubi rime-data-stroke unicode-data lame)
bench_pkgs=(libbenchmark-dev libxcb-damage0-dev xvfb xauth xdotool x11-utils valgrind tipp10 libqt6sql6-sqlite)
fuzz_pkgs=(cmake ninja-build clang libclang-rt-14-dev llvm-14)
atspi_pkgs=(xvfb xauth x11-utils xdotool dbus dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0)
soak_pkgs=(openbox)
packaging_pkgs=(dpkg-dev lintian desktop-file-utils appstream strace imagemagick x11-utils debootstrap)
# The Windows cross-build and its checks under Wine (scripts/windows-build.sh).
windows_pkgs=(mingw-w64 cmake ninja-build dpkg-dev qt6-base-dev qt6-base-dev-tools nsis zip wine wine64 xvfb xauth xdotool x11-utils imagemagick fonts-arphic-uming fonts-noto-cjk ccache icoutils)

want=()
for group in "${@:-all}"; do
  case "$group" in
    build) want+=("${build_pkgs[@]}") ;;
    run) want+=("${build_pkgs[@]}" "${run_pkgs[@]}") ;;
    test) want+=("${build_pkgs[@]}" "${run_pkgs[@]}" "${test_pkgs[@]}" "${fuzz_pkgs[@]}") ;;
    data) want+=("${data_pkgs[@]}") ;;
    bench) want+=("${build_pkgs[@]}" "${run_pkgs[@]}" "${bench_pkgs[@]}") ;;
    fuzz) want+=("${build_pkgs[@]}" "${fuzz_pkgs[@]}") ;;
    atspi) want+=("${atspi_pkgs[@]}") ;;
    soak) want+=("${build_pkgs[@]}" "${run_pkgs[@]}" "${soak_pkgs[@]}") ;;
    packaging) want+=("${build_pkgs[@]}" "${run_pkgs[@]}" "${packaging_pkgs[@]}") ;;
    windows) want+=("${windows_pkgs[@]}") ;;
    all) want+=("${build_pkgs[@]}" "${run_pkgs[@]}" "${test_pkgs[@]}" "${data_pkgs[@]}") ;;
    *) echo "deps.sh: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${want[@]}" | sort -u); do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done

if [[ " $* " == *" data "* || " $* " == *" all "* || $# -eq 0 ]]; then
  command -v npm >/dev/null 2>&1 || missing+=(npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=sudo; else
    echo "deps.sh: need root to install: ${missing[*]}" >&2; exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
