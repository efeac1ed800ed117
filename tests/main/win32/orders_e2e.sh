#!/usr/bin/env bash
# The order-entry example run by the Windows engine under Wine on an X
# display (test-windows.sh starts Xvfb and a Wine virtual desktop): real
# keys sent to the X server with xdotool, the windows read back
# through Win32 by winprobe.exe, the database file read back after a save.
#
#   orders_e2e.sh <korv.exe> <winprobe.exe> <generated dir> <orders.lib> <work dir> [shots dir]
#
# Every check polls a bounded number of times; nothing is timed.
set -euo pipefail
korv=$1 probe_exe=$2 generated=$3 library=$4
mkdir -p "$5"
work=$(mktemp -d "$(cd "$5" && pwd)/run.XXXXXX")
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

# The window tree, one line a window: class "text" left top width height,
# then visible and focus where they hold.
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
# The focused window's line.
focused() { windows | grep -E ' focus$' || true; }
# Tab until the focus is on a window whose line matches: the fields'
# order is the screen's, which the test need not know.
tab_to() {
  local i j before
  for ((i = 0; i < 40; i++)); do
    before=$(focused)
    grep -qE -- "$1" <<<"$before" && return 0
    keys Tab
    for ((j = 0; j < tries; j++)); do
      [ "$(focused)" != "$before" ] && break
      sleep 0.1
    done
  done
  fail "Tab never reached $1"
}
shot() { [ -n "$shots" ] && { mkdir -p "$shots"; /usr/bin/import -window root "$shots/$1.png" 2>/dev/null || true; }; return 0; }

start() {
  (cd "$work" && SMBASE="$work" SMPATH="$generated" SMMSGS="$generated/msgfile.bin" SMFLIBS="$library" \
    exec "$wine" "$korv" >"$work/korv.out" 2>&1) &
  korv_pid=$!
  # The frame, its MDI client, and the customer screen as an MDI child
  # with its title, its labels and fields.
  wait_for '^korframe ".*" .* visible' "no frame window"
  wait_for '^  MDIClient ' "the frame has no MDI client"
  wait_for '^    korform ".*" .* visible' "the screen is not a visible MDI child"
  wait_for '^      Static "Order entry - Customers" .* visible' "the screen's title text is not shown"
  wait_for '^      Static "Customer no\." .* visible' "a label is missing"
  wait_for '^      Edit "" .* visible focus' "the number field has no focus"
}
leave() {
  tab_to '^      Button "Exit"'
  keys Return
  wait_for '^#32770 ".*"|^kordlg ' "Exit's question did not appear"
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
tab_to '^      Button "Save"'
keys Return
for ((i = 0; i < tries; i++)); do
  grep -aqF "Ann Windows" "$work/orders.db" 2>/dev/null && break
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
leave
echo "orders example on Windows: passed"
