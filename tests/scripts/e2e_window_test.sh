#!/usr/bin/env bash
# The real window under Xvfb: connect through the popup menu and the connect dialog to a socat
# pty, let the far end send text and graphics, check the screenshot's pixels, type with
# xdotool and check the bytes that arrive, then exit through the menu while connected.
# Usage: e2e_window_test.sh PELMORA_REPLAY PELMORA64
set -euo pipefail
replay="$1"
pelmora="$2"

. "$(dirname "$0")/e2e_lib.sh"
e2e_require socat
e2e_start_xvfb 1024x768x24
e2e_start_cable

read -r _ cw ch < <("$replay" </dev/null 2>/dev/null | grep "^cell ")

# The caption changes from "Pelmora64" on the first tick, so the timers are running.
e2e_start_window
eval "$(xdotool getwindowgeometry --shell "$win" | sed 's/^/WIN_/')"
[ "$WIN_WIDTH" -eq $((80 * cw + 8)) ] || fail "window width $WIN_WIDTH, want $((80 * cw + 8))"
# Panel1, the character area, sits in the frame's bottom-left, 4 pixels in.
ox=4
oy=$((WIN_HEIGHT - 4 - 24 * ch))

# CONNECT from the popup menu and the dialog; the board side records what is typed.
timeout 120 cat "$work/board" >"$work/typed.bin" &
pids+=($!)
e2e_connect

# The board sends text and graphics: a green line and a circle.
printf 'Hello from the board\r\n\020INK 0,255,0,3\r\020LINE 10,10,300,200\r\020ARC 200,100,400,300,0,360\r' \
  >"$work/board"
xdotool windowfocus "$win" 2>/dev/null || true
xdotool type --delay 20 "hi there"
xdotool key Return

count_colour() {  # colour x y w h inside the character area -> pixels of exactly that colour
  convert "$work/window.png" -crop "${4}x${5}+$(($2 + ox))+$(($3 + oy))" +repage \
    -fill black +opaque "$1" -fill white -opaque "$1" -format "%[fx:int(mean*w*h)]" info:
}
first_row_white() {
  convert "$work/window.png" -crop "$((20 * cw))x${ch}+$((ox + 3 * cw))+$oy" +repage \
    -colorspace Gray -threshold 75% -format "%[fx:int(mean*w*h)]" info:
}
# The picture once the circle's foot, the last thing drawn, is there.
drawn() {
  import -window "$win" "$work/window.png"
  [ "$(count_colour 'rgb(0,255,0)' 297 297 7 7)" -gt 0 ] && [ "$(first_row_white)" -gt 40 ]
}
until_true drawn || true
cp "$work/window.png" "$(dirname "$pelmora")/e2e_window.png"
echo "screenshot: $(dirname "$pelmora")/e2e_window.png"
[ "$(count_colour 'rgb(0,255,0)' 152 102 7 7)" -gt 0 ] || fail "no green line at (155, 105)"
[ "$(count_colour 'rgb(0,255,0)' 297 97 7 7)" -gt 0 ] || fail "no circle at its top (300, 100)"
[ "$(count_colour 'rgb(0,255,0)' 297 297 7 7)" -gt 0 ] || fail "no circle at its foot (300, 300)"
[ "$(count_colour 'rgb(0,0,0)' 450 320 40 30)" -eq 1200 ] || fail "the empty screen is not black"
# "Hello from the board" in white on the first row, clear of the line.
white=$(first_row_white)
[ "$white" -gt 40 ] || fail "too little white text on the first row ($white pixels)"

typed() { [ "$(cat "$work/typed.bin")" = "$(printf 'hi there\r')" ]; }
until_true typed || true
got=$(od -An -c "$work/typed.bin" | tr -s ' ')
[ "$(cat "$work/typed.bin")" = "$(printf 'hi there\r')" ] || fail "the board received:$got"

# exit from the menu while connected: the item just above the makers' notice.
menu 300 300 Up Up Return
closed() { ! kill -0 "$app" 2>/dev/null; }
until_true closed || fail "the window did not close within 30 s while connected"
wait "$app" || fail "pelmora64 exited with status $?"
echo "e2e window: connected, drew, typed and closed cleanly"
