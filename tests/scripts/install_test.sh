#!/usr/bin/env bash
# An installed Pelmora is whole: programs, menu entry, icons, AppStream data and man pages land
# under the prefix, validate, and the installed replay tool renders a capture.
set -euo pipefail
replay="$1"
build=$(dirname "$replay")
src=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

# shellcheck source=installed_files.sh
. "$(dirname "$0")/installed_files.sh"
check_installed_tree "$prefix"

desktop-file-validate "$prefix/share/applications/org.pelmora.Pelmora64.desktop" ||
  fail "desktop entry does not validate"
grep -qx 'Exec=pelmora64' "$prefix/share/applications/org.pelmora.Pelmora64.desktop" ||
  fail "desktop entry does not start pelmora64"
appstreamcli validate --no-net "$prefix/share/metainfo/org.pelmora.Pelmora64.metainfo.xml" \
  >/dev/null || fail "metainfo does not validate"

# Man pages render without a single warning.
for page in pelmora64 pelmora-replay; do
  out=$(zcat "$prefix/share/man/man1/$page.1.gz" | MANWIDTH=80 man --warnings -l - 2>&1 >/dev/null)
  [ -z "$out" ] || fail "man page $page warns: $out"
done

# Every option the replay tool accepts has an entry of its own in its page.
page=$(zcat "$prefix/share/man/man1/pelmora-replay.1.gz" | sed 's/\\-/-/g')
options=$(grep -ho '"--[a-z][a-z-]*"' "$src"/tools/replay/*.cpp | tr -d '"' | sort -u)
[ -n "$options" ] || fail "no options found in the replay tool's source"
for opt in $options; do
  grep -Eq -- "^\.BI? $opt( |\$)" <<<"$page" || fail "option $opt has no entry in pelmora-replay(1)"
done

# The installed tool works on its own.
out=$(printf 'Hello from the board\r\n' | "$prefix/bin/pelmora-replay")
grep -q '^Hello from the board' <<<"$out" || fail "installed pelmora-replay did not render"
echo "install: passed"
