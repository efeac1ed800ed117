#!/usr/bin/env bash
# The Windows target: every library and test built with Debian's MinGW-w64
# compilers, 32-bit (i686) and 64-bit (x86_64), and the tests run under Wine.
# ./test.sh calls this after the Linux build; KORV_SKIP_WINDOWS=1 skips it
# there, for quick loops. Needs the native build in build/test for the
# build-time tools (it makes them when missing).
#
# The 32-bit tests run only where the machine can start 32-bit programs:
# Wine's 32-bit loader is a Linux i386 program, and some kernels refuse
# those. Elsewhere the 32-bit build is compiled and linked (32-bit sizes, the
# Win32 calling convention) and the tests run on the 64-bit build, which has
# the same 32-bit long.
set -euo pipefail
cd "$(dirname "$0")"
jobs=${KORV_JOBS:-$(nproc)}

need=()
command -v i686-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix)
[ -x /usr/lib/wine/wine64 ] || need+=(wine64)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
# The windows of the Windows layer's tests need an X server; the end-to-end
# test drives it with real keys and people look at its screenshots.
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xauth >/dev/null || need+=(xauth)
command -v xdotool >/dev/null || need+=(xdotool)
[ -x /usr/bin/import ] || need+=(imagemagick)
[ -f /usr/share/wine/fonts/marlett.ttf ] || need+=(fonts-wine)
# The test prefix shows Courier New in DejaVu Sans Mono (tools/windows/desktop.sh).
[ -f /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf ] || need+=(fonts-dejavu-core)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# The build-time programs (message compiler, key and video writers) run on
# this machine: they come from the native build.
host=build/test
if [ ! -f "$host/build.ninja" ]; then
  cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORV_SANITIZE=ON -DKORV_WERROR=ON >/dev/null
fi
cmake --build "$host" -j"$jobs" --target msgc constgen consttab vidc keyc termgen syslibgen javagen >/dev/null

configure() { # build folder, toolchain
  cmake -S . -B "$1" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$2.cmake" -DCMAKE_BUILD_TYPE=Debug \
    -DKORV_WERROR=ON -DKORV_HOST_TOOLS="$PWD/$host/tools" >/dev/null
}
configure build/win32 mingw-i686
configure build/win64 mingw-x86_64
cmake --build build/win32 -j"$jobs"
cmake --build build/win64 -j"$jobs"

# One Wine prefix for the run and one server kept alive for all tests:
# without it every test program would start and stop a server, and ctest
# could wait for ever on a server that inherited its pipes.
export WINEPREFIX="$PWD/build/wine-prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# A display of our own: Xvfb on the first free number.
source "$PWD/tools/windows/xvfb.sh"
xvfb_start
stop_wine() {
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  xvfb_stop
}
trap stop_wine EXIT
/usr/lib/wine/wineserver64 -p
/usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1
# Top-level windows get their captions from a Wine virtual desktop (Xvfb has
# no window manager), drawn with the caption-button font.
source "$PWD/tools/windows/desktop.sh"
wine_desktop_setup
# The server and the desktop start again here, with no pipes to inherit: the
# desktop process lives as long as the server, and one started by the first
# test would hold that test's output open and ctest would wait for ever.
/usr/lib/wine/wineserver64 -p
/usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1

# Files written by the Linux tests are read here, and the other way round
# below (tests/support/xtarget.h).
export KORV_XTARGET_DIR="${KORV_XTARGET_DIR:-$PWD/build/xtarget}"
(cd build/win64 && ctest --output-on-failure -j"$jobs" --timeout 600)
(cd "$host" && ctest --output-on-failure -j"$jobs" -R '^CrossTarget')
