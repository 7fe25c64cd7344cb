#!/usr/bin/env bash
# The real window under Xvfb with a board on a socat pty, typed on fr, ru, de, us and us intl
# layouts set with setxkbmap, keys pressed by keycode with xdotool (so "the AZERTY 1 key" is
# the key, not a character): dead keys and e arrive as one Latin-1 byte; Alt and Ctrl with the
# AZERTY digit row act as the digit keys (DTR seen through the line-signal call, no box
# opened); Ctrl+С on a Cyrillic layout sends 03; chords act the same when the modifier is let
# go first; a held Up repeats and a held F5 is sent once; Alt+wheel sends the cursor keys; the
# select/copy view of a full screen holds all 24 rows, each on its screen row.
# Usage: e2e_keyboards_test.sh PELMORA_REPLAY PELMORA64
set -euo pipefail
replay="$1"
pelmora="$2"
out_dir="$(dirname "$pelmora")"

e2e_fail_extra() {
  [ -f "$work/rx.bin" ] && echo "  the board received: $(od -An -tx1 "$work/rx.bin" | tr -s ' \n' ' ')"
  [ -f "$work/ioctl.txt" ] && sed 's/^/  ioctl: /' "$work/ioctl.txt" | tail -20
  return 0
}
. "$(dirname "$0")/e2e_lib.sh"
e2e_require socat od setxkbmap strace
# -noreset: the layout set before the program connects must outlive setxkbmap's connection.
e2e_start_xvfb 1024x768x24 -noreset
e2e_start_cable

read -r _ cw ch < <("$replay" </dev/null 2>/dev/null | grep "^cell ")

# AZERTY before the program starts; later layouts change while it runs.
setxkbmap fr

# Under strace from the start, so the line-signal calls can be seen (a pty has no DTR line to
# look at); a tracer that is the program's parent needs no ptrace rights beyond the user's.
strace -f -qq -e trace=ioctl -e signal=none -o "$work/ioctl.txt" \
  env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=xcb "$pelmora" >"$work/app.log" 2>&1 &
tracer=$!
pids+=($tracer)
until_true pgrep -P "$tracer" >/dev/null || fail "pelmora64 did not start under strace"
app=$(pgrep -P "$tracer")

win=$(wait_window "^Graphical VT Terminal") || fail "the main window never showed its caption"
eval "$(xdotool getwindowgeometry --shell "$win" | sed 's/^/WIN_/')"
ox=4
oy=$((WIN_HEIGHT - 4 - 24 * ch))

timeout 120 cat "$work/board" >"$work/rx.bin" &
pids+=($!)
e2e_connect
xdotool windowfocus "$win" 2>/dev/null || true
sleep 0.3

# A new layout while the program runs; the window reloads its keymap from the server's notice.
layout() {
  setxkbmap "$@"
  sleep 1
}

expected=""
expect_rx() {  # printf format of what this step adds; message
  expected+="$1"
  want=$(printf "$expected" | od -An -tx1 | tr -s ' \n' ' ')
  for _ in $(seq 100); do
    got=$(od -An -tx1 "$work/rx.bin" | tr -s ' \n' ' ')
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  fail "$2: the board expected:$want"
}

# Keycodes of a pc105 board (evdev + 8).
k1=10 k2=11 k0=19 kA=24 kE=26 kCircumflex=34 kD=40 kC=54 kF5=71

# A dead circumflex then e; the digit row's own characters; the accents typed as Latin-1.
xdotool key --delay 40 $kCircumflex $kE $k1 $k2
expect_rx '\xea&\xe9' "fr: dead circumflex then e, the & and the e-acute keys"

# The line-signal calls, counted from here on.
from=$(wc -l <"$work/ioctl.txt")
dtr_calls() { tail -n "+$((from + 1))" "$work/ioctl.txt" | grep -c "TIOCMBI$1, \[TIOCM_DTR\]" || true; }
until_dtr() { until_true test "$(dtr_calls "$1")" -ge "$2"; }

# Alt + the AZERTY 1 key, the 1 released first, then Alt released first: DTR raised twice.
xdotool keydown alt key $k1 keyup alt
until_dtr S 1 || fail "fr: Alt + the 1 key (&) raised no DTR"
xdotool keydown alt keydown $k1 keyup alt keyup $k1
until_dtr S 2 || fail "fr: Alt + the 1 key released Alt first raised no DTR"
sleep 0.5
xdotool search --name "^Control String Input$" >/dev/null 2>&1 &&
  fail "fr: Alt + the 1 key opened the control-string box"
# Alt + the 2 key (e-acute) drops DTR, Alt let go first.
xdotool keydown alt keydown $k2 keyup alt keyup $k2
until_dtr C 1 || fail "fr: Alt + the 2 key released Alt first dropped no DTR"
expect_rx '' "fr: the line-signal keys send nothing"

# Ctrl + the 0 key (a-grave) is Ctrl+0; Ctrl + the A key of AZERTY is Ctrl+A.
xdotool keydown ctrl key $k0 key $kA keyup ctrl
expect_rx '\x00\x01' "fr: Ctrl + the 0 key and Ctrl+A"

# Shift+F5 with Shift let go first is still Shift+F5.
xdotool keydown shift keydown $kF5 keyup shift keyup $kF5
expect_rx '\033[28~' "Shift+F5 released Shift first"

# Held keys, which the X server repeats: Up is sent again at each repeat; F5, sent on release,
# only once, however late a loaded machine hands the repeats over.
sent_since() {  # what the board received beyond the expected bytes, in hex
  tail -c +$(($(printf "$expected" | wc -c) + 1)) "$work/rx.bin" | od -An -tx1 | tr -s ' \n' ' '
}
xdotool keydown Up
sleep 1.5
xdotool keyup Up
ups="" last="-"
for _ in $(seq 100); do
  ups=$(sent_since)
  [ "$ups" = "$last" ] && [ -n "${ups// /}" ] && break
  last="$ups"
  sleep 0.3
done
n_up=$(echo "$ups" | grep -o '1b 5b 41' | wc -l)
[ "$ups" = "$(for _ in $(seq "$n_up"); do printf ' 1b 5b 41'; done) " ] && [ "$n_up" -ge 3 ] ||
  fail "Up held for 1.5 s: the board received $ups"
for _ in $(seq "$n_up"); do expected+='\033[A'; done
xdotool keydown $kF5
sleep 3
xdotool keyup $kF5
expect_rx '\033[15~' "F5 held for 3 s"

# Cyrillic, switched while the program runs: Ctrl+С is Ctrl+C; the letter itself types
# nothing (not Latin-1); the digits stay digits.
layout ru
xdotool keydown ctrl key $kC keyup ctrl
xdotool key --delay 40 $kC $k1
expect_rx '\x031' "ru: Ctrl+С, С, 1"

# QWERTZ: Ctrl + the Z key (where US has Y) is Ctrl+Z; the key at US Z types y.
layout de
xdotool keydown ctrl key 29 keyup ctrl
xdotool key 52
expect_rx '\x1ay' "de: Ctrl+Z and y"

# US international: dead acute then e.
layout us -variant intl
xdotool key --delay 40 48 $kE
expect_rx '\xe9' "us intl: dead acute then e"

# Alt+wheel: X11 turns it into a horizontal turn; it still sends the cursor keys.
layout us
xdotool mousemove --window "$win" 300 200
xdotool keydown alt click 4 keyup alt
expect_rx '\033[A' "Alt+wheel up"
xdotool keydown alt click 5 keyup alt
expect_rx '\033[B' "Alt+wheel down"

# The select/copy view of a full screen: text on the odd rows only, so a view whose lines are
# taller than the cells shows ink where the screen has none and loses the last rows.
screen=$'\033[2J'
for r in $(seq 1 2 23); do screen+=$(printf '\033[%d;1Hrow%02d row%02d row%02d' "$r" "$r" "$r" "$r"); done
printf '%s' "$screen" >"$work/board"
ink() {  # row, first pixel line in the row, lines[, picture, -negate] -> dark (with -negate) or
  # light pixels where the row's text goes
  convert "${4:-$work/memo.png}" -crop "$((17 * cw))x${3}+${ox}+$((oy + ($1 - 1) * ch + $2))" \
    +repage -colorspace gray -threshold 50% ${5--negate} -format "%[fx:int(mean*w*h)]" info:
}
# The view is a snapshot: taken before the board's last row was shown, it would lack it.
last_row_shown() {
  import -window "$win" "$work/screen.png"
  [ "$(ink 23 2 $((ch - 4)) "$work/screen.png" "")" -gt 0 ]
}
until_true last_row_shown || fail "the board's last text row never showed on the screen"
menu 300 200 Down Down Down Return  # DISCONNECT, LOG to file, select/copy text
rows_in_place() {  # text on each odd row, none on the even ones; else says where
  import -window "$win" "$work/memo.png"
  local r n
  for r in $(seq 1 24); do
    n=$(ink "$r" 2 $((ch - 4)))
    if [ $((r % 2)) -eq 1 ] && [ "$n" -eq 0 ]; then
      echo "the copy view shows nothing on row $r" >"$work/rows.txt"
      return 1
    fi
    if [ $((r % 2)) -eq 0 ] && [ "$n" -ne 0 ]; then
      echo "the copy view shows text on the empty row $r ($n pixels)" >"$work/rows.txt"
      return 1
    fi
  done
}
for _ in $(seq 20); do rows_in_place && break; sleep 0.25; done
cp "$work/memo.png" "$out_dir/e2e_select_view_full.png"
echo "screenshot: $out_dir/e2e_select_view_full.png"
rows_in_place || fail "$(cat "$work/rows.txt")"
xdotool key Return
sleep 0.3
expect_rx '' "the copy view sends nothing"

menu 300 300 Up Up Return  # exit
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the window did not close"
wait "$tracer" || fail "pelmora64 exited with status $?"
echo "e2e keyboards: fr and us-intl dead keys, AZERTY digit row under Alt and Ctrl, ru Ctrl+C, de Ctrl+Z, chords, held keys, Alt+wheel, 24-row copy view"
