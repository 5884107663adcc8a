#!/usr/bin/env bash
# The Windows installer and the installed program under Wine, on a virtual X
# display with no window manager:
#   1. tazuro-<version>-setup.exe /S installs silently into a new Wine prefix:
#      the program, its twelve files, the DLLs and plugins, the Start-menu
#      entry and the uninstaller;
#   2. the installed program, started from another folder and finding its
#      DLLs in its own folder only, shows its 961 x 520 window (screenshot);
#   3. a letter drill, driven by real key presses, ends with a speed on the
#      result line (screenshot);
#   4. a code drill shows its split picture on F1 (screenshot);
#   5. the exit button ends the program with status 0; the uninstaller
#      removes the program folder.
# Usage: packaging/windows/check-wine.sh BUILD-DIR [SCREENSHOT-DIR]
# It also checks that tazuro.exe carries its icon and version information as
# resources, and that nothing in the host user's home points into the prefix.
# Needs wine, Xvfb, xdotool, xdpyinfo, ImageMagick and icoutils (scripts/deps.sh windows).
set -euo pipefail
build=$(cd "$1" && pwd)
shots=${2:-$build/wine-check}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tests/soak/x11.sh"
mkdir -p "$shots"
"$here/../../scripts/deps.sh" windows
for tool in wine wineboot wineserver Xvfb xdotool xdpyinfo import convert wrestool; do
  command -v "$tool" > /dev/null || { echo "check-wine: $tool is missing (scripts/deps.sh windows installs it)" >&2; exit 1; }
done

setup=$(ls "$build"/tazuro-*-setup.exe | tail -1)
work=$(mktemp -d)
# Wine's menu builder stays off: the check leaves nothing in the host user's
# home (Start-menu entries, icons) pointing into a prefix it then deletes.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" SDL_AUDIODRIVER=dummy
unset WINEPATH
x_start
cleanup() { wineserver -k 2>/dev/null || true; x_stop; rm -rf "$work"; }
trap cleanup EXIT

fail() { echo "check-wine: FAIL: $*" >&2; exit 1; }
t() { date +%s.%N; }
secs() { awk -v a="$1" -v b="$(t)" 'BEGIN { printf "%.1f", b - a }'; }

t0=$(t)
wineboot --init > /dev/null 2>&1
echo "prefix made in $(secs "$t0") s"

# 1. Silent install.
t0=$(t)
wine "$setup" /S
echo "installed silently in $(secs "$t0") s"
dir="$WINEPREFIX/drive_c/Program Files/Tazuro"
[ -d "$dir" ] || fail "no folder $dir after setup /S"
for f in tazuro.exe Uninstall.exe wb1.dat wb2.dat wb.dat wbzg.dat py.dat Test0.mp3 Test1.mp3 abc.wav \
         标准键盘键位图.jpg 数字键盘指法图.jpg 五笔字根表86版.jpg 五笔字型简述.doc \
         Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll SDL2.dll SDL2_mixer.dll \
         libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll \
         platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qgif.dll; do
  [ -e "$dir/$f" ] || fail "installed folder lacks $f"
done
# The icon (an icon group) and the version information (with the setup's
# version), which Explorer, the Start menu and the taskbar show.
version=$(basename "$setup" | sed -n 's/^tazuro-\(.*\)-setup\.exe$/\1/p')
resources=$(wrestool -l "$dir/tazuro.exe" 2>&1 || true)
grep -q -- '--type=14 ' <<<"$resources" || fail "tazuro.exe carries no icon: $resources"
grep -q -- '--type=16 ' <<<"$resources" || fail "tazuro.exe carries no version information: $resources"
versioninfo=$(wrestool -x --raw --type=16 "$dir/tazuro.exe" | tr -d '\0')
grep -q "ProductVersion$version" <<<"$versioninfo" || fail "tazuro.exe's version information does not say $version"
echo "tazuro.exe: icon and version $version among its resources"
link=$(find "$WINEPREFIX/drive_c" -iname 'Tazuro.lnk' -path '*Start Menu*' | head -1)
[ -n "$link" ] || fail "no Start-menu entry"
echo "installed: $(find "$dir" -type f | wc -l) files, $(du -sh "$dir" | cut -f1); Start menu: ${link#"$WINEPREFIX"/}"

# 2. The installed program, started from another folder.
log=$work/tazuro.log
t0=$(t)
(cd "$work" && exec wine 'C:\Program Files\Tazuro\tazuro.exe' > "$log" 2>&1) &
pid=$!
win=""
for _ in $(seq 150); do
  win=$(xdotool search --onlyvisible --name '^Tazuro 2018$' 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  for box in 失败 提示 Tazuro; do
    xdotool search --onlyvisible --name "^$box\$" > /dev/null 2>&1 && fail "message box '$box' at start-up"
  done
  kill -0 $pid 2>/dev/null || fail "the program ended at start-up: $(cat "$log")"
  sleep 0.2
done
[ -n "$win" ] || fail "no main window within 30 s"
echo "main window up in $(secs "$t0") s"
sleep 2
geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')
echo "main window: $geometry"
[ "$geometry" = 961x520 ] || fail "window is $geometry, not 961x520"
import -window "$win" "$shots/start.png"

click() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep 0.4; }
xdotool windowfocus "$win" 2>/dev/null || true

# 3. A letter drill (英文(大), 1分钟): every letter typed three times hits
# whatever the labels show; then 结束.
click 46 45     # RadioGroup1: 英文(大)
click 300 45    # RadioGroup2: 1分钟
click 358 482   # 开始
sleep 1
for _ in 1 2 3; do xdotool type --delay 60 ABCDEFGHIJKLMNOPQRSTUVWXYZ; done
sleep 2
click 585 482   # 结束
sleep 1
import -window "$win" "$shots/letters.png"

# 4. A code drill (五笔常用): F1 shows the first item's code and split picture.
click 161 99    # RadioGroup1: 五笔常用
click 358 482   # 开始
sleep 1
xdotool key F1
sleep 1
import -window "$win" "$shots/code-f1.png"
click 585 482   # 结束
sleep 0.5

# 5. The exit button.
click 751 482   # 退出
rc=hang
for _ in $(seq 100); do
  if ! kill -0 $pid 2>/dev/null; then wait $pid && rc=0 || rc=$?; break; fi
  sleep 0.2
done
echo "exit status: $rc"
[ "$rc" = 0 ] || fail "the program did not end cleanly ($rc): $(cat "$log")"

# Ink in the regions that must have changed: the result line (Label6 at
# 696, 59) and the split picture (Image1 at 80, 457, 225 x 41).
ink() { # image x y w h -> share of non-background pixels, in per cent
  convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace Gray -threshold 50% -format '%[fx:100*(1-mean)]' info:
}
result_ink=$(ink "$shots/letters.png" 620 55 340 30)
picture_ink=$(ink "$shots/code-f1.png" 80 457 225 41)
start_ink=$(ink "$shots/start.png" 23 157 200 200)
echo "ink: 练 in Label1 ${start_ink}%, result line ${result_ink}%, split picture ${picture_ink}%"
awk -v a="$start_ink" -v b="$result_ink" -v c="$picture_ink" 'BEGIN { exit !(a > 5 && b > 1 && c > 3) }' \
  || fail "a screenshot lacks what it should show"

# Uninstall.
wine "$dir/Uninstall.exe" /S
for _ in $(seq 50); do [ -e "$dir/tazuro.exe" ] || break; sleep 0.2; done
[ ! -e "$dir/tazuro.exe" ] || fail "the uninstaller left tazuro.exe"
echo "uninstalled"
# Nothing in the host user's home points into the prefix (Wine's menu builder
# was off).
left=$(grep -rlsF "$WINEPREFIX" "$HOME/.local/share/applications" "$HOME/.config/menus" \
  "$HOME/.local/share/desktop-directories" 2>/dev/null || true)
[ -z "$left" ] || fail "files in the home folder point into the prefix: $left"
echo "check-wine: all passed; screenshots in $shots"
