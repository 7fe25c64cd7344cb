#!/usr/bin/env bash
# pelmora-replay's --press: each named key puts on the wire the bytes the window's key sends
# (key down, then its character unless the key down took it, then key up).
set -euo pipefail
replay="$1"
command -v socat >/dev/null || { echo "socat missing"; exit 1; }
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

socat pty,raw,echo=0,link="$work/a" pty,raw,echo=0,link="$work/b" &
pids+=($!)
for _ in $(seq 50); do [ -e "$work/a" ] && [ -e "$work/b" ] && break; sleep 0.1; done
[ -e "$work/b" ] || fail "socat pair"
cat "$work/b" > "$work/wire" &
pids+=($!)

# key, bytes on the wire (hex)
cases=(
  "Enter 0d"
  "Escape 1b"
  "Backspace 08"
  "Tab 09"
  "Up 1b5b41"
  "Down 1b5b42"
  "Right 1b5b43"
  "Left 1b5b44"
  "Home 1b5b317e"
  "End 1b5b347e"
  "PageUp 1b5b357e"
  "PageDown 1b5b367e"
  "Insert 1b5b327e"
  "Delete 7f"
  "F1 1b5b31317e"
  "F10 1b5b32317e"
)
seen=0
for c in "${cases[@]}"; do
  read -r key want <<< "$c"
  "$replay" --port "$work/a" --baud 115200 --idle 200 --press "$key" > "$work/out" \
    2>"$work/err" || fail "$key: exit status $(cat "$work/err")"
  sleep 0.1
  got=$(tail -c +"$((seen + 1))" "$work/wire" | xxd -p | tr -d '\n')
  seen=$(stat -c %s "$work/wire")
  [ "$got" = "$want" ] || fail "--press $key sent '$got', want '$want'"
done
echo "replay keys: passed"
