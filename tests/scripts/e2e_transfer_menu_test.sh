#!/usr/bin/env bash
# The real window under Xvfb: a download from a board keeps running while the popup menu is
# open. The board starts sending on F12, and once five blocks are through the test opens the
# menu and holds it open; the board must see the rest of its blocks and its EOT acknowledged
# before the menu closes.
# Usage: e2e_transfer_menu_test.sh PELMORA_REPLAY PELMORA64
set -euo pipefail
pelmora="$2"

. "$(dirname "$0")/e2e_lib.sh"
e2e_require socat python3
e2e_start_xvfb 1024x768x24
e2e_start_cable

e2e_start_window
e2e_connect

# The board: XMODEM SEND on F12, then 40 blocks, each until it is acknowledged; after the
# fifth it waits for the menu to be open before it goes on.
cat >"$work/board.py" <<'BOARD'
import os, sys, time
work = sys.argv[1]
fd = os.open(work + "/board", os.O_RDWR | os.O_NOCTTY)
open(work + "/board_ready", "w").close()
def get(timeout):
    end = time.time() + timeout
    while time.time() < end:
        import select
        if select.select([fd], [], [], 0.05)[0]:
            return os.read(fd, 1)[0]
    return -1
seen = b""
while b"\x1b[24~" not in seen:
    seen += os.read(fd, 64)
os.write(fd, b"XMODEM SEND\r\n")
while get(30) != 0x15:
    pass
def deliver(unit):
    for _ in range(10):
        os.write(fd, unit)
        a = get(5)
        if a == 0x06:
            return True
    return False
for n in range(1, 41):
    data = bytes((n * 7 + i) % 94 + 33 for i in range(128))
    if not deliver(bytes([1, n, 255 - n]) + data + bytes([sum(data) % 256])):
        sys.exit(1)
    if n == 5:
        open(work + "/menu_now", "w").close()
        while not os.path.exists(work + "/menu_open"):
            time.sleep(0.05)
if not deliver(b"\x04") and not deliver(b"\x04"):
    sys.exit(1)
open(work + "/done", "w").close()
BOARD
timeout 120 python3 "$work/board.py" "$work" &
pids+=($!)

# The announcement must come within the F12 key's 250 ms window: a board still starting up
# on a loaded machine would miss it.
until_true test -e "$work/board_ready" || fail "the board never opened its end"
xdotool windowfocus "$win" 2>/dev/null || true
until_true focused "$win" || fail "the main window did not take the keyboard"
sleep 0.3
xdotool key F12
until_true test -e "$work/menu_now" || fail "the download did not start"
before=$(app_windows)
xdotool mousemove --window "$win" 300 200 click 3
until_true test "$(app_windows)" -gt "$before" || fail "the popup menu did not open"
touch "$work/menu_open"
done_within() {  # seconds -> whether the board finished while the menu stayed open
  for _ in $(seq $(($1 * 10))); do
    [ -e "$work/done" ] && return 0
    sleep 0.1
  done
  return 1
}
finished=0
done_within 10 && finished=1
still_open=$(app_windows)
import -window root "$work/menu.png"
cp "$work/menu.png" "$(dirname "$pelmora")/e2e_transfer_menu.png"
echo "screenshot: $(dirname "$pelmora")/e2e_transfer_menu.png"
xdotool key Escape
[ "$finished" -eq 1 ] || fail "the download stalled while the popup menu was open"
[ "$still_open" -gt "$before" ] || fail "the menu had closed before the download ended"
echo "transfer under the menu: passed"
