#!/bin/sh
# Sets up a Debian 12 or 13 machine for the game, then builds and starts it
# or builds and runs every test.
#   ./build.sh play    install what is missing, build, start the game
#   ./build.sh test    install what is missing, build (also with the sanitizers,
#                      the fuzzer, and for Windows), run the whole test suite
set -eu
cd "$(dirname "$0")"

build_packages="build-essential cmake ninja-build file zlib1g-dev libfontconfig-dev qt6-base-dev qt6-qpa-plugins qt6-wayland \
  libxcb1-dev libxcb-randr0-dev \
  fonts-dejavu-core fonts-dejavu-extra fonts-roboto-slab fonts-roboto-unhinted"
# The tests' own: X servers and desktops (window managers of four kinds, kwin
# with the frame KDE draws, weston with XWayland and sway without it), the
# accessibility bus and a screen reader, validators, the decoder's test
# libraries, the fuzzer's compiler, Windows' cross compiler, Wine and NSIS, and
# other machines' font sets.
test_packages="$build_packages libx11-dev xvfb xauth x11-utils openbox tint2 xfwm4 mutter kwin-x11 \
  kwin-style-breeze weston xwayland sway xdotool strace \
  fontconfig fonts-liberation2 fonts-urw-base35 fonts-leckerli-one at-spi2-core dbus-daemon python3-pyatspi orca \
  desktop-file-utils appstream dpkg-dev lintian doctest-dev libstb-dev clang \
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 wine64 nsis"

install() {
  missing=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing:$missing"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
}

# The fuzzer's runtime (libFuzzer) is packaged for one LLVM release: the one of
# the clang installed, which the `clang` package chose. Where clang does not
# have it yet, it comes in libclang-rt-N-dev (older releases put it in
# libclang-common-N-dev, which clang itself brings).
install_fuzzer_runtime() {
  ls "$(clang++ -print-resource-dir)"/lib/*/libclang_rt.fuzzer* >/dev/null 2>&1 && return 0
  install "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
}

jobs=$(nproc 2>/dev/null || echo 2)
parallel=$(( jobs < 4 ? jobs : 4 ))

case "${1:-}" in
play)
  install $build_packages
  cmake -S . -B build -G Ninja -DMEMORYGAME_TESTS=OFF -DMEMORYGAME_BENCH=OFF
  cmake --build build
  exec ./build/bin/memorygame
  ;;
test)
  install $test_packages
  install_fuzzer_runtime
  # The decoder's fuzzer, a short run from its seeds (and the BMP Suite, where it is).
  cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++
  cmake --build build-fuzz
  ctest --test-dir build-fuzz --output-on-failure
  # Everything again with AddressSanitizer and UndefinedBehaviorSanitizer.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMEMORYGAME_SANITIZE=ON -DMEMORYGAME_BENCH=OFF
  cmake --build build-asan
  ctest --test-dir build-asan --output-on-failure -j "$parallel"
  # The Windows program, cross-built, its tests under Wine.
  cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
  cmake --build build-windows
  ctest --test-dir build-windows --output-on-failure -j "$parallel"
  # The plain build last: its summary is the suite's.
  cmake -S . -B build -G Ninja -DMEMORYGAME_TESTS=ON -DMEMORYGAME_BENCH=ON
  cmake --build build
  ctest --test-dir build --output-on-failure -j "$parallel"
  ;;
*)
  echo "usage: ./build.sh play | test" >&2
  exit 2
  ;;
esac
