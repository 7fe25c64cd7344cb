#!/usr/bin/env bash
# pelmora64's command line and the reconnect after a replug, with the real window under Xvfb
# and a board on a socat pty: --help, --version and a mistyped line end at once; a port on the
# command line is connected within 2 s and a typed key reaches the board; the cable killed and
# made again at the same path is connected again within 3 s with the same baud rate, the
# message about its loss closes, and a key reaches the new board; after Ctrl+Space the same
# replug is left alone.
# Usage: e2e_command_line_test.sh PELMORA_REPLAY PELMORA64
set -euo pipefail
pelmora="$2"

e2e_fail_extra() {
  for f in "$work"/rx*.bin; do
    [ -f "$f" ] && echo "  $(basename "$f"): $(od -An -c "$f" | tr -s ' ')"
  done
  for w in $(xdotool search --name . 2>/dev/null); do
    echo "  window $w: $(xdotool getwindowname "$w" 2>/dev/null)"
  done
  return 0
}
. "$(dirname "$0")/e2e_lib.sh"
e2e_require socat od

# The forms that end before any window: no display is needed for them.
out=$(DISPLAY= "$pelmora" --help) || fail "--help exited with status $?"
grep -q '^Usage: pelmora64 \[--baud N\] \[--frame D-P-S\] \[PORT\]$' <<<"$out" ||
  fail "--help printed no usage: $out"
out=$(DISPLAY= "$pelmora" --version) || fail "--version exited with status $?"
[[ "$out" =~ ^pelmora64\ [0-9]+\.[0-9]+ ]] || fail "--version printed: $out"
set +e
DISPLAY= "$pelmora" --bogus >"$work/bogus.out" 2>"$work/bogus.err"
status=$?
set -e
[ "$status" -eq 2 ] || fail "--bogus exited with status $status, not 2"
[ ! -s "$work/bogus.out" ] || fail "--bogus wrote to standard output"
[ "$(wc -l <"$work/bogus.err")" -eq 1 ] || fail "--bogus wrote $(cat "$work/bogus.err")"
grep -q -- '--bogus.*usage: pelmora64' "$work/bogus.err" ||
  fail "--bogus's line names neither the problem nor the usage: $(cat "$work/bogus.err")"

e2e_start_xvfb 1024x768x24
cable=0
plug() {  # a new cable at the same two paths, with the board side recorded in rx$cable.bin
  cable=$((cable + 1))
  e2e_start_cable
  socat_pid=${pids[-1]}
  timeout 90 cat "$work/board" >"$work/rx$cable.bin" 2>/dev/null &
  pids+=($!)
}
unplug() {  # socat killed: both links go, and the pty with them
  kill "$socat_pid"
  wait "$socat_pid" 2>/dev/null || true
  until_true test ! -e "$work/link" || fail "socat left $work/link behind"
}
received() {  # text -> whether the current board has received exactly it
  [ "$(cat "$work/rx$cable.bin" 2>/dev/null)" = "$1" ]
}
caption() { xdotool getwindowname "$win" 2>/dev/null || true; }
connected() { [[ "$(caption)" == "$work/link:115200   Graphical VT Terminal"* ]]; }
offline() { [[ "$(caption)" == "Graphical VT Terminal"* ]]; }
within() {  # seconds command... -> whether it came true within that many seconds
  local end=$(($(date +%s%N) + $1 * 1000000000))
  shift
  while [ "$(date +%s%N)" -lt "$end" ]; do
    "$@" && return 0
    sleep 0.05
  done
  "$@"
}
# The "port gone" message.
message_box() { xdotool search --onlyvisible --name '^Pelmora - Error$' 2>/dev/null | head -1; }
message_up() { [ -n "$(message_box)" ]; }
message_gone() { [ -z "$(message_box)" ]; }
type_key() {  # char: typed into the main window
  xdotool windowfocus "$win" 2>/dev/null || true
  sleep 0.2
  xdotool type --delay 20 "$1"
}

plug
started=$(date +%s%N)
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=xcb "$pelmora" --baud 115200 "$work/link" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
win=$(wait_window "Graphical VT Terminal") || fail "the main window never showed"
within 2 connected || fail "not connected 2 s after start (caption: $(caption))"
echo "connected $((($(date +%s%N) - started) / 1000000)) ms after start"
type_key a
until_true received a || fail "the key typed after the start did not reach the board"

# The board goes away and comes back at the same path. The message that it went stays up
# while it is away, and closes by itself when it is back: keys reach the board at once.
unplug
until_true offline ||
  fail "the link was not lost when the cable went"
until_true message_up || fail "no message said that the port had gone"
plug
replugged=$(date +%s%N)
within 3 connected || fail "not connected again 3 s after the replug (caption: $(caption))"
echo "connected again $((($(date +%s%N) - replugged) / 1000000)) ms after the replug"
until_true message_gone || fail "the message that the port had gone stayed up after its return"
type_key b
until_true received b || fail "the key typed after the reconnect did not reach the new board"
import -window root "$work/reconnected.png" 2>/dev/null || true

# Closed by hand: the same replug stays offline.
xdotool windowfocus "$win" 2>/dev/null || true
xdotool keydown ctrl key space keyup ctrl
until_true offline ||
  fail "Ctrl+Space did not disconnect (caption: $(caption))"
unplug
plug
sleep 3.5
offline ||
  fail "connected again by itself after Ctrl+Space (caption: $(caption))"
message_gone ||
  fail "a message came up for a link the user had closed"

# exit from the bottom of the menu: the port and its settings are remembered.
e2e_exit_from_menu
cfg="$work/home/.config/Pelmora64/Pelmora64.cfg"
[ -f "$cfg" ] || fail "no settings were saved at exit"
lines=$(tr -d '\r' <"$cfg")
grep -qxF "$work/link" <<<"$lines" || fail "the port was not saved at exit"
grep -qx '115200' <<<"$lines" || fail "the baud rate was not saved at exit"
echo "e2e command line: --help, --version, --bogus, PORT at start, replug, Ctrl+Space, saved"
