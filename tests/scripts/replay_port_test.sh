#!/usr/bin/env bash
# pelmora-replay on a live pseudo-terminal: bytes in, answers out on the port, and a far end
# that goes away ends the link with its message.
set -euo pipefail
replay="$1"
command -v socat >/dev/null || { echo "socat missing"; exit 1; }
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

pair() {
  socat pty,raw,echo=0,link="$work/a" pty,raw,echo=0,link="$work/b" &
  pids+=($!)
  for _ in $(seq 50); do [ -e "$work/a" ] && [ -e "$work/b" ] && return; sleep 0.1; done
  fail "socat pair"
}

# 1. Text, graphics and the three answers; then silence ends the run.
pair
( sleep 0.5; printf 'Board says hi\r\n\x10LINE 0,0,100,100\r\n\x05\x1b[6n\x10?\r' > "$work/b" ) &
timeout 5 cat "$work/b" > "$work/answers" &
catpid=$!
"$replay" --port "$work/a" --baud 115200 --idle 1200 > "$work/out" 2>"$work/err" || fail "exit status"
wait "$catpid" || true
[ "$(sed -n 1p "$work/out" | cut -c1-13)" = "Board says hi" ] || fail "text"
[ "$(sed -n 29p "$work/out")" = "link 2 0" ] || fail "link line: $(sed -n 29p "$work/out")"
grep -q '^sent 061b5b323b3152' "$work/out" || fail "sent line"
[ "$(xxd -p "$work/answers" | tr -d '\n' | cut -c1-14)" = "061b5b323b3152" ] || fail "answers on the wire"
kill "${pids[0]}"; pids=()
rm -f "$work/a" "$work/b"

# 2. The far end closes, as an unplugged adapter does (its node vanishes): device-gone
# error, message on stderr, state 0.
pair
( sleep 0.8; printf 'bye\r\n' > "$work/b"; sleep 0.3; kill "${pids[0]}" ) &
timeout 10 "$replay" --port "$work/a" --idle 8000 > "$work/out" 2>"$work/err" || fail "exit status 2"
sed -n 29p "$work/out" | grep -Eq '^link 0 37$' || fail "link error line: $(sed -n 29p "$work/out")"
grep -q "Unable to locate serial port" "$work/err" || fail "message text"
[ "$(sed -n 1p "$work/out" | cut -c1-3)" = "bye" ] || fail "text before close"

# 3. A port that does not exist: message on stderr, status 2.
set +e
"$replay" --port "$work/nothing" > /dev/null 2>"$work/err"
status=$?
set -e
[ "$status" -eq 2 ] || fail "missing port status $status"
[ -s "$work/err" ] || fail "missing port message"
# 4. A log that reaches the file-size limit stops as a full disk would stop it: the run goes on
# to its end, then names the log on stderr and ends with status 2 (killed by SIGXFSZ, 153).
pair
( sleep 0.5; for i in $(seq 200); do printf 'line %03d of a long session\r\n' "$i"; done > "$work/b" ) &
status=0
( ulimit -f 2; exec "$replay" --port "$work/a" --baud 115200 --idle 1500 --log "$work/big.log" \
  > "$work/out" 2>"$work/err" ) || status=$?
[ "$status" -eq 2 ] || fail "a log past the size limit gave status $status"
grep -q -- "--log $work/big.log: a write failed" "$work/err" || fail "the cut log not named"
grep -q 'line 200 of a long session' "$work/out" || fail "the run did not go on to the end"
[ "$(stat -c %s "$work/big.log")" -le 2048 ] || fail "the log grew past the limit"
kill "${pids[-1]}" 2>/dev/null || true

echo "replay port: passed"
