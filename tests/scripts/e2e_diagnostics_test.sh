#!/usr/bin/env bash
# The diagnostics console for real under Xvfb: connected to a socat pty, "VT and GFX codes"
# from the popup menu opens a second pelmora64 titled "Server" on a shared block only this
# user can open; the board's sequences arrive there in their colours; killing that window
# switches tracing off without a message, a new pick starts a new server on the same block (so
# does destroying the window from another client),
# and the block is gone once the terminal has ended while the server lives on.
# Usage: e2e_diagnostics_test.sh PELMORA_REPLAY PELMORA64
set -euo pipefail
replay="$1"
pelmora="$2"

block=""
# A terminal killed by a failing check cannot remove its block itself.
e2e_cleanup_extra() { [ -n "${block:-}" ] && rm -f "$block"; return 0; }
. "$(dirname "$0")/e2e_lib.sh"
e2e_require socat
e2e_start_xvfb 1280x1024x24
e2e_start_cable

e2e_start_window

# Connect through the dialog, typing the pty's path.
e2e_connect

pick_codes() {  # diagnostics (third from the bottom) -> "VT and GFX codes"
  xdotool mousemove --window "$win" 300 200 click 3
  sleep 0.4
  xdotool key Up Up Up Right
  sleep 0.3
  xdotool key Down Down Return
  sleep 0.2
}
server_pid() {
  for _ in $(seq 100); do
    p=$(pgrep -P "$app" -f "[0-9A-F]{16}$" 2>/dev/null | head -1 || true)
    [ -n "$p" ] && { echo "$p"; return 0; }
    sleep 0.1
  done
  return 1
}
index() {  # offset -> the little-endian 32-bit index stored there
  od -An -t d4 -j "$1" -N 4 "$block" | tr -d ' '
}

pick_codes
server=$(wait_window "^Server$") || fail "no Server window after picking VT and GFX codes"
pid=$(server_pid) || fail "no server process under the terminal"
pids+=($pid)
name=$(tr '\0' '\n' <"/proc/$pid/cmdline" | sed -n 2p)
[ "$(tr '\0' '\n' <"/proc/$pid/cmdline" | wc -l)" -eq 2 ] || fail "the server has more than one argument"
[[ "$name" =~ ^[0-9A-F]{16}$ ]] || fail "block name $name is not 16 hexadecimal digits"
block="/dev/shm/pelmora-$name"
[ "$(stat -c '%a %s %U' "$block")" = "600 65544 $(id -un)" ] ||
  fail "block $(stat -c '%a %s %U' "$block"), want 600 65544 $(id -un)"

# The board's sequences reach the server, which reads them all.
printf '\e[2J\e[1;1HTraced\e[99q\r\n' >"$work/board"
for _ in $(seq 100); do
  w=$(index 65536); r=$(index 65540)
  [ "$w" -gt 0 ] && [ "$w" = "$r" ] && break
  sleep 0.1
done
[ "$w" -gt 0 ] || fail "nothing was traced"
[ "$w" = "$r" ] || fail "the server read $r of $w bytes"
sleep 0.3
import -window "$server" "$work/server.png"
cp "$work/server.png" "$(dirname "$pelmora")/e2e_server.png"
count() {  # colour -> pixels of exactly that colour in the Server window
  convert "$work/server.png" -fill black +opaque "$1" -fill white -opaque "$1" \
    -format "%[fx:int(mean*w*h)]" info:
}
[ "$(count 'rgb(255,255,255)')" -gt 20 ] || fail "no bright white PASS line in the Server window"
[ "$(count 'rgb(128,0,0)')" -gt 100 ] || fail "no red FAIL line in the Server window"
[ "$(count 'rgb(192,192,192)')" -gt 20 ] || fail "no banner in the default grey"

# The window goes: tracing stops without a message, and the next pick starts a new server.
xdotool windowkill "$server"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the server outlived its window"
sleep 0.5
w_before=$(index 65536)
printf '\e[2J' >"$work/board"
sleep 0.5
[ "$(index 65536)" = "$w_before" ] || fail "still tracing after the server ended"
others=$(xdotool search --onlyvisible --name '.' 2>/dev/null | grep -vx "$win" || true)
[ -z "$others" ] || fail "a window appeared: $(xdotool getwindowname "${others%%$'\n'*}")"
pick_codes
wait_window "^Server$" >/dev/null || fail "no new Server window on the second pick"
pid2=$(server_pid) || fail "no second server process"
pids+=($pid2)
[ "$pid2" != "$pid" ] || fail "the old server is still there"
[ "$(tr '\0' '\n' <"/proc/$pid2/cmdline" | sed -n 2p)" = "$name" ] || fail "the second server has another block"

# A window destroyed by another client, not closed through a window manager, ends its server
# too: tracing stops and the next pick starts a new one.
xdotool search --name "^Server$" windowclose
for _ in $(seq 50); do kill -0 "$pid2" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid2" 2>/dev/null && fail "the server outlived its destroyed window"
sleep 0.5
pick_codes
wait_window "^Server$" >/dev/null || fail "no new Server window after the last one was destroyed"
pid3=$(server_pid) || fail "no third server process"
pids+=($pid3)
[ "$pid3" != "$pid2" ] || fail "the server of the destroyed window is still there"

# exit from the menu while connected: the item just above the makers' notice.
xdotool mousemove --window "$win" 300 300 click 3
sleep 0.4
xdotool key Up Up Return
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the terminal did not end"
[ ! -e "$block" ] || fail "the block outlived the terminal"
kill -0 "$pid3" 2>/dev/null || fail "the server ended with the terminal"
kill "$pid3"
echo "e2e diagnostics: server window, coloured trace, restart, block removed"
