#!/usr/bin/env bash
# pelmora-replay's actions against a stand-in board on a pty: F11 uploads a program to lrzsz's
# rx, F12 downloads one from sx, --paste feeds a file to a board that echoes, --log records.
set -euo pipefail
replay="$1"
command -v socat >/dev/null || { echo "socat missing"; exit 1; }
command -v rx >/dev/null && command -v sx >/dev/null || { echo "lrzsz missing"; exit 1; }
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
# The board is a shell script reading a byte at a time and starting lrzsz: on a loaded machine
# it can fall seconds behind. So the tool's quiet time before it ends is long, and what the
# board writes down is waited for.
idle=5000
until_true() {  # command... -> whether it came true within 30 s
  for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done
  return 1
}

# The board, on its own pty: echoes what it gets (LF after each CR), answers a CAN with ACK,
# takes F11 and F12 as its XMODEM commands, runs rx on the command sent again, and answers
# RUN with the first line it received.
cat > "$work/board.sh" <<'BOARD'
#!/usr/bin/env bash
# (bash's read may see a CR as LF on this tty: either ends a line)
cd "$1"
line=""
while IFS= read -r -n1 -d '' c; do
  case "$c" in
    $'\x18') printf '\x06'; continue ;;
    # An EOT the upload sent again after rx had answered and ended, on a loaded machine.
    $'\x04') continue ;;
    $'\r' | $'\n') ;;
    *)
      line+="$c"
      case "$line" in
        *$'\e[23~') printf 'XMODEM RECEIVE\r\n'; line="" ;;
        *$'\e[24~') printf 'XMODEM SEND\r\n'; sx -b -q src.bin 2>/dev/null; line="" ;;
      esac
      continue ;;
  esac
  case "$line" in
    'XMODEM RECEIVE') LD_PRELOAD="${PELMORA_NO_TCFLUSH_SO:-}" rx -b -q got.bas 2>/dev/null ;;
    'RUN') printf '\nRUN\r\nRUNNING %s\r\n' "$(head -c 14 got.bas)" ;;
    *) printf '%s\r\n' "$line"; printf '%s\n' "$line" >> lines.txt ;;
  esac
  line=""
done
BOARD
chmod +x "$work/board.sh"

board() {
  rm -f "$work/a"
  socat pty,raw,echo=0,link="$work/a" EXEC:"$work/board.sh $work",pty,raw,echo=0 &
  pids+=($!)
  until_true test -e "$work/a" || fail "socat board"
}

# 1. Upload with F11, then run it; the screen shows the counter's end and no time-out. (rx
# waits a second after the EOT for a second one before it gives the prompt back; RUN must
# come after that, or rx takes it.)
printf '10 PRINT "HI"\r\n20 END   \r\n' > "$work/prog.bas"
board
"$replay" --port "$work/a" --baud 115200 --idle "$idle" --file "$work/prog.bas" --press F11 \
  --wait 5000 --type 'RUN\r' --png "$work/run.png" > "$work/out" 2>"$work/err" || fail "upload run status"
printf '10 PRINT "HI"\r20 END\r' > "$work/expected"
truncate -s 128 "$work/expected"
cmp "$work/got.bas" "$work/expected" || fail "uploaded file differs"
grep -q 'RUNNING 10 PRINT "HI"' "$work/out" || fail "RUN after the upload: $(head -5 "$work/out")"
grep -q 'wait\.\.\.' "$work/out" || fail "no counter end on the screen"
! grep -q 'timeout error' "$work/out" || fail "time-out on the screen"
grep -q 'file dialog "XModem LOAD"' "$work/err" || fail "dialog note"
[ -s "$work/run.png" ] || fail "no picture"
kill "${pids[-1]}" 2>/dev/null || true

# 2. Download with F12 into the file named by --file.
head -c 300 /dev/urandom | tr -d '\000' > "$work/src.bin"
printf 'END' >> "$work/src.bin"
board
"$replay" --port "$work/a" --baud 115200 --idle "$idle" --file "$work/saved.bas" --press F12 \
  > "$work/out" 2>"$work/err" || fail "download run status"
size=$(stat -c %s "$work/src.bin")
cmp -n "$size" "$work/saved.bas" "$work/src.bin" || fail "downloaded file differs"
[ "$(tail -c 2 "$work/saved.bas" | xxd -p)" = "0d0a" ] || fail "saved file does not end in CR LF"
! grep -q 'timeout error' "$work/out" || fail "time-out on the download"
kill "${pids[-1]}" 2>/dev/null || true

# 2b. A download of 40,000 bytes traced: the trace holds every block received, though the
# transfer keeps the tool inside one tick from start to end.
head -c 60000 /dev/urandom | tr -d '\000' > "$work/random"
head -c 40000 "$work/random" > "$work/src.bin"
board
"$replay" --port "$work/a" --baud 115200 --idle "$idle" --file "$work/big.bas" --press F12 \
  --trace-rx "$work/trace.txt" > "$work/out" 2>"$work/err" || fail "traced download run status"
cmp -n 40000 "$work/big.bas" "$work/src.bin" || fail "traced download differs"
traced=$(grep -ao ' [0-9]* bytes' "$work/trace.txt" | awk '{s += $1} END {print s + 0}')
[ "$traced" -ge $(( (40000 + 127) / 128 * 132 )) ] || fail "the trace holds $traced bytes"
kill "${pids[-1]}" 2>/dev/null || true

# 3. A paste into the echoing board, recorded in the log.
rm -f "$work/lines.txt"
for i in $(seq 1 40); do printf '%d PRINT "LINE %d"\n' "$((i * 10))" "$i"; done > "$work/paste.bas"
board
"$replay" --port "$work/a" --baud 115200 --idle "$idle" --log "$work/log.txt" \
  --paste "$work/paste.bas" > "$work/out" 2>"$work/err" || fail "paste run status"
same_lines() { diff "$work/lines.txt" "$work/paste.bas" >/dev/null 2>&1; }
until_true same_lines || fail "pasted lines differ"
grep -q '400 PRINT "LINE 40"' "$work/log.txt" || fail "log misses the echo"
[ "$(grep -c PRINT "$work/log.txt")" -ge 40 ] || fail "log incomplete"
kill "${pids[-1]}" 2>/dev/null || true

# 4. A file dialog with no --file counts as cancelled: the upload ends quietly.
board
"$replay" --port "$work/a" --baud 115200 --idle 800 --press F11 > "$work/out" 2>"$work/err" \
  || fail "cancel run status"
grep -q 'file dialog "XModem LOAD": cancelled' "$work/err" || fail "cancel note"
! grep -q 'timeout error' "$work/out" || fail "time-out after a cancel"
# 5. A --file after the F12 whose save dialog it was meant for: the download's data are thrown
# away, which is reported on stderr with status 1, not taken for a success.
board
status=0
"$replay" --port "$work/a" --baud 115200 --idle "$idle" --press F12 --file "$work/late.bas" \
  > "$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "an unused --file gave status $status"
grep -q -- "--file $work/late.bas: no file dialog took it" "$work/err" || fail "unused --file not named"
[ ! -e "$work/late.bas" ] || fail "the late --file was written"
kill "${pids[-1]}" 2>/dev/null || true

echo "replay transfers: passed"
