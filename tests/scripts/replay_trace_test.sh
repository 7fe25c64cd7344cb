#!/usr/bin/env bash
# pelmora-replay --trace-rx and --trace-codes: the console's trace text with ANSI colours.
set -euo pipefail
replay="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

esc=$'\e'
white="${esc}[97;40m"
yellow="${esc}[93;40m"
cyan="${esc}[97;46m"
green="${esc}[97;42m"
red="${esc}[97;41m"

# Received data: a header, white letters, alternating tokens, an empty line to end the block.
printf 'OK\r\n' > "$work/ok.bin"
"$replay" --trace-rx "$work/rx.txt" "$work/ok.bin" > /dev/null
head -c 5 "$work/rx.txt" | cmp -s - <(printf '%s' "${yellow:0:5}") || fail "rx header colour"
sed -n 1p "$work/rx.txt" | grep -Eq "^${esc}\[93;40m[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}ms   4 bytes"$'\r'"$" \
  || fail "rx header line: $(sed -n 1p "$work/rx.txt" | od -c | head -3)"
want="${white}OK${cyan}<CR>${green}<LF>${white}"$'\r'
[ "$(sed -n 2p "$work/rx.txt")" = "$want" ] || fail "rx body: $(sed -n 2p "$work/rx.txt" | od -c)"
[ "$(sed -n 3p "$work/rx.txt")" = $'\r' ] || fail "rx empty line"
[ "$(sed -n 4p "$work/rx.txt")" = "${esc}[0m" ] || fail "rx final reset"

# A capture of 600 bytes is traced as three received blocks of 250, 250 and 100 bytes.
head -c 600 /dev/zero | tr '\0' 'a' > "$work/long.bin"
"$replay" --trace-rx "$work/long.bin.txt" "$work/long.bin" > /dev/null
[ "$(grep -Eo '[0-9]+ bytes' "$work/long.bin.txt" | tr '\n' ' ')" = "250 bytes 250 bytes 100 bytes " ] \
  || fail "rx blocks: $(grep -Eo '[0-9]+ bytes' "$work/long.bin.txt" | tr '\n' ' ')"
# No line holds more than 72 visible characters.
sed "s/${esc}\[[0-9;]*m//g; s/\r//" "$work/long.bin.txt" | awk 'length($0) > 72 { exit 1 }' \
  || fail "rx line over 72 columns"

# A colour sequence only where the colour changes, so the file can be searched.
printf 'Hello, world\r\n' > "$work/hello.bin"
"$replay" --trace-rx "$work/hello.txt" "$work/hello.bin" > /dev/null
grep -q 'Hello, world' "$work/hello.txt" || fail "grep finds no text in the rx trace"
[ "$(grep -o "${esc}\[" "$work/hello.txt" | wc -l)" -eq 6 ] \
  || fail "colour sequences: $(od -c "$work/hello.txt" | head)"

# Codes: an accepted escape sequence, a rejected one, a rejected graphics command; the
# screen output is unchanged by tracing.
printf '\e[2J\e[99q\x10NOSUCH\r\nX' > "$work/codes.bin"
"$replay" --trace-codes "$work/codes.txt" "$work/codes.bin" > "$work/screen1.txt"
"$replay" "$work/codes.bin" > "$work/screen2.txt"
cmp -s "$work/screen1.txt" "$work/screen2.txt" || fail "tracing changed the screen"
[ "$(sed -n 1p "$work/codes.txt")" = "${white}PASS: <ESC>[2J"$'\r' ] || fail "pass line"
[ "$(sed -n 2p "$work/codes.txt")" = "${red}FAIL: <ESC>[99q${white}"$'\r' ] || fail "esc fail line"
[ "$(sed -n 3p "$work/codes.txt")" = "${red}FAIL: <DLE>NOSUCH${white}"$'\r' ] || fail "dle fail line"

# A raw control byte inside a traced sequence cannot drive the terminal showing the trace.
printf '\e[\e' > "$work/nested.bin"
"$replay" --trace-codes "$work/nested.txt" "$work/nested.bin" > /dev/null
[ "$(tr -cd '\033' < "$work/nested.txt" | wc -c)" -eq "$(grep -o "${esc}\[[0-9;]*m" "$work/nested.txt" | wc -l)" ] \
  || fail "a raw ESC reached the trace file"

# A board's bytes inside a rejected command cannot make a PASS line of their own.
printf '\x10FOO\n\x8FPASS: <DLE>LINE 1,2,3,4\r' > "$work/forged.bin"
"$replay" --trace-codes "$work/forged.txt" "$work/forged.bin" > /dev/null
sed "s/${esc}\[[0-9;]*m//g" "$work/forged.txt" | grep -q '^FAIL: <DLE>FOO' || fail "no FAIL line for the forged stream"
if sed "s/${esc}\[[0-9;]*m//g" "$work/forged.txt" | grep -q '^PASS'; then
  fail "a forged PASS line: $(cat -v "$work/forged.txt")"
fi
[ "$(wc -l < "$work/forged.txt")" -eq 1 ] || fail "the forged stream made more than one line"

# Each option alone traces only its own kind; an unwritable file is an error.
"$replay" --trace-codes "$work/only.txt" "$work/ok.bin" > /dev/null
[ ! -s "$work/only.txt" ] || fail "codes trace of plain text is not empty"
if "$replay" --trace-rx "$work/no/such/dir.txt" "$work/ok.bin" > /dev/null 2>&1; then
  fail "unwritable trace file accepted"
fi
# A disk that fills up is found when the outputs are written: exit 2 and the file named,
# never a success (/dev/full takes the open and fails every write).
if [ -w /dev/full ]; then
  for args in "--trace-rx /dev/full" "--trace-codes /dev/full" "--png /dev/full" "--gfx-png /dev/full"; do
    status=0
    # shellcheck disable=SC2086
    "$replay" $args "$work/codes.bin" > /dev/null 2> "$work/full.err" || status=$?
    [ "$status" -eq 2 ] || fail "$args: exit $status, want 2"
    grep -q 'cannot write /dev/full' "$work/full.err" || fail "$args: $(cat "$work/full.err")"
  done
  status=0
  "$replay" "$work/codes.bin" > /dev/full 2> "$work/full.err" || status=$?
  [ "$status" -eq 2 ] || fail "a report to a full standard output: exit $status, want 2"
  grep -q 'cannot write to standard output' "$work/full.err" || fail "stdout: $(cat "$work/full.err")"
fi
echo "replay trace: passed"
