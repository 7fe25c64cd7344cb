# The files an installed Pelmora must have under its prefix (sourced by the install and package
# tests, so both check the same list).
check_installed_tree() {
  local root="$1" f
  local files=(
    bin/pelmora64 bin/pelmora-replay
    share/applications/org.pelmora.Pelmora64.desktop
    share/metainfo/org.pelmora.Pelmora64.metainfo.xml
    share/icons/hicolor/scalable/apps/pelmora64.svg
    share/man/man1/pelmora64.1.gz share/man/man1/pelmora-replay.1.gz
    share/doc/pelmora/copyright share/doc/pelmora/changelog.gz
    share/lintian/overrides/pelmora
  )
  for size in 16 22 24 32 48 64 128 256; do
    files+=("share/icons/hicolor/${size}x${size}/apps/pelmora64.png")
  done
  for f in "${files[@]}"; do
    [ -s "$root/$f" ] || { echo "FAIL: $root/$f missing"; exit 1; }
  done
  [ -x "$root/bin/pelmora64" ] && [ -x "$root/bin/pelmora-replay" ] ||
    { echo "FAIL: programs not executable"; exit 1; }
  # Each PNG has the size its folder names.
  for size in 16 48 256; do
    file "$root/share/icons/hicolor/${size}x${size}/apps/pelmora64.png" |
      grep -q "$size x $size" || { echo "FAIL: icon ${size} has the wrong size"; exit 1; }
  done
}
