#!/bin/sh
# Builds the Debian package, unpacks it into a scratch root as dpkg would,
# and starts the installed game there.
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
grep -q 'Version: 1.0.0.0' deb-info.txt
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
for f in usr/games/memorygame usr/share/memorygame/drive_c/imagens/imagem.bmp \
         "usr/share/memorygame/drive_c/imagens/images (6).bmp" \
         usr/share/applications/io.github.memorygame.MemoryGame.desktop \
         usr/share/metainfo/io.github.memorygame.MemoryGame.metainfo.xml \
         usr/share/icons/hicolor/256x256/apps/io.github.memorygame.MemoryGame.png usr/share/icons/hicolor/16x16/apps/io.github.memorygame.MemoryGame.png; do
  [ -e "$root/$f" ] || { echo "missing from the package: $f"; exit 1; }
done
# The installed game starts and runs until it is stopped.
set +e
QT_QPA_PLATFORM=offscreen timeout 3 "$root/usr/games/memorygame"
rc=$?
set -e
[ $rc -eq 124 ] || { echo "the installed game ended early with $rc"; exit 1; }
echo "package $deb installs and runs"
