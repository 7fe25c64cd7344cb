#!/usr/bin/env bash
# The real window under Xvfb with a board on a socat pty: the cursor block knows Caps Lock from
# the keyboard's indicator at start-up; the board switches mouse reporting on and real clicks
# and wheel turns arrive as reports; hot keys typed with xdotool (break, DTR, the control-string
# box, Alt with a key no hot key takes, Ctrl+Space out and back in to the saved port); the
# select/copy view over the character area; a screenshot of the popup menu.
# Usage: e2e_input_test.sh PELMORA_REPLAY PELMORA64
set -euo pipefail
replay="$1"
pelmora="$2"
out_dir="$(dirname "$pelmora")"

e2e_fail_extra() {
  [ -f "$work/rx.bin" ] && echo "  the board received: $(od -An -c "$work/rx.bin" | tr -s ' ')"
  return 0
}
. "$(dirname "$0")/e2e_lib.sh"
e2e_require socat od
# -noreset: the lock state set before the program connects must outlive xdotool's connection.
e2e_start_xvfb 1024x768x24 -noreset
e2e_start_cable

read -r _ cw ch < <("$replay" </dev/null 2>/dev/null | grep "^cell ")

# Caps Lock goes on before the program exists, so no key event of its own can tell it.
xdotool key Caps_Lock

e2e_start_window
eval "$(xdotool getwindowgeometry --shell "$win" | sed 's/^/WIN_/')"
ox=4
oy=$((WIN_HEIGHT - 4 - 24 * ch))
cell_x() { echo $((ox + ($1 - 1) * cw + cw / 2)); }
cell_y() { echo $((oy + ($1 - 1) * ch + ch / 2)); }

count_colour() {  # image colour x y w h (window pixels) -> pixels of exactly that colour
  convert "$1" -crop "${5}x${6}+${3}+${4}" +repage \
    -fill black +opaque "$2" -fill white -opaque "$2" -format "%[fx:int(mean*w*h)]" info:
}
# The cursor block blinks: looks a few times for its colour in the home cell.
cursor_is() {  # colour
  for _ in $(seq 12); do
    import -window "$win" "$work/cursor.png"
    [ "$(count_colour "$work/cursor.png" "$1" "$ox" "$oy" "$cw" "$ch")" -gt $((cw * ch / 2)) ] &&
      return 0
    sleep 0.1
  done
  return 1
}
cursor_is 'rgb(0,255,0)' || fail "the cursor block is not green while Caps Lock is on"
xdotool windowfocus "$win" 2>/dev/null || true
xdotool key Caps_Lock
cursor_is 'rgb(255,0,0)' || fail "the cursor block is not red once Caps Lock is off"

# CONNECT through the menu and the dialog, with the pty's path typed in; the board side
# records what arrives.
timeout 90 cat "$work/board" >"$work/rx.bin" &
pids+=($!)
e2e_connect
xdotool windowfocus "$win" 2>/dev/null || true

# A hot key as a hand types it: the key goes up while the modifier is still held (xdotool's
# "key alt+7" lets go of Alt first, and the release then carries no Alt).
hot() {  # modifier key...
  local mod="$1"
  shift
  for k in "$@"; do xdotool keydown "$mod" key "$k" keyup "$mod"; done
}

expected=""
# Waits until everything the board received so far is what the steps up to now should send.
expect_rx() {  # printf format of what this step adds; message
  expected+="$1"
  want=$(printf "$expected" | od -An -tx1 | tr -s ' \n' ' ')
  for _ in $(seq 30); do
    got=$(od -An -tx1 "$work/rx.bin" | tr -s ' \n' ' ')
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  fail "$2: the board expected:$(printf "$expected" | od -An -c | tr -s ' ')"
}

# Mouse reporting, switched on by the board.
printf '\033[?1000h' >"$work/board"
sleep 0.3
xdotool mousemove --window "$win" "$(cell_x 1)" "$(cell_y 1)" click 1
expect_rx '\033[M !!\033[M#!!' "a click in (1, 1) with normal tracking"
printf '\033[?1006h' >"$work/board"
sleep 0.3
xdotool mousemove --window "$win" "$(cell_x 10)" "$(cell_y 5)" keydown ctrl click 1 keyup ctrl
expect_rx '\033[<16;10;5M\033[<16;10;5m' "a Ctrl+click in (10, 5) with SGR reports"
xdotool mousemove --window "$win" "$(cell_x 80)" "$(cell_y 24)" click 1
expect_rx '\033[<0;80;24M\033[<0;80;24m' "a click in (80, 24)"
xdotool click 2
expect_rx '' "a middle click sends nothing"
xdotool click 4
expect_rx '\033[A' "the wheel turned up"
xdotool click 5
expect_rx '\033[B' "the wheel turned down"
xdotool keydown shift click 5 keyup shift
expect_rx '\033[C' "the wheel turned down with Shift"
printf '\033[?1000l\033[?1006l' >"$work/board"
sleep 0.3
xdotool click 1 click 4
expect_rx '\033[A' "reporting off: the click sends nothing, the wheel still does"

# Hot keys: break, and the line signals a pty cannot switch, send nothing and keep the link.
hot alt b 1 2 3 4
sleep 0.5
expect_rx '' "the break and line-signal keys"
xdotool search --name "^$work/link:38400" >/dev/null || fail "the line-signal keys dropped the link"

# Alt with a key no hot key takes types its character; Alt+letters and digits do not.
hot alt semicolon minus slash bracketleft x 5
expect_rx ';-/[' "Alt with punctuation"

# The control-string box.
hot alt 7
q=$(wait_window "^Control String Input$") || fail "the control-string box did not open"
sleep 0.3
xdotool windowfocus "$q" 2>/dev/null || true
xdotool type --delay 10 '/27[2Jhi//x/0651'
xdotool key Return
expect_rx '\033[2Jhi/xA1' "the control string typed into the box"
xdotool windowfocus "$win" 2>/dev/null || true

# Ctrl+Space out, and back in to the saved port without a dialog.
hot ctrl space
offline=""
for _ in $(seq 50); do
  name=$(xdotool getwindowname "$win")
  [ "${name#"$work"/link}" = "$name" ] && { offline=1; break; }
  sleep 0.1
done
[ -n "$offline" ] || fail "Ctrl+Space did not disconnect (caption: $name)"
hot ctrl space
wait_window "^$work/link:38400   Graphical VT Terminal" >/dev/null ||
  fail "Ctrl+Space did not reconnect to $work/link"
xdotool search --name "^Connect \. \. \.$" >/dev/null 2>&1 && fail "the reconnect asked"
xdotool type --delay 20 "ok"
expect_rx 'ok' "typed after the reconnect"

# Alt+M opens the menu where the pointer is: one more window of the program shows.
xdotool mousemove --window "$win" 250 120
before=$(xdotool search --onlyvisible --class pelmora64 | wc -l)
hot alt m
sleep 0.4
after=$(xdotool search --onlyvisible --class pelmora64 | wc -l)
[ "$after" -gt "$before" ] || fail "Alt+M opened no menu"
xdotool key Escape
sleep 0.3

# The popup menu, pictured.
xdotool mousemove --window "$win" 200 150 click 3
sleep 0.5
import -window root "$work/popup_full.png"
convert "$work/popup_full.png" -crop "$((WIN_WIDTH + 100))x$((WIN_HEIGHT + 120))+${WIN_X}+${WIN_Y}" \
  +repage "$out_dir/e2e_popup.png"
echo "screenshot: $out_dir/e2e_popup.png"
xdotool key Escape
sleep 0.3

# The select/copy view: silver over the character area, keys go nowhere, Enter leaves it.
printf '\033[2J\033[Hselect me' >"$work/board"
sleep 0.3
xdotool mousemove --window "$win" 200 150 click 3
sleep 0.4
xdotool key Down Down Down Return  # DISCONNECT, LOG to file, select/copy text
sleep 0.4
import -window "$win" "$work/memo.png"
cp "$work/memo.png" "$out_dir/e2e_select_view.png"
silver=$(count_colour "$work/memo.png" 'rgb(192,192,192)' $((ox + 300)) $((oy + 200)) 40 40)
[ "$silver" -eq 1600 ] || fail "the select/copy view is not silver ($silver of 1600 pixels)"
xdotool type --delay 20 "zz"
xdotool key ctrl+c
xdotool key Return
sleep 0.4
expect_rx '' "keys in the select/copy view, and the Enter that left it"
import -window "$win" "$work/after.png"
[ "$(count_colour "$work/after.png" 'rgb(0,0,0)' $((ox + 300)) $((oy + 200)) 40 40)" -eq 1600 ] ||
  fail "the select/copy view did not go away on Enter"
xdotool type --delay 20 "k"
expect_rx 'k' "typed after leaving the view"

# exit: from the bottom of the menu, the makers' notice, then exit.
e2e_exit_from_menu
echo "e2e input: caps lock, mouse reports, wheel, hot keys, control string, reconnect, select view"
