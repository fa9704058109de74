#!/usr/bin/env bash
# Takes the README's pictures from the real program in a real window under Xvfb: the
# settings window, the stage with a winner (Enter, Space, a moment, Space) and with the card
# of keys over it (F1), and then, with a
# plan of one prize drawn ten at a time, the stage with a draw of ten and then the prize's
# roll of honour; with 公开验证, the seal on the stage as the hall's numbers are typed; last,
# the check-in's QR code on the stage and a phone's page (tools/checkin-browser.py).
#   tools/screenshots.sh [OUT_DIR]      (default: docs/)
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-docs}")"
mkdir -p "$out"
bash scripts/install-deps.sh --tools
bash scripts/build.sh

display=:77
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp &
xvfb=$!
work="$(mktemp -d)"
cleanup() { kill "$program" "$xvfb" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
sleep 1

# A copy of the built program in a folder of its own, so no settings file is touched; the
# sealed evening's seed goes to a configuration folder of its own too.
cp build/app/tovrani build/app/抽奖名单示例.txt "$work/"
export DISPLAY=$display
export XDG_CONFIG_HOME="$work/config"

# Starts the program and waits for its settings window ($window).
start_program() {
  (cd "$work" && DISPLAY=$display QT_QPA_PLATFORM=xcb ./tovrani) &
  program=$!
  window=""
  for _ in $(seq 50); do
    window=$(xdotool search --name "Tovrani 抽奖 1.0" 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || { echo "screenshots: the settings window did not appear" >&2; exit 1; }
  sleep 1
}

# Enter in the settings window: the stage comes up with the focus.
open_stage() {
  xdotool windowfocus --sync "$window" key Return
  sleep 1
  # The sample list holds a repeated entrant on purpose: its notice comes first; OK closes it.
  for _ in $(seq 5); do
    [ "$(xdotool getwindowfocus getwindowname 2>/dev/null)" = "Tovrani 抽奖" ] || break
    xdotool key Return
    sleep 0.5
  done
  # Xvfb has no window manager to hand the focus to the new full-screen stage; do it here.
  local stage=""
  for _ in $(seq 25); do
    stage=$(xdotool search --name "^抽奖现场 - Tovrani$" 2>/dev/null | head -1) && [ -n "$stage" ] && break
    sleep 0.2
  done
  [ -n "$stage" ] || { echo "screenshots: the stage did not appear" >&2; exit 1; }
  xdotool windowfocus --sync "$stage"
  sleep 0.3
}

start_program
import -window "$window" "$out/settings-window.png"
open_stage
xdotool key space
sleep 2
xdotool key space
sleep 0.5
import -window root "$out/stage-winner.png"
# The card of keys over the winner, as the operator calls it up with F1.
xdotool key F1
sleep 0.5
import -window root "$out/stage-key-card.png"
# Esc takes the card away; so soon after a stop the next Esc asks, and a second leaves.
xdotool key Escape Escape Escape
sleep 0.5
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true

# The same program again, with a plan: one prize of ten, all ten in one draw.
cat >>"$work/Kelvara.ini" <<'PLAN'
[Prizes]
Prize1=幸运奖|10|10
PLAN
start_program
open_stage
xdotool key space
sleep 2
xdotool key space
sleep 2.5
import -window root "$out/stage-batch.png"
# The prize is all drawn: the next press shows its roll of honour.
xdotool key space
sleep 2
import -window root "$out/stage-honour.png"
xdotool key Escape Escape Escape
sleep 0.5
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true

# A new evening with 公开验证: sealed at 开始抽奖, the stage shows the seal and takes the
# hall's numbers.
rm -f "$work/Kelvara.ini" "$work/中奖记录.csv"
cat >"$work/Kelvara.ini" <<PLAN
[Option]
Dict=$work/抽奖名单示例.txt
Verifiable=1
[Prizes]
Prize1=三等奖|10|5
PLAN
start_program
open_stage
xdotool type --delay 120 "4 8 15 16 23 42"
sleep 0.5
import -window root "$out/verify-stage.png"
xdotool key Escape
echo "screenshots: wrote settings-window.png, stage-winner.png, stage-key-card.png," \
  "stage-batch.png, stage-honour.png and verify-stage.png in $out"

# The check-in: the stage's QR code and a phone's page after it, from a real browser.
kill "$program" 2>/dev/null || true
/usr/bin/python3 tools/checkin-browser.py --program build/app/tovrani --out "$out"
