#!/usr/bin/env bash
# Settings survive a restart in the real window under Xvfb: pick the red font colour and a
# larger screen font (two clicks on "+/- W" widening it by two) through the popup menu and the
# font dialog, exit, start again with the
# same configuration folder, and find the window at the new cell size with red typed text.
# Usage: e2e_settings_test.sh PELMORA_REPLAY PELMORA64
set -euo pipefail
replay="$1"
pelmora="$2"

. "$(dirname "$0")/e2e_lib.sh"
e2e_require
e2e_start_xvfb 1280x1024x24
mkdir -p "$work/config"
cfg="$work/config/Pelmora64/Pelmora64.cfg"

start_app() {
  HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    QT_QPA_PLATFORM=xcb "$pelmora" >>"$work/app.log" 2>&1 &
  app=$!
  pids+=($app)
}
wait_window() {  # name pattern -> a visible window's id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
geometry() {  # window -> WIN_WIDTH, WIN_HEIGHT ...
  eval "$(xdotool getwindowgeometry --shell "$1" | sed 's/^/WIN_/')"
}
menu_keys() {  # keys in the popup menu opened at the same place each time
  menu 200 150 "$@"
  sleep 0.2
}
closed() { ! kill -0 "$app" 2>/dev/null; }
no_window() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
width_above() { geometry "$win"; [ "$WIN_WIDTH" -gt "$1" ]; }
width_is() { geometry "$win"; [ "$WIN_WIDTH" -eq "$1" ]; }
red_above() { reds=$(red_text "$1" "$2"); [ "$reds" -gt "$3" ]; }
exit_app() {
  menu_keys Up Up Return  # "exit", just above the makers' notice
  until_true closed || fail "the window did not close"
  wait "$app" || fail "pelmora64 exited with status $?"
}
red_text() {  # pixels of pure red (the bright red of the palette) over the first 8 cells
  import -window "$win" "$work/shot.png"
  convert "$work/shot.png" -crop "$((8 * $1))x${2}+4+$((WIN_HEIGHT - 4 - 24 * $2))" +repage \
    -fill black +opaque 'rgb(255,0,0)' -fill white -opaque 'rgb(255,0,0)' \
    -format "%[fx:int(mean*w*h)]" info:
}

read -r _ cw ch < <("$replay" </dev/null 2>/dev/null | grep "^cell ")
[ "$cw x $ch" = "8 x 16" ] || fail "the first run's cell is $cw x $ch, want 8 x 16"

# First run: the built-in settings.
start_app
win=$(wait_window "^Graphical VT Terminal") || fail "the main window never showed"
geometry "$win"
[ "$WIN_WIDTH" -eq $((80 * cw + 8)) ] || fail "first width $WIN_WIDTH, want $((80 * cw + 8))"

# Items counted from the bottom: the makers' notice, exit, diagnostics, clear/reset, palette
# editor, dimmable text, font colour, screen font.
# "font colour", then "Red", its first item.
menu_keys Up Up Up Up Up Up Up Right Return
# "screen font": the dialog opens on the first run's font, by pixels; take the next font in
# the list (if there is one) at 20 pixels.
menu_keys Up Up Up Up Up Up Up Up Return
dlg=$(wait_window "^Select Screen Font$") || fail "the font dialog did not open"
until_true focused "$dlg" || fail "the font dialog did not take the keyboard"
sleep 0.3
shot="$(dirname "$pelmora")/e2e_font_dialog_first_run.png"
import -window "$dlg" "$shot"
# The "+/- W" up arrow: a row below the size box, the one yellow field left of the test image.
read -r yw yh yx yy < <(convert "$shot" -crop 250x700+0+0 +repage -fill black \
  +opaque 'rgb(255,255,0)' -trim -format '%w %h %X %Y\n' info:)
xdotool key Down
sleep 0.3
xdotool key Tab ctrl+a
xdotool type --delay 50 "20"
sleep 0.3
# Two clicks on the arrow, the mouse held still, after the test image has grown: two steps.
xdotool mousemove --window "$dlg" $((yx + yw + 7)) $((yy + yh + 10 + yh / 4)) click 1
sleep 0.3
xdotool click 1
sleep 0.3
xdotool key Return
until_true no_window "^Select Screen Font$" || fail "OK did not close the font dialog"
until_true width_above $((80 * cw + 8)) || fail "the window did not grow for the new font"
xdotool windowfocus "$win" 2>/dev/null || true
xdotool type --delay 20 "HHHHHHHH"
sleep 0.5
exit_app

[ -f "$cfg" ] || fail "no configuration was saved at $cfg"
font=$(sed -n 5p "$cfg" | tr -d '\r')
size=$(sed -n 7p "$cfg" | tr -d '\r')
colour=$(sed -n 15p "$cfg" | tr -d '\r')
[ "$size" = "20" ] || fail "saved height '$size', want 20 (pixels)"
[ "$colour" = "1" ] || fail "saved font colour '$colour', want 1 (red)"
adjust=$(sed -n 8p "$cfg" | tr -d '\r')
[ "$adjust" = "2" ] || fail "two clicks on the +/- W up arrow gave $adjust, want 2"
read -r _ cw2 ch2 < <("$replay" --config "$cfg" </dev/null 2>/dev/null | grep "^cell ")
[ "$cw2" -gt "$cw" ] || fail "the replay tool gives cell $cw2 x $ch2 for the saved font"

# Second run: the same configuration folder.
start_app
win=$(wait_window "^Graphical VT Terminal") || fail "the main window never showed again"
until_true width_is $((80 * cw2 + 8)) || fail "second width $WIN_WIDTH, want $((80 * cw2 + 8))"
xdotool windowfocus "$win" 2>/dev/null || true
xdotool type --delay 20 "HHHHHHHH"
until_true red_above "$cw2" "$ch2" 40 || true
cp "$work/shot.png" "$(dirname "$pelmora")/e2e_settings.png"
[ "$reds" -gt 40 ] || fail "typed text is not red after the restart ($reds red pixels)"
exit_app
echo "e2e settings: font $font at $size pixels and red text survived a restart (cell $cw2 x $ch2)"
