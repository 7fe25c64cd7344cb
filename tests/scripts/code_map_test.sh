#!/usr/bin/env bash
# CODE-MAP.md names only files that exist, and names every source file outside the tests
# themselves (the helpers, fakes and scripts of tests/ included).
set -euo pipefail
cd "$(dirname "$0")/../.."
map=CODE-MAP.md

# Every `path` in backticks that starts with a folder of the repository; "a.h/.cpp" is two files.
listed=$(grep -o '`[^`]*`' "$map" | tr -d '`' | while read -r p; do
  top=${p%%/*}
  [ "$p" != "$top" ] && [ -d "$top" ] || continue
  case "$p" in
    *.h/.cpp) echo "${p%/.cpp}"; echo "${p%.h/.cpp}.cpp" ;;
    *) echo "$p" ;;
  esac
done | sort -u)

status=0
while read -r p; do
  [ -e "$p" ] || { echo "CODE-MAP.md names a missing path: $p"; status=1; }
done <<<"$listed"

# Folders named with a trailing slash cover what is in them, except tests/ itself.
folders=$(grep -x '.*/' <<<"$listed" | grep -vx 'tests/' || true)
files=$(git ls-files '*.h' '*.cpp' '*.sh' 2>/dev/null | grep -v '^tests/.*_q\?test\.cpp$' || true)
while read -r f; do
  [ -n "$f" ] || continue
  grep -qxF "$f" <<<"$listed" && continue
  covered=0
  while read -r d; do
    [ -n "$d" ] && [ "${f#"$d"}" != "$f" ] && covered=1
  done <<<"$folders"
  [ "$covered" -eq 1 ] || { echo "CODE-MAP.md has no line for $f"; status=1; }
done <<<"$files"

[ "$status" -eq 0 ] && echo "code map: passed"
exit "$status"
