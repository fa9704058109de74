#!/usr/bin/env bash
# Takes the README's two pictures of the Windows build: the zip made by
# scripts/build-windows.sh, unpacked into a folder named 抽奖 and started under Wine in Xvfb;
# the settings window, then the stage with a winner (Enter, Space, a moment, Space).
#   tools/screenshots-windows.sh [OUT_DIR]      (default: docs/)
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-docs}")"
mkdir -p "$out"
bash scripts/install-deps.sh --tools --windows
source scripts/windows/env.sh
zip_file=$(ls build-windows/Tovrani-*-windows-x64.zip 2>/dev/null | head -1 || true)
if [ -z "$zip_file" ]; then
  bash scripts/build-windows.sh
  zip_file=$(ls build-windows/Tovrani-*-windows-x64.zip | head -1)
fi
use_wine
export WINEPATH=  # only what the zip brings

display=:78
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp &
xvfb=$!
work="$(mktemp -d)"
program=""
cleanup() {
  "${wine%64}server" -k 2>/dev/null || true
  [ -z "$program" ] || kill "$program" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
sleep 1

# A folder with a Chinese name, as an organiser's desktop folder would be.
mkdir -p "$work/抽奖"
(cd "$work/抽奖" && unzip -q "$OLDPWD/$zip_file")
folder=$(ls -d "$work/抽奖"/Tovrani-*)
export DISPLAY=$display
(cd "$folder" && "$wine" tovrani.exe) &
program=$!

window=""
for _ in $(seq 100); do
  window=$(xdotool search --name "Tovrani 抽奖 1.0" 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.3
done
[ -n "$window" ] || { echo "screenshots-windows: the settings window did not appear" >&2; exit 1; }
sleep 2
import -window "$window" "$out/windows-settings-window.png"

xdotool windowfocus --sync "$window" key Return
sleep 2
# The sample list holds a repeated entrant on purpose: its notice (a window named Tovrani 抽奖)
# comes first; OK closes it. Xvfb has no window manager to hand it the focus: done here.
for _ in $(seq 5); do
  box=$(xdotool search --name "^Tovrani 抽奖$" 2>/dev/null | head -1) || true
  [ -n "$box" ] || break
  xdotool windowfocus --sync "$box" key Return
  sleep 1
done
stage=""
for _ in $(seq 100); do
  stage=$(xdotool search --name "^抽奖现场 - Tovrani$" 2>/dev/null | head -1) && [ -n "$stage" ] && break
  sleep 0.3
done
[ -n "$stage" ] || { echo "screenshots-windows: the stage did not appear" >&2; exit 1; }
sleep 2
xdotool windowfocus --sync "$stage"
sleep 0.5
xdotool key space
sleep 2
xdotool key space
sleep 1
import -window root "$out/windows-stage-winner.png"
xdotool key Escape
echo "screenshots-windows: wrote $out/windows-settings-window.png and $out/windows-stage-winner.png"
