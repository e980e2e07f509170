#!/usr/bin/env bash
# GUI check of the first start: the demo program under Xvfb with the openbox window manager,
# started again and again on a fresh security file. Before any window of the program exists the
# box "New Program Procedures" comes up; once it is answered (Enter, or a click on its button)
# the frame and the login follow every time. Esc in the login ends the program with code 0, and
# the frame's place is kept as it was shown. The screenshot of the first login stays in the
# build tree.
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

cd "$work/demo"
for ((run = 1; run <= runs; run++)); do
  deadline=$((SECONDS + 60))
  rm -f SECURITY.TPS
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
  [[ -n "$(visible "^VOQKivorant  \(Version ")" ]] || fail "no frame beside the login (run $run)"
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
