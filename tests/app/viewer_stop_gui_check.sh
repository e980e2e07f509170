#!/usr/bin/env bash
# GUI check of a cube load the user stops: a demo working folder large enough that its first
# cube takes a while to load, the program started with "\ID=1" under Xvfb with a window manager.
# While "Cube wird geladen" shows, the window manager's close (Alt+F4, as its close box) stops
# the load; the viewer says so in a box, then opens empty and works; closing it ends the program.
# Screenshots of the progress window, the box and the viewer stay in the build tree.
# Usage: viewer_stop_gui_check.sh PROGRAM DEMO-SETUP SCREENSHOT.png
set -euo pipefail

CHECK="viewer stop GUI check"
# Lines enough for a load of some seconds, within the set-up's minute under load.
GUI_DEMO_LINES=1000000
source "$(dirname "$(realpath "$0")")/gui_check_lib.sh"
# Outside the X server this prepares the folder and runs the check again inside Xvfb.
gui_check_outer "$@"

# ---- Inside the X server ------------------------------------------------------------------
pid=""
fail() { check_fail "$@"; }
shotOf() { timeout 10 import -window root "${shot%.png}-$1.png" || fail "no screenshot ($1)"; }
startWindowManager
cd "$work/demo"
"$program" '\ID=1' >"$LOG" 2>&1 &
pid=$!

progress=""
waitFor 'the progress window' 'progress="$(visible "^Cube wird geladen$" | head -n1)"; [[ -n "$progress" ]]'
shotOf loading
echo "$CHECK: the progress window shows, screenshot ${shot%.png}-loading.png"
# The window manager's close (Alt+F4) asks the window to close, as its close box does.
box=""
for _ in 1 2 3; do
  xdo windowactivate --sync "$progress" >/dev/null 2>&1 || true
  xdo key --clearmodifiers alt+F4
  for _ in $(seq 25); do
    box="$(visible "^OLE$" | head -n1)"
    [[ -n "$box" ]] && break 2
    sleep 0.2
  done
done
[[ -n "$box" ]] || fail "closing the progress window did not stop the load"
sleep 1
shotOf stopped
echo "$CHECK: the load stopped, the box says so, screenshot ${shot%.png}-stopped.png"
takeKeyboard "$box" 'the box'
xdo key Return

viewer=""
waitFor 'the viewer' 'viewer="$(visible "^Umsatz Warengruppen/ " | head -n1)"; [[ -n "$viewer" ]]'
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the program ended with the viewer open"
timeout 10 import -window root "$shot" || fail "no screenshot"
read -r width height colours < <(identify -format '%w %h %k\n' "$shot") || fail "the screenshot cannot be read"
((colours > 20)) || fail "the screenshot is nearly blank ($colours colours)"
echo "$CHECK: the viewer open after the stop, screenshot $shot (${width}x${height}, $colours colours)"

# The viewer works on: closing it ends the program that "\ID" started.
closeUntilEnded "$viewer"
kill -0 "$pid" 2>/dev/null && fail "the program did not end when the viewer closed"
status=0
wait "$pid" || status=$?
pid=""
((status == 0)) || fail "the program ended with code $status"
echo "$CHECK: the program ended with code 0"
