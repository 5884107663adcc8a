#!/usr/bin/env bash
# Builds the 64-bit Windows program, its tests and its installer on Debian 12,
# from Debian's own sources and tools only:
#
#   toolchain  Qt 6 (qtbase), SDL2 and SDL2_mixer cross-built from Debian's
#              source packages with mingw-w64, once, into a cache folder
#              outside the source tree (slow: about an hour of CPU on 2 cores)
#   program    tazuro.exe and the QtTest suites, from that cache (build-windows/)
#   test       the QtTest suites under Wine, offscreen (ctest)
#   package    tazuro-<version>-setup.exe (NSIS) and a zip (CPack)
#   check      the installer and the installed program under Wine on Xvfb
#              (packaging/windows/check-wine.sh; screenshots in
#              build-windows/wine-check or $SHOTS)
#
# Usage: scripts/windows-build.sh [toolchain|program|test|package|check|all]...   (default: all)
#        have-toolchain: exit status 0 when the cache holds a finished toolchain
#        (toolchain-qt and toolchain-sdl: the two halves of toolchain)
# Environment: TAZURO_WIN_CACHE (default ${XDG_CACHE_HOME:-~/.cache}/tazuro-win),
#              TAZURO_WIN_BUILD (default <source>/build-windows), JOBS (default 2).
# Each finished toolchain step leaves a stamp in the cache; a later run skips it.
# The time of every step goes to <cache>/times.log.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
cache=${TAZURO_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tazuro-win}
build=${TAZURO_WIN_BUILD:-$src/build-windows}
jobs=${JOBS:-2}
qt_prefix=$cache/qt
sdl_prefix=$cache/sdl
# The toolchain file lives in the cache beside what was built with it: the
# installed Qt names it, and must not depend on where this checkout lies.
toolchain_file=$cache/mingw-w64.cmake
prepare() {
  mkdir -p "$cache"
  cp "$src/packaging/windows/mingw-w64.cmake" "$toolchain_file"
}

log_time() { # step seconds
  printf '%s %-22s %6d s\n' "$(date -u +%FT%TZ)" "$1" "$2" | tee -a "$cache/times.log"
}

# Runs one step (a function) unless its stamp exists, and times it.
step() {
  local name=$1; shift
  if [ -e "$cache/stamps/$name" ]; then
    echo "== $name: done before (remove $cache/stamps/$name to redo)"
    return 0
  fi
  echo "== $name"
  local t0=$SECONDS
  "$@"
  log_time "$name" $((SECONDS - t0))
  mkdir -p "$cache/stamps"
  touch "$cache/stamps/$name"
}

# Timed, never skipped.
timed() {
  local name=$1; shift
  echo "== $name"
  local t0=$SECONDS
  "$@"
  log_time "$name" $((SECONDS - t0))
}

need_packages() {
  "$src/scripts/deps.sh" windows
}

fetch_sources() {
  # A deb-src entry beside each deb entry of the system's own sources.
  local list=/etc/apt/sources.list.d/tazuro-deb-src.sources
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    local sources=/etc/apt/sources.list.d/debian.sources
    [ -r "$sources" ] || { echo "windows-build: no $sources to copy a deb-src entry from" >&2; return 1; }
    sed 's/^Types:.*/Types: deb-src/' "$sources" > "$list.tmp"
    ${SUDO:-} mv "$list.tmp" "$list"
    ${SUDO:-} apt-get update -qq -o DPkg::Lock::Timeout=600
  fi
  rm -rf "$cache/src"
  mkdir -p "$cache/src"
  (cd "$cache/src" && apt-get source -qq qt6-base libsdl2 libsdl2-mixer)
}

srcdir() { # glob under cache/src
  local d
  d=$(find "$cache/src" -mindepth 1 -maxdepth 1 -type d -name "$1" | sort | tail -1)
  [ -n "$d" ] || { echo "windows-build: no source folder $1 in $cache/src" >&2; return 1; }
  echo "$d"
}

build_qt() {
  local qsrc; qsrc=$(srcdir 'qt6-base-*')
  local b=$cache/build/qtbase
  # An interrupted build goes on where it stopped.
  rm -rf "$qt_prefix"
  # QT_HOST_PATH: Debian's host moc, rcc and uic (same version) do the
  # host-side work. Without ICU and OpenGL; no wintab (the Debian source has
  # none, hence no tablet events). Bundled zlib, png, jpeg, freetype,
  # harfbuzz and pcre2.
  cmake -S "$qsrc" -B "$b" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DINPUT_opengl=no -DFEATURE_tabletevent=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF \
    -DFEATURE_zstd=OFF -DFEATURE_testlib=ON -DFEATURE_gif=ON \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    > "$cache/qt-configure.log" 2>&1 || { tail -40 "$cache/qt-configure.log"; return 1; }
  grep -E 'ICU|OpenGL|PNG|JPEG|GIF|FreeType|HarfBuzz|DirectWrite|Direct2D' "$cache/qt-configure.log" | head -30 || true
  ninja -C "$b" -j"$jobs"
  ninja -C "$b" install > /dev/null
}

build_sdl2() {
  local s; s=$(srcdir 'libsdl2-2*')
  local b=$cache/build/sdl2
  cmake -S "$s" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdl_prefix" \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=OFF
  ninja -C "$b" -j"$jobs"
  ninja -C "$b" install > /dev/null
}

build_sdl2_mixer() {
  local s; s=$(srcdir 'libsdl2-mixer-*')
  local b=$cache/build/sdl2-mixer
  # Only the decoders the library carries itself: WAV, and MP3 through dr_mp3.
  cmake -S "$s" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdl_prefix" \
    -DCMAKE_PREFIX_PATH="$sdl_prefix" -DTAZURO_WIN_PREFIXES="$sdl_prefix" \
    -DBUILD_SHARED_LIBS=ON -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
    -DSDL2MIXER_WAVE=ON -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_CMD=OFF
  ninja -C "$b" -j"$jobs"
  ninja -C "$b" install > /dev/null
}

toolchain_qt() {
  step packages need_packages
  step sources fetch_sources
  step qtbase build_qt
}

toolchain_sdl() {
  step packages need_packages
  step sources fetch_sources
  step sdl2 build_sdl2
  step sdl2-mixer build_sdl2_mixer
}

toolchain() {
  toolchain_qt
  toolchain_sdl
  du -sh "$qt_prefix" "$sdl_prefix" "$cache/build" "$cache/src" 2>/dev/null | tee "$cache/sizes.txt"
}

have_toolchain() {
  [ -x "$qt_prefix/bin/qt-cmake" ] && [ -e "$sdl_prefix/bin/SDL2_mixer.dll" ]
}

# The compiler's runtime DLLs (libstdc++, libgcc, winpthread) lie in two folders.
runtime_dirs() {
  local f
  for f in libstdc++-6.dll libwinpthread-1.dll; do
    dirname "$(readlink -f "$(x86_64-w64-mingw32-g++-posix -print-file-name=$f)")"
  done
}

program() {
  have_toolchain || { echo "windows-build: no toolchain in $cache (run: $0 toolchain)" >&2; return 1; }
  local launcher=()
  command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # The test pictures are made at build time, by a build of the maker for
  # this machine.
  mkdir -p "$build/host"
  c++ -std=c++20 -O1 -o "$build/host/make_test_gifs" "$src/tests/make_test_gifs.cpp" -lgif
  # ctest runs the suites under Wine, finding the DLLs where they were built.
  local emulator="$src/packaging/windows/wine-run.sh;--prefix=$cache/wine" d
  for d in "$qt_prefix/bin" "$sdl_prefix/bin" $(runtime_dirs); do emulator+=";--path=$d"; done
  "$qt_prefix/bin/qt-cmake" -S "$src" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
    -DCMAKE_PREFIX_PATH="$sdl_prefix" -DTAZURO_WIN_PREFIXES="$qt_prefix;$sdl_prefix" \
    -DTAZURO_BUILD_TOOLS=OFF -DTAZURO_BUILD_TESTS=ON \
    -DTAZURO_HOST_MAKE_TEST_GIFS="$build/host/make_test_gifs" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator"
  ninja -C "$build" -j"$jobs"
}

# The QtTest suites under Wine, offscreen.
tests() {
  [ -e "$cache/wine/system.reg" ] || timed wine-prefix \
    env WINEPREFIX="$cache/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" wineboot --init
  (cd "$build" && ctest --output-on-failure -j"$jobs" ${CTEST_ARGS:-})
}

package() {
  (cd "$build" && cpack)
  ls -l "$build"/tazuro-*-setup.exe "$build"/tazuro-*.zip
}

# The installer and the installed program under Wine on a virtual display.
check() {
  "$src/packaging/windows/check-wine.sh" "$build" "${SHOTS:-$build/wine-check}"
}

[ "${1:-}" = have-toolchain ] || prepare
for what in "${@:-all}"; do
  case "$what" in
    toolchain) toolchain ;;
    toolchain-qt) toolchain_qt ;;
    toolchain-sdl) toolchain_sdl ;;
    program) timed program program ;;
    test) timed tests tests ;;
    package) timed package package ;;
    check) timed check check ;;
    have-toolchain) have_toolchain ;;
    all) toolchain; timed program program; timed tests tests; timed package package; timed check check ;;
    *) echo "windows-build: unknown step '$what'" >&2; exit 2 ;;
  esac
done
