#!/usr/bin/env bash
# The Debian package holds exactly the installed tree under /usr, passes lintian with no error
# or warning, and carries the MIT (Expat) licence without a contact address.
set -euo pipefail
replay="$1"
build=$(dirname "$replay")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
deb=$(ls "$out"/pelmora_*_amd64.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no pelmora_VERSION_amd64.deb"

dpkg-deb -x "$deb" "$out/root"
# shellcheck source=installed_files.sh
. "$(dirname "$0")/installed_files.sh"
check_installed_tree "$out/root/usr"

# Nothing more and nothing less than an install puts under a prefix.
cmake --install "$build" --prefix "$out/installed" >/dev/null
diff <(cd "$out/installed" && find . -type f | sort) <(cd "$out/root/usr" && find . -type f | sort) ||
  fail "the package's files differ from the installed tree"
[ -z "$(find "$out/root" -mindepth 1 -maxdepth 1 ! -name usr)" ] || fail "files outside /usr"

dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "dependencies not computed"
errors=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null | grep '^[EW]:' || true)
[ -z "$errors" ] || fail "lintian: $errors"
# The licence, machine-readable, and no placeholder address anywhere in the package.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/pelmora/copyright >"$out/copyright"
grep -qx 'License: Expat' "$out/copyright" || fail "the copyright file names no Expat licence"
grep -q '@' "$out/copyright" && fail "the copyright file has a contact address"
dpkg-deb -f "$deb" Maintainer | grep -q '@' && fail "the Maintainer field has an address"
echo "package: passed"
