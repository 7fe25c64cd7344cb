#!/usr/bin/env bash
# The graphics guide's pictures are what the code draws from its examples, pixel for pixel.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
"$src/tools/render-doc-pictures.sh" --check "$1"
# Every example has its picture in the guide, and every picture in the guide has its example.
for example in "$src"/docs/examples/*.txt; do
  name=$(basename "$example" .txt)
  grep -q "pictures/$name.png" "$src/docs/graphics.md" || { echo "guide lacks $name.png"; exit 1; }
done
for pic in $(grep -o 'pictures/[a-z-]*\.png' "$src/docs/graphics.md" | sort -u); do
  name=$(basename "$pic" .png)
  [ -f "$src/docs/examples/$name.txt" ] || { echo "guide shows $pic without an example"; exit 1; }
done
echo "doc pictures: passed"
