#!/usr/bin/env bash
# Builds the Release engine and runs the order-entry example in this
# terminal. Installs what a fresh Debian machine lacks. The example's
# database is kept in build/release/orders-data (made on the first run).
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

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
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi

build=$root/build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORV_TESTS=OFF >/dev/null
cmake --build "$build" -j"${KORV_JOBS:-$(nproc)}" >/dev/null

# The key and video files of the terminal's family; a TERM that has none
# is refused with a word on what to do, never run with another terminal's
# sequences.
generated=$build/generated
source "$root/tools/terminal-family.sh"
term=$(terminal_family "${TERM:-}" "$generated/terminals") || exit 1
data=$build/orders-data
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
