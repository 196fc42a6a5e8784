#!/bin/sh
# Builds the Debian package, checks it with lintian as a distribution would,
# unpacks it into a scratch root as dpkg would, and starts the installed game.
# The package carries no time of its build and no path of its build folder:
# built again, after its files have been touched, it is the same to the byte.
#   package.sh <build folder>
set -eu
build=$1
command -v dpkg-deb >/dev/null 2>&1 || { echo "dpkg-deb is not installed"; exit 77; }
cd "$build"
rm -f memorygame_*.deb
cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }
deb=$(ls memorygame_*.deb)
dpkg-deb --info "$deb" | tee deb-info.txt
grep -q 'Depends:.*libqt6widgets6' deb-info.txt
grep -q 'Depends:.*qt6-qpa-plugins' deb-info.txt
grep -q 'Depends:.*qt6-wayland' deb-info.txt
grep -q 'Version: 1.0.0.0' deb-info.txt
grep -q 'Section: games' deb-info.txt

# No error and no warning; what lintian only notes is listed.
if command -v lintian >/dev/null 2>&1; then
  lintian --pedantic -E -I --tag-display-limit 0 "$deb" >lintian.log 2>&1 || true
  cat lintian.log
  if grep -E '^[EW]:' lintian.log; then
    echo "lintian finds errors or warnings"
    exit 1
  fi
else
  echo "lintian is not installed: the package is not checked by it"
fi

# The same bytes again, whatever the files' times, and no build path in them.
cp "$deb" first.deb
find bin share doc -type f -exec touch -d "@$(($(date +%s) - 86400))" {} +
cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }
cmp first.deb "$deb" || { echo "built again, the package differs: it carries a time of its build"; exit 1; }
source=$(cd "$(dirname "$0")/.." && pwd)
for path in "$(pwd)" "$source"; do
  if dpkg-deb --fsys-tarfile "$deb" | grep -a -q -F "$path"; then
    echo "the package holds the build's path $path"
    exit 1
  fi
done
echo "built again, the package is the same to the byte, and holds no path of its build"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
for f in usr/games/memorygame usr/share/memorygame/drive_c/imagens/imagem.bmp \
         "usr/share/memorygame/drive_c/imagens/images (6).bmp" \
         usr/share/applications/io.github.memorygame.memorygame.desktop \
         usr/share/metainfo/io.github.memorygame.memorygame.metainfo.xml \
         usr/share/doc/memorygame/copyright usr/share/doc/memorygame/changelog.gz usr/share/man/man6/memorygame.6.gz; do
  [ -e "$root/$f" ] || { echo "missing from the package: $f"; exit 1; }
done
for size in 16 24 32 48 64 128 256; do
  f=usr/share/icons/hicolor/${size}x${size}/apps/io.github.memorygame.memorygame.png
  [ -e "$root/$f" ] || { echo "missing from the package: $f"; exit 1; }
done
# The installed game starts and runs until it is stopped.
set +e
QT_QPA_PLATFORM=offscreen timeout 3 "$root/usr/games/memorygame"
rc=$?
set -e
[ $rc -eq 124 ] || { echo "the installed game ended early with $rc"; exit 1; }
echo "package $deb installs and runs"
