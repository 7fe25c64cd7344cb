#!/usr/bin/env bash
# pelmora-replay prints exactly 24 rows of 80 bytes, then cursor, sent, bell and cell lines.
set -euo pipefail
replay="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf 'Hi\r\n\x1b[31mthere\x1b[6n\x05\a\a' > "$work/in.bin"
"$replay" --connected --png "$work/screen.png" "$work/in.bin" > "$work/out.txt"
[ "$(wc -l < "$work/out.txt")" -eq 28 ] || fail "line count"
head -24 "$work/out.txt" | awk 'length($0) != 80 { exit 1 }' || fail "row width"
[ "$(sed -n 1p "$work/out.txt")" = "Hi$(printf '%78s' '')" ] || fail "row 1"
[ "$(sed -n 2p "$work/out.txt" | cut -c1-5)" = "there" ] || fail "row 2"
[ "$(sed -n 25p "$work/out.txt")" = "cursor 6 2" ] || fail "cursor"
[ "$(sed -n 26p "$work/out.txt")" = "sent 1b5b323b365206" ] || fail "sent"
[ "$(sed -n 27p "$work/out.txt")" = "bell 2" ] || fail "bell"
sed -n 28p "$work/out.txt" | grep -Eq '^cell 8 1[2-6]$' || fail "cell"
[ -s "$work/screen.png" ] || fail "png"

# Offline: nothing is sent, and the line keeps its trailing space.
"$replay" "$work/in.bin" < /dev/null | sed -n 26p | grep -qx 'sent ' || fail "offline sent"
# Standard input, and a pending wrap reported as column 81.
printf '%080d' 0 | "$replay" | sed -n 25p | grep -qx 'cursor 81 1' || fail "stdin / wrap"
# --bench prints one figure line.
"$replay" --bench "$work/in.bin" | grep -Eq '^bytes=[0-9]+ seconds=[0-9.]+ MBps=[0-9.]+$' || fail "bench"
# An input of nothing but requests: the sent line keeps the first MiB of answers (ENQ is
# answered with ACK) and stderr says how many more went, so memory stays bounded.
head -c 1100000 /dev/zero | tr '\0' '\005' > "$work/enq.bin"
"$replay" --connected "$work/enq.bin" > "$work/enq.txt" 2> "$work/enq.err"
[ "$(sed -n 26p "$work/enq.txt" | wc -c)" -eq $((5 + 2 * 1048576 + 1)) ] || fail "sent line not bounded"
grep -q 'first 1048576 bytes sent; 51424 more' "$work/enq.err" || fail "no word of the bound: $(cat "$work/enq.err")"
echo "replay format: passed"
