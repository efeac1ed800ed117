#!/usr/bin/env bash
# The order-entry example run by the Windows engine under Wine on an X
# display (test-windows.sh starts Xvfb and a Wine virtual desktop): real
# keys sent to the X server with xdotool, the windows read back through
# Win32 by winprobe.exe, the database file read back after a save.
#
#   orders_e2e.sh <korv.exe> <winprobe.exe> <generated dir> <orders.lib> <work dir> [shots dir]
#
# Every check polls a bounded number of times; nothing is timed.
set -euo pipefail
korv=$1 probe_exe=$2 generated=$3 library=$4
mkdir -p "$5"
work=$(mktemp -d "$5/run.XXXXXX")
shots=${6:-}
wine=${WINELOADER:-/usr/lib/wine/wine64}
tries=300
korv_pid=""

cleanup() {
  [ -n "$korv_pid" ] && kill "$korv_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
[ -n "${DISPLAY:-}" ] || { echo "FAILED: no X display (test-windows.sh starts one)" >&2; exit 1; }

windows() { "$wine" "$probe_exe" 2>/dev/null | tr -d '\r'; }
fail() {
  echo "FAILED: $*" >&2
  echo "--- windows ---" >&2
  windows >&2 || true
  echo "--- engine output ---" >&2
  cat "$work/korv.out" >&2 2>/dev/null || true
  exit 1
}
# Waits until the window list has a line matching the pattern (grep -E).
wait_for() {
  local i
  for ((i = 0; i < tries; i++)); do
    windows | grep -qE -- "$1" && return 0
    sleep 0.1
  done
  fail "$2"
}
wait_gone() {
  local i
  for ((i = 0; i < tries; i++)); do
    windows | grep -qE -- "$1" || return 0
    sleep 0.1
  done
  fail "$2"
}
# Keys go to the Wine desktop, which hands them to its active window.
desktop=""
keys() {
  if [ -z "$desktop" ]; then
    desktop=$(xdotool search --name 'Wine desktop' | head -1)
    [ -n "$desktop" ] || fail "no Wine desktop window on the display"
  fi
  xdotool windowfocus --sync "$desktop" 2>/dev/null || true
  xdotool key --delay 40 "$@"
}
type_text() { keys $(echo -n "$1" | sed 's/./& /g; s/  / space /g'); }
shot() { [ -n "$shots" ] && { mkdir -p "$shots"; /usr/bin/import -window root "$shots/$1.png" 2>/dev/null || true; }; return 0; }

start() {
  (cd "$work" && SMBASE="$work" SMPATH="$generated" SMMSGS="$generated/msgfile.bin" SMFLIBS="$library" \
    exec "$wine" "$korv" >"$work/korv.out" 2>&1) &
  korv_pid=$!
  # The frame, its MDI client, and the customer screen as an MDI child
  # with its title, its labels and fields.
  wait_for '^korframe ".*" .* visible' "no frame window"
  wait_for '^  MDIClient ' "the frame has no MDI client"
  wait_for '^    korform "[^"]+" .* visible' "the screen is not a visible MDI child with a title"
  wait_for '^      Static "Order entry - Customers" .* visible' "the screen's title text is not shown"
  wait_for '^      Static "Customer no\." .* visible' "a label is missing"
  wait_for '^      Edit "" .* visible focus' "the number field has no focus"
}
leave() {
  # Save, Find, Exit: two fields on from Save.
  keys Tab Tab Return
  wait_for '^#32770 ".*"' "Exit's question did not appear"
  wait_for '^  Static "Leave the application\?"' "the question is not Exit's"
  shot "${1:-question}"
  keys y
  local i
  for ((i = 0; i < tries; i++)); do
    kill -0 "$korv_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$korv_pid" 2>/dev/null && fail "y did not leave the application"
  wait "$korv_pid" || fail "the engine ended with status $?"
  korv_pid=""
  wait_gone '^korframe ' "the frame stayed"
}

# First run: a new customer typed and saved.
start
shot customer
type_text 17
keys Tab
wait_for '^      Edit "17" ' "the number was not taken"
wait_for '^      Edit "" .* focus' "Tab did not move on to the name"
type_text "Ann Windows"
keys Tab
type_text Oslo
wait_for '^      Edit "Oslo" ' "the city was not typed"
shot typed
# Back over the number to Save: the fields before the first are the last three.
keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab Return
for ((i = 0; i < tries; i++)); do
  grep -aqF "Ann Windows" "$work/orders.db" 2>/dev/null && break
  # A message the save shows is acknowledged.
  windows | grep -qE '^#32770 ' && keys Return
  sleep 0.1
done
grep -aqF "Ann Windows" "$work/orders.db" 2>/dev/null || fail "the customer was not stored in orders.db"
leave question

# Second run: the number and Tab fill the customer stored before.
start
type_text 17
keys Tab
wait_for '^      Edit "Ann Windows" ' "the stored customer's name was not filled in"
wait_for '^      Edit "Oslo" ' "the stored customer's city was not filled in"
shot filled
keys shift+Tab shift+Tab shift+Tab shift+Tab
leave
echo "orders example on Windows: passed"
