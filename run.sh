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
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi

build=$root/build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORV_TESTS=OFF >/dev/null
cmake --build "$build" -j"${KORV_JOBS:-$(nproc)}" >/dev/null

# Key and video files exist for the common terminal families; a TERM of a
# family without its own files takes the family's. Anything else is refused
# with a word on what to do, never run with another terminal's sequences.
generated=$build/generated
terminal_file() {
  local t=$1 colours=""
  [ -f "$generated/terminals/$t.vid" ] && { echo "$t"; return; }
  case $t in *256color*) colours=-256color ;; esac
  case $t in
    xterm*|*-xterm*) echo "xterm$colours" ;;
    screen*) echo "screen$colours" ;;
    tmux*) echo "tmux$colours" ;;
    rxvt-unicode*|urxvt*) echo "rxvt-unicode$colours" ;;
    rxvt*) echo rxvt ;;
    linux*) echo linux ;;
    vt100*|vt102*) echo vt100 ;;
    vt2*|vt3*|vt4*|vt5*) echo vt220 ;;
    ansi*) echo ansi ;;
  esac
}
known=$(sed -n 's/\.vid$//p' < <(ls "$generated/terminals") | tr '\n' ' ')
if [ -z "${TERM:-}" ]; then
  echo "korv: TERM is not set; set it to your terminal's type (one of: $known)" >&2
  exit 1
fi
term=$(terminal_file "$TERM")
if [ -z "$term" ] || [ ! -f "$generated/terminals/$term.vid" ]; then
  if ! infocmp "$TERM" >/dev/null 2>&1; then
    echo "korv: the terminal type \"$TERM\" is unknown here (no terminfo description); set TERM to one of: $known" >&2
  elif ! tput -T "$TERM" cup 0 0 >/dev/null 2>&1; then
    echo "korv: the terminal \"$TERM\" cannot move the cursor, which the forms need; run korv in a terminal such as xterm, tmux or screen" >&2
  else
    echo "korv: no key and video files for the terminal type \"$TERM\"; set TERM to the nearest of: $known" >&2
  fi
  exit 1
fi
data=$build/orders-data
mkdir -p "$data"
cd "$data"
export SMBASE=$data SMPATH=$generated SMMSGS=$generated/msgfile.bin SMTERM=$term \
  SMVIDEO=$generated/terminals/$term.vid SMKEY=$generated/terminals/$term.key \
  SMFLIBS=$build/examples/orders/orders.lib
unset SMVARS SMSETUP
exec "$build/src/main/korv"
