#!/usr/bin/env bash
# The desktop ends the real window under Xvfb: SIGTERM (log-out), SIGHUP and SIGINT each end
# it as closing it does, from the event loop: exit status 0, the configuration written, the
# console server's shared block gone, each step of the fade-out sent to the display. Then the display server dies under a running window:
# the settings are still saved and the block removed before the process ends.
# Usage: e2e_shutdown_test.sh PELMORA_REPLAY PELMORA64
set -euo pipefail
pelmora="$2"

. "$(dirname "$0")/e2e_lib.sh"
e2e_require xprop
e2e_start_xvfb 1024x768x24
xvfb=${pids[-1]}
cfg="$work/config/Pelmora64/Pelmora64.cfg"

start_app() {
  HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    QT_QPA_PLATFORM=xcb "$pelmora" >>"$work/app.log" 2>&1 &
  app=$!
  pids+=($app)
  win=$(wait_window "^Graphical VT Terminal") || fail "the main window never showed"
  sleep 0.5
}
closed() { ! kill -0 "$app" 2>/dev/null; }
server_pid() {
  for _ in $(seq 100); do
    p=$(pgrep -P "$app" -f "[0-9A-F]{16}$" 2>/dev/null | head -1 || true)
    [ -n "$p" ] && { echo "$p"; return 0; }
    sleep 0.1
  done
  return 1
}
block_of() {  # the server's argument -> its block in /dev/shm, under either naming
  for b in "/dev/shm/$1" "/dev/shm/pelmora-$1"; do [ -e "$b" ] && { echo "$b"; return 0; }; done
  return 1
}

for sig in TERM HUP INT; do
  rm -rf "$work/config"
  start_app
  # diagnostics (third from the bottom) -> "Rx Data -> console": the block is made.
  menu 300 200 Up Up Up Right
  sleep 0.3
  xdotool key Down Return
  server=$(server_pid) || fail "SIG$sig: no console server under the terminal"
  pids+=($server)
  name=$(tr '\0' '\n' <"/proc/$server/cmdline" | sed -n 2p)
  block=$(block_of "$name") || fail "SIG$sig: no shared block for $name"
  # Every step of the fade-out reaches the display server, where a compositor shows it.
  xprop -id "$win" -spy _NET_WM_WINDOW_OPACITY >"$work/opacity.log" 2>&1 &
  spy=$!
  pids+=($spy)
  sleep 0.3
  kill -"$sig" "$app"
  until_true closed || fail "SIG$sig did not end the program"
  status=0
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || fail "SIG$sig: exit status $status, want 0 as after closing the window"
  [ -f "$cfg" ] || fail "SIG$sig: no configuration written at $cfg"
  [ "$(head -1 "$cfg" | tr -d '\r')" = v5testB ] || fail "SIG$sig: the configuration is not whole"
  [ "$(wc -l <"$cfg")" -eq 33 ] || fail "SIG$sig: $(wc -l <"$cfg") lines written, want 33"
  [ ! -e "$block" ] || fail "SIG$sig: the block $block stayed in /dev/shm"
  kill "$server" "$spy" 2>/dev/null || true
  steps=$(sort -u "$work/opacity.log" | grep -c 'CARDINAL' || true)
  [ "$steps" -ge 20 ] || fail "SIG$sig: $steps opacity values reached the X server, want the fade's 22"
done

# The display goes away: Qt ends the process, which saves what it can first.
rm -rf "$work/config"
start_app
menu 300 200 Up Up Up Right
sleep 0.3
xdotool key Down Return
server=$(server_pid) || fail "no console server before the display went"
pids+=($server)
block=$(block_of "$(tr '\0' '\n' <"/proc/$server/cmdline" | sed -n 2p)") || fail "no block"
kill "$xvfb"
until_true closed || fail "the program outlived its display"
wait "$app" || true
[ -f "$cfg" ] || fail "nothing saved when the display connection broke"
[ ! -e "$block" ] || fail "the block $block stayed after the display went"
grep -q "display is gone" "$work/app.log" || fail "no word on standard error about the display"
echo "e2e shutdown: SIGTERM, SIGHUP and SIGINT saved and removed the block; a lost display saved and removed the block"
