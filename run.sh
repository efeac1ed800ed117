#!/usr/bin/env bash
# Builds the Release engine and runs the order-entry example in this
# terminal. Installs what a fresh Debian machine lacks. The example's
# database is kept in build/release/orders-data (made on the first run).
#
# ./run.sh --windows builds korv.exe with MinGW-w64 and runs the example
# under Wine on this X display; without one, on Xvfb, and writes a
# screenshot of the first screen (build/win64-release/first-screen.png).
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
windows=0
[ "${1:-}" = "--windows" ] && windows=1

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/term.h ] || need+=(libncurses-dev)
command -v bison >/dev/null || need+=(bison)
dpkg -s libtiff-dev >/dev/null 2>&1 || need+=(libtiff-dev)
[ -f /usr/include/sql.h ] || need+=(unixodbc-dev)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
# The Java bridge (the example's Help / Java) is built against this JDK.
dpkg -s openjdk-17-jdk-headless >/dev/null 2>&1 || need+=(openjdk-17-jdk-headless)
# KORV_DB=postgres: the example on a PostgreSQL server (README).
postgres=0
[ "${KORV_DB:-}" = postgres ] && postgres=1
if [ "$postgres" = 1 ]; then
  command -v pkg-config >/dev/null || need+=(pkg-config)
  [ -f /usr/include/postgresql/libpq-fe.h ] || need+=(libpq-dev)
  if [ -z "${KORV_PG_CONNINFO:-}" ]; then
    compgen -G "/usr/lib/postgresql/*/bin/initdb" >/dev/null || need+=(postgresql)
  fi
fi
if [ "$windows" = 1 ]; then
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix)
  [ -x /usr/lib/wine/wine64 ] || need+=(wine64)
  [ -f /usr/share/wine/fonts/marlett.ttf ] || need+=(fonts-wine)
  if [ -z "${DISPLAY:-}" ]; then
    command -v Xvfb >/dev/null || need+=(xvfb)
    command -v xauth >/dev/null || need+=(xauth)
    [ -x /usr/bin/import ] || need+=(imagemagick)
  fi
fi
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi

build=$root/build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORV_TESTS=OFF >/dev/null
cmake --build "$build" -j"${KORV_JOBS:-$(nproc)}" >/dev/null

if [ "$windows" = 1 ]; then
  exec "$root/tools/windows/run-windows.sh" "$build"
fi

# The key and video files of the terminal's family; a TERM that has none
# is refused with a word on what to do, never run with another terminal's
# sequences.
generated=$build/generated
source "$root/tools/terminal-family.sh"
term=$(terminal_of_environment "$generated/terminals") || exit 1
data=$build/orders-data
if [ "$postgres" = 1 ]; then
  # Its own folder: the settings file there names the server's engine.
  data=$build/orders-pg-data
  drivers=$build/drivers/postgres
  [ -f "$drivers/libkorv_pgdrv.so" ] || { echo "run.sh: the PostgreSQL driver was not built (libpq missing?)" >&2; exit 1; }
  conninfo=${KORV_PG_CONNINFO:-}
  if [ -z "$conninfo" ]; then
    # A private server, stopped when the engine (this process) ends.
    conninfo=$("$root/tools/postgres/pgserver.sh" start "${KORV_PG_DIR:-$build/orders-pg}" $$)
  fi
  # The libraries beside the settings file: its paths hold 79 characters.
  mkdir -p "$data"
  ln -sf "$drivers/libkorv_pgdrv.so" "$drivers/libkorv_pgmodel.so" "$data/"
  printf '%s\n' "[databases]" "installed = postgres" "default = postgres" "[dbms postgres]" \
    'driver = $SMBASE/libkorv_pgdrv.so' 'model = $SMBASE/libkorv_pgmodel.so' > "$data/korv4w32.ini"
  export ORDERS_DATABASE=$conninfo
fi
mkdir -p "$data"
# The bridge's archive where the engine looks for it, and the VM of the JDK
# the bridge was built against unless JAVA_HOME names another.
if [ -f "$build/config/kor4.jar" ]; then
  mkdir -p "$data/config"
  cp -f "$build/config/kor4.jar" "$data/config/kor4.jar"
  built_java_home=$(sed -n 's/^KORV_JAVA_HOME:INTERNAL=//p' "$build/CMakeCache.txt")
  if [ -z "${JAVA_HOME:-}" ] && [ -n "$built_java_home" ]; then
    export JAVA_HOME=$built_java_home
  fi
  # The example's own Java handlers.
  export CLASSPATH=$build/examples/orders/orders.jar${CLASSPATH:+:$CLASSPATH}
fi
cd "$data"
export SMBASE=$data SMPATH=$generated SMMSGS=$generated/msgfile.bin SMTERM=$term \
  SMVIDEO=$generated/terminals/$term.vid SMKEY=$generated/terminals/$term.key \
  SMFLIBS=$build/examples/orders/orders.lib
unset SMVARS SMSETUP
exec "$build/src/main/korv"
