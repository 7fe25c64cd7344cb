#!/usr/bin/env bash
# Draws the graphics guide's pictures from docs/examples with the replay tool, so the guide shows
# what the code draws. With --check it draws them aside and fails on any pixel that differs
# from the committed picture.
#   tools/render-doc-pictures.sh [--check] [path/to/pelmora-replay]
# An example holds what the board sends, with printf escapes (\x10 for DLE, \r, \n). Examples
# named text-* are shown as the user sees them (text with graphics over it); the others show
# the graphics layer alone.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
replay="${1:-build/pelmora-replay}"
out=docs/pictures
if [ $check -eq 1 ]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
export QT_QPA_PLATFORM=offscreen
status=0
for example in docs/examples/*.txt; do
  name=$(basename "$example" .txt)
  case "$name" in text-*) what=--png ;; *) what=--gfx-png ;; esac
  printf '%b' "$(cat "$example")" | "$replay" "$what" "$out/$name.png" >/dev/null 2>&1
  if [ $check -eq 1 ]; then
    committed=docs/pictures/$name.png
    if [ ! -f "$committed" ]; then
      echo "missing picture $committed"; status=1; continue
    fi
    differ=$(compare -metric AE "$committed" "$out/$name.png" null: 2>&1 || true)
    if [ "$differ" != "0" ]; then
      echo "picture $name differs from the code's drawing ($differ pixels)"; status=1
    fi
  fi
done
exit $status
