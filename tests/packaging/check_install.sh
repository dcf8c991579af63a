#!/usr/bin/env bash
# Installs the build into a fresh folder and checks what a desktop finds there: the
# executable, a menu entry and an AppStream description that their validators accept, and
# an icon for every size the menu entry may ask the theme for.
#   check_install.sh BUILD_DIR
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cmake --install "$build" --prefix "$root/usr" >/dev/null
fail=0
need() { if [ ! -e "$root/usr/$1" ]; then echo "missing: /usr/$1"; fail=1; fi; }
need bin/orlu
need share/applications/orlu.desktop
need share/metainfo/com.orlu.app.metainfo.xml
need share/icons/hicolor/scalable/apps/orlu.svg
for size in 16 24 32 48 64 128 256 512; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/orlu.png"
  need "share/icons/hicolor/${size}x${size}/apps/orlu.png"
  if [ -e "$icon" ]; then
    got=$(file -b "$icon" | sed -n 's/^PNG image data, \([0-9]*\) x \([0-9]*\),.*/\1x\2/p')
    if [ "$got" != "${size}x${size}" ]; then echo "icon ${size}x${size} is $got"; fail=1; fi
  fi
done
entry="$root/usr/share/applications/orlu.desktop"
desktop-file-validate "$entry" || fail=1
# The entry must start the installed program by name and ask for the installed icon.
grep -qx 'Exec=orlu' "$entry" || { echo "Exec is not the installed program"; fail=1; }
grep -qx 'Icon=orlu' "$entry" || { echo "Icon is not the installed icon"; fail=1; }
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/com.orlu.app.metainfo.xml" >/dev/null || {
  appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/com.orlu.app.metainfo.xml"
  fail=1
}
# The description names the entry that launches it.
grep -q '<launchable type="desktop-id">orlu.desktop</launchable>' "$root/usr/share/metainfo/com.orlu.app.metainfo.xml" || {
  echo "metainfo does not launch orlu.desktop"
  fail=1
}
[ "$fail" -eq 0 ] && echo "install: all files in place and valid"
exit "$fail"
