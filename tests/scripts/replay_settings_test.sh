#!/usr/bin/env bash
# pelmora-replay --config renders with the user's settings: font and cell, font colour, slashed
# zero, swapped black and white, palette file; damaged files behave as at start-up.
set -euo pipefail
replay="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v convert >/dev/null || { echo "FAIL: convert is missing"; exit 1; }

# lines 1..17 of a configuration, then the default palette
head17() {  # font size height adjW adjH slashed colour
  printf 'v5testB\r\n/dev/ttyS0\r\n9600\r\n8-N-1\r\n%s\r\n%s\r\n%s\r\n%s\r\n%s\r\n0\r\n0\r\n0\r\n0\r\n%s\r\n%s\r\n0\r\n50\r\n' \
    "$@"
}
palette() {
  for c in 000000 000080 008000 008080 800000 800080 808000 C0C0C0 808080 0000FF 00FF00 00FFFF \
    FF0000 FF00FF FFFF00 FFFFFF; do printf '0x%s\r\n' "$c"; done
}
pixel() {  # png x y -> "r,g,b"
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
count() {  # png colour x y w h -> pixels of exactly that colour
  convert "$1" -crop "${5}x${6}+${3}+${4}" +repage -fill black +opaque "$2" -fill white \
    -opaque "$2" -format "%[fx:int(mean*w*h)]" info:
}
cell() { grep '^cell ' | cut -d' ' -f2-; }

printf '0000\r\n' >"$work/in.bin"
plain=$("$replay" "$work/in.bin" | cell)

# A 20-pixel font with the cell widened by 2, red text, slashed zeros.
{ head17 "DejaVu Sans Mono" -15 20 2 1 1 1; palette; } >"$work/red.cfg"
"$replay" --config "$work/red.cfg" --png "$work/red.png" "$work/in.bin" >"$work/red.txt"
read -r w h < <(cell <"$work/red.txt")
[ "$w $h" != "$plain" ] || fail "the configured font gave the built-in cell $plain"
[ "$(identify -format '%w %h' "$work/red.png")" = "$((80 * w)) $((24 * h))" ] || fail "picture size"
[ "$(count "$work/red.png" 'rgb(255,0,0)' 0 0 $((4 * w)) "$h")" -gt 40 ] || fail "text is not red"
[ "$(count "$work/red.png" 'rgb(255,255,255)' 0 0 $((4 * w)) "$h")" -eq 0 ] || fail "white text"
# The slashed zero has ink where the plain one's hollow is: the centre of the cell.
{ head17 "DejaVu Sans Mono" -15 20 2 1 0 1; palette; } >"$work/plain0.cfg"
"$replay" --config "$work/plain0.cfg" --png "$work/plain0.png" "$work/in.bin" >/dev/null
cmp -s "$work/red.png" "$work/plain0.png" && fail "slashed and plain zeros look the same"

# Swapped black and white from a file that ends after line 17: the default palette, swapped.
head17 "DejaVu Sans Mono" 12 -16 0 0 0 8 >"$work/swap.cfg"
"$replay" --config "$work/swap.cfg" --png "$work/swap.png" "$work/in.bin" >/dev/null
[ "$(pixel "$work/swap.png" $((40 * w)) 200)" = "255,255,255" ] || fail "swapped ground not white"

# A palette file: good ones override the configuration's palette, a bad one gives the default
# palette and the message, and the tool goes on.
{ for i in $(seq 16); do printf '0x%s entry\n' "$([ "$i" = 10 ] && echo 00FF00 || echo 101010)"; done; } >"$work/green.pal"
"$replay" --config "$work/red.cfg" --palette "$work/green.pal" --png "$work/green.png" \
  "$work/in.bin" >/dev/null 2>"$work/green.err"
grep -q "PAL file" "$work/green.err" && fail "a good palette file was rejected"
[ "$(count "$work/green.png" 'rgb(0,255,0)' 0 0 $((4 * w)) "$h")" -gt 40 ] || fail "not green"
printf '0x000000\tblack\n' >"$work/bad.pal"
"$replay" --config "$work/red.cfg" --palette "$work/bad.pal" --png "$work/bad.png" \
  "$work/in.bin" >/dev/null 2>"$work/bad.err" || fail "a bad palette file stopped the tool"
grep -q "Error reading .PAL file, using default VT palette" "$work/bad.err" || fail "no message"
[ "$(count "$work/bad.png" 'rgb(255,0,0)' 0 0 $((4 * w)) "$h")" -gt 40 ] || fail "not default"

# Files of any content never crash it; a missing one is refused before anything is read.
head -c 4096 /dev/urandom >"$work/noise.cfg"
"$replay" --config "$work/noise.cfg" "$work/in.bin" >/dev/null 2>&1 || fail "noise crashed it"
{ printf 'v5testB\r\n'; head -c 2000 /dev/urandom; } >"$work/noise2.cfg"
"$replay" --config "$work/noise2.cfg" --palette "$work/noise.cfg" "$work/in.bin" >/dev/null 2>&1 ||
  fail "noise after the header crashed it"
if "$replay" --config "$work/none.cfg" "$work/in.bin" >"$work/none.out" 2>"$work/none.err"; then
  fail "a missing configuration file was taken for the built-in settings"
fi
grep -q -- "--config: cannot read $work/none.cfg" "$work/none.err" || fail "missing file: $(cat "$work/none.err")"
[ ! -s "$work/none.out" ] || fail "a screen was printed for a missing configuration file"
echo "replay settings: passed"
