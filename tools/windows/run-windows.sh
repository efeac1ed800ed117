#!/usr/bin/env bash
# Called by ./run.sh --windows with the native Release build (its
# build-time programs make the Windows build's files): builds korv.exe with
# MinGW-w64 and runs the order-entry example under Wine. Without an X
# display it runs on Xvfb, writes a screenshot of the first screen and says
# where. The example's database is kept in build/win64-release/orders-data.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
host=$1
build=$root/build/win64-release
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DKORV_TESTS=OFF -DKORV_HOST_TOOLS="$host/tools" >/dev/null
cmake --build "$build" -j"${KORV_JOBS:-$(nproc)}" --target korv winprobe korv_orders >/dev/null

export WINEPREFIX=$build/wine-prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
source "$root/tools/windows/xvfb.sh"
source "$root/tools/windows/desktop.sh"
headless=0
if [ -z "${DISPLAY:-}" ]; then
  headless=1
  xvfb_start
fi
if [ ! -d "$WINEPREFIX/drive_c" ]; then
  mkdir -p "$WINEPREFIX"
  "$wine" cmd /c exit >/dev/null 2>&1
  wine_desktop_setup
fi
data=$build/orders-data
mkdir -p "$data"
cd "$data"
generated=$build/generated
run() {
  SMBASE=$data SMPATH=$generated SMMSGS=$generated/msgfile.bin SMFLIBS=$build/examples/orders/orders.lib \
    "$wine" "$build/src/main/korv.exe" -ini "Z:$root/examples/orders/orders.ini" "$@"
}
if [ "$headless" = 0 ]; then
  run
  exit
fi
run >/dev/null 2>&1 &
pid=$!
shot=$build/first-screen.png
for ((i = 0; i < 600; i++)); do
  "$wine" "$build/tools/windows/winprobe.exe" 2>/dev/null | grep -q '^    korform .* visible' && break
  sleep 0.1
done
# The screen is shown; its fields are filled before the first key is read.
sleep 1
/usr/bin/import -window root "$shot"
kill "$pid" 2>/dev/null || true
/usr/lib/wine/wineserver64 -k 2>/dev/null || true
xvfb_stop
echo "No X display: the example ran on Xvfb; its first screen is in $shot"
