#!/usr/bin/env bash
# GUI check of the first start: the demo program under Xvfb with the openbox window manager,
# started again and again on a fresh security file. Before any window of the program exists the
# box "New Program Procedures" comes up; once it is answered (Enter, or a click on its button)
# the frame and the login follow every time. Esc in the login ends the program with code 0, and
# the frame's place is kept as it was shown; the third start finds that place damaged (far off
# the screen, far too large) and opens the frame on the screen all the same. The screenshots of
# the first login and of the third start's frame (-damaged) stay in the build tree.
# Usage: first_start_gui_check.sh PROGRAM DEMO-SETUP SCREENSHOT.png [RUNS]
set -euo pipefail

CHECK="first start GUI check"
source "$(dirname "$(realpath "$0")")/gui_check_lib.sh"
# Every run takes a few seconds: the whole check gets more time than one start does.
if [[ "${1:-}" != --inside ]]; then export FIRST_START_RUNS="${4:-20}"; fi
GUI_CHECK_SECONDS=$((40 + 12 * FIRST_START_RUNS))
gui_check_outer "$@"

# ---- Inside the X server ------------------------------------------------------------------

startWindowManager
fail() { check_fail "$@"; }
runs="$FIRST_START_RUNS"

# The button of a box: openbox gives it the keyboard only on a click, so the user clicks it.
clickOk() {
  local box="$1" WIDTH HEIGHT
  eval "$(xdo getwindowgeometry --shell "$box" | grep -E '^(WIDTH|HEIGHT)=')"
  # "OK" stands at the box's lower right corner.
  xdo mousemove --window "$box" $((WIDTH - 50)) $((HEIGHT - 24)) click 1
}

main_key() { sed -n '/^\[Main\]/,/^\[/p' "$work/demo/VOQKIVORANT.INI" | tr -d '\r' | sed -n "s/^$1=//p" | head -n1; }

# A damaged place of the frame in the settings: far off the screen and far too large.
damageMain() {
  sed -i -e '/^\[Main\]/,/^\[/ s/^XPos=.*/XPos=-5000/' -e '/^\[Main\]/,/^\[/ s/^YPos=.*/YPos=-5000/' \
    -e '/^\[Main\]/,/^\[/ s/^Width=.*/Width=100000/' -e '/^\[Main\]/,/^\[/ s/^Height=.*/Height=100000/' \
    "$work/demo/VOQKIVORANT.INI"
}

cd "$work/demo"
for ((run = 1; run <= runs; run++)); do
  deadline=$((SECONDS + 60))
  rm -f SECURITY.TPS
  ((run != 3)) || damageMain
  "$program" >"$LOG" 2>&1 &
  pid=$!
  box=""
  waitFor 'the box "New Program Procedures"' 'box="$(visible "^New Program Procedures$" | head -n1)"; [[ -n "$box" ]]'
  sleep 0.3
  if ((run % 2)); then
    takeKeyboard "$box" 'the box'
    xdo key Return
  else
    clickOk "$box"
  fi
  waitFor 'the box to go' '[[ -z "$(visible "^New Program Procedures$")" ]]'
  login=""
  waitFor "the login after the box (run $run)" 'login="$(visible "^Login$" | head -n1)"; [[ -n "$login" ]]'
  frame="$(visible "^VOQKivorant  \(Version " | head -n1)"
  [[ -n "$frame" ]] || fail "no frame beside the login (run $run)"
  if ((run == 3)); then
    # The frame from the damaged settings stands on the screen whole, menu and title bar in reach.
    sleep 1
    timeout 10 import -window root "${shot%.png}-damaged.png" || fail "no screenshot of the frame"
    # Where the window manager put it, its decoration (left, right, top, bottom) included.
    read -r fx fy fw fh < <(xwininfo -id "$frame" | awk -F: '/Absolute upper-left X/ {x = $2}
      /Absolute upper-left Y/ {y = $2} /^ *Width/ {w = $2} /^ *Height/ {h = $2} END {print x + 0, y + 0, w + 0, h + 0}')
    read -r el er et eb < <(xprop -id "$frame" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g')
    fx=$((fx - ${el:-0})) fy=$((fy - ${et:-0})) fw=$((fw + ${el:-0} + ${er:-0})) fh=$((fh + ${et:-0} + ${eb:-0}))
    ((fx >= 0 && fy >= 0 && fx + fw <= 1600 && fy + fh <= 1000)) ||
      fail "the frame from damaged settings stands at ${fw}x${fh}+${fx}+${fy}"
    echo "$CHECK: the frame from damaged settings opens at ${fw}x${fh}+${fx}+${fy}"
  fi
  if ((run == 1)); then
    sleep 1
    timeout 10 import -window root "$shot" || fail "no screenshot"
    read -r colours < <(identify -format '%k\n' "$shot") || fail "the screenshot cannot be read"
    ((colours > 20)) || fail "the screenshot is nearly blank ($colours colours)"
  fi
  # The user leaves at the login: the program ends well.
  takeKeyboard "$login" 'the login window'
  xdo key Escape
  waitFor 'the end after the login was left' '! kill -0 "$pid" 2>/dev/null'
  status=0
  wait "$pid" || status=$?
  pid=""
  ((status == 0)) || fail "run $run ended with code $status"
  # What was shown is what is kept: never a frame of no size.
  [[ "$(main_key Width)" =~ ^[1-9][0-9]*$ && "$(main_key Height)" =~ ^[1-9][0-9]*$ ]] ||
    fail "run $run saved the frame as $(main_key XPos)/$(main_key YPos)/$(main_key Width)/$(main_key Height)"
  echo "$CHECK: run $run reached the login"
done
echo "$CHECK: $runs starts on a fresh security file reached the login, screenshot $shot"
