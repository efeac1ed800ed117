#!/usr/bin/env bash
# The order-entry example run by the Windows engine under Wine on an X
# display (test-windows.sh starts Xvfb and a Wine virtual desktop): real
# keys sent to the X server with xdotool, the windows read back
# through Win32 by winprobe.exe, the database file read back after a save.
#
#   orders_e2e.sh <korv.exe> <winprobe.exe> <generated dir> <orders.lib> <settings file> <work dir> [shots dir]
#
# Every check polls until its state holds, for at most $KORV_E2E_WAIT
# seconds (30); the engine's end stops the wait at once.
set -Eeuo pipefail
korv=$1 probe_exe=$2 generated=$3 library=$4 settings=$5
mkdir -p "$6"
work=$(mktemp -d "$(cd "$6" && pwd)/run.XXXXXX")
shots=${7:-}
wine=${WINELOADER:-/usr/lib/wine/wine64}
limit=${KORV_E2E_WAIT:-30}
korv_pid=""
started=$SECONDS

# A printer the test added goes with it: the prefix's other tests expect none.
test_printer=""
cleanup() {
  [ -n "$korv_pid" ] && kill "$korv_pid" 2>/dev/null || true
  [ -n "$test_printer" ] && "$wine" "$KORV_PRINTER_ADD" --remove "$test_printer" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
# A step that fails outside a check still says where.
trap 'echo "FAILED: line $LINENO: \"$BASH_COMMAND\" exited with status $?" >&2' ERR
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
# Polls a condition (a command) until it holds or the time is up; a
# check that needs the engine gives up as soon as it has ended.
poll() {
  local end=$((SECONDS + limit))
  while ((SECONDS < end)); do
    "$@" && return 0
    [ -n "$korv_pid" ] && ! kill -0 "$korv_pid" 2>/dev/null && { "$@" && return 0; return 1; }
    sleep 0.1
  done
  return 1
}
# The whole tree is read before grep looks: a grep that stops at its first
# match would break the pipe, and pipefail makes that a failure.
has_window() { local tree; tree=$(windows); grep -qE -- "$1" <<<"$tree"; }
no_window() { local tree; tree=$(windows); ! grep -qE -- "$1" <<<"$tree"; }
# Waits until the window list has a line matching the pattern (grep -E).
wait_for() { poll has_window "$1" || fail "$2"; }
wait_gone() { poll no_window "$1" || fail "$2"; }
# Keys go to the Wine desktop, which hands them to its active window.
desktop=""
find_desktop() { desktop=$(xdotool search --name 'Wine desktop' 2>/dev/null | head -1) || true; [ -n "$desktop" ]; }
keys() {
  if [ -z "$desktop" ]; then
    poll find_desktop || fail "no Wine desktop window on the display"
  fi
  xdotool windowfocus --sync "$desktop" 2>/dev/null || true
  xdotool key --delay 40 "$@"
}
# One key a character; a blank is the space key.
type_text() {
  local names=() i c
  for ((i = 0; i < ${#1}; i++)); do
    c=${1:i:1}
    [ "$c" = " " ] && c=space
    names+=("$c")
  done
  keys "${names[@]}"
}
# The focused window's line.
focused() { windows | grep -E ' focus$' || true; }
# Tab until the focus is on a window whose line matches: the fields'
# order is the screen's, which the test need not know.
focus_moved() { [ "$(focused)" != "$1" ]; }
tab_to() {
  local i before
  for ((i = 0; i < 40; i++)); do
    before=$(focused)
    grep -qE -- "$1" <<<"$before" && return 0
    keys Tab
    poll focus_moved "$before" || fail "Tab did not move the focus on from: $before"
  done
  fail "Tab never reached $1"
}
# A click in the middle of the first window whose line matches (with
# "start": just inside its left edge), at its place on the Wine desktop
# (which fills the display from its corner).
click() {
  local line x y w h at
  local tree
  tree=$(windows)
  line=$(grep -E -m1 -- "$1" <<<"$tree") || fail "nothing to click: $1"
  read -r x y w h < <(sed -E 's/.*" (-?[0-9]+) (-?[0-9]+) ([0-9]+) ([0-9]+)( .*)?$/\1 \2 \3 \4/' <<<"$line")
  at=$((x + w / 2))
  [ "${2:-}" = start ] && at=$((x + 4))
  xdotool mousemove --sync "$at" $((y + h / 2)) click 1
}
shot() { [ -n "$shots" ] && { mkdir -p "$shots"; /usr/bin/import -window root "$shots/$1.png" 2>/dev/null || true; }; return 0; }

# The engine's text fields hold the field's whole length: the text, then
# blanks.
field() { echo "^      VOSKAmultitext \"$1 *\" "; }
status() { echo "^  msctls_statusbar32 \"$1 *\""; }

start() {
  (cd "$work" && SMBASE="$work" SMPATH="$generated" SMMSGS="$generated/msgfile.bin" SMFLIBS="$library" \
    exec "$wine" "$korv" -ini "Z:$settings" >"$work/korv.out" 2>&1) &
  korv_pid=$!
  # The frame with the settings' title, its MDI client, and the customer
  # screen as an MDI child with its title, its labels and fields.
  wait_for '^korframe "Order entry" .* visible' "no frame window titled from the settings file"
  wait_for '^  MDIClient ' "the frame has no MDI client"
  wait_for '^    korform "Customers" .* visible' "the screen is not a visible MDI child with its title"
  wait_for '^      Static "Order entry - Customers" .* visible' "the screen's title text is not shown"
  wait_for '^      Static "Customer no\." .* visible' "a label is missing"
  wait_for '^      Button "Save" .* visible' "the Save button has no caption"
  wait_for "$(field '')"'.* visible focus' "the number field has no focus"
}
leave() {
  tab_to '^      Button "Exit"'
  keys Return
  wait_for '^#32770 "Order entry"' "Exit's question did not appear as the application's message box"
  wait_for '^  Static "Leave the application\?"' "the question is not Exit's"
  shot "${1:-question}"
  keys y
  poll engine_gone || fail "y did not leave the application"
  wait "$korv_pid" || fail "the engine ended with status $?"
  korv_pid=""
  wait_gone '^korframe ' "the frame stayed"
}
engine_gone() { ! kill -0 "$korv_pid" 2>/dev/null; }
stored() { grep -aqF "$1" "$work/orders.db" 2>/dev/null; }

# First run: a new customer typed and saved.
start
shot customer
type_text 17
keys Tab
wait_for "$(field 17)" "the number was not taken"
wait_for "$(status 'New customer 17')" "the status line does not say the customer is new"
wait_for "$(field '').* focus" "Tab did not move on to the name"
type_text "Ann Windows"
wait_for "$(field 'Ann Windows').* focus" "the name was not typed"
keys Tab
type_text Oslo
wait_for "$(field Oslo)" "the city was not typed"
shot typed
click '^      Button "Save"'
wait_for "$(status 'Customer 17 saved')" "a click on Save did not save the customer"
poll stored "Ann Windows" || fail "the customer was not stored in orders.db"
shot saved
leave question

# Second run: the number and Tab fill the customer stored before.
start
type_text 17
keys Tab
wait_for "$(field 'Ann Windows')" "the stored customer's name was not filled in"
wait_for "$(field Oslo)" "the stored customer's city was not filled in"
wait_for "$(status 'Customer 17 found')" "the status line does not say the customer was found"
shot filled
# A click on the city's first letter puts the cursor there; Ctrl+Del
# clears from it to the end, for a new city. (A click past the text puts
# the cursor after it, where Ctrl+Del clears nothing.)
click "$(field Oslo)" start
wait_for "$(field Oslo).* focus" "a click did not put the cursor in the city"
keys ctrl+Delete
wait_for "$(field '').* focus" "Ctrl+Del did not clear the city"
type_text Bergen
wait_for "$(field Bergen)" "the new city was not typed"
tab_to '^      Button "Save"'
keys Return
wait_for "$(status 'Customer 17 saved')" "Enter on Save did not save the customer"
poll stored Bergen || fail "the new city was not stored in orders.db"
leave question-again

# Third run: a customer with orders; Find sums the quantities per item in
# the platform's Dictionary object and says so on the status line.
start
type_text 18
keys Tab
wait_for "$(status 'New customer 18')" "the status line does not say customer 18 is new"
type_text "Bo Ek"
keys Tab
type_text Bergen
wait_for "$(field Bergen)" "the city was not typed"
# Past the terms, Tab walks down each column of the orders before the next.
keys Tab Tab
type_column() {
  local value
  for value in "$@"; do
    wait_for "$(field '').* focus" "the next order row has no focus"
    type_text "$value"
    wait_for "$(field "$value").* focus" "the order value $value was not typed"
    keys Tab
  done
}
type_column 1 2 3
keys Tab Tab
type_column Bolts Nuts Bolts
keys Tab Tab
type_column 5 2 3
tab_to '^      Button "Save"'
keys Return
wait_for "$(status 'Customer 18 saved')" "customer 18 was not saved"
tab_to '^      Button "Find"'
keys Return
wait_for "$(status 'Customer 18 found: Bolts 8, Nuts 2')" "Find did not sum the orders per item"
shot summary
leave question-summary

# ActiveX control: F9 on the customer screen opens a window holding the
# test control (built with the tests, registered in this prefix) with its
# stored properties; it takes keys and clicks, Tab goes in and out of it,
# its method's and its click's events reach QPL handlers, an "ax_"
# property set from QPL reaches it, and it goes with its window.
[ -n "${KORV_AX_CONTROL:-}" ] || fail "KORV_AX_CONTROL does not name the test control"
"$wine" regsvr32 /s "Z:$(tr / '\\' <<<"$KORV_AX_CONTROL")" || fail "the test control could not be registered"
gadget_field() { echo "^  VOSKAmultitext \"$1 *\" "; }
start
keys F9
wait_for '^kordlg "Control" .* visible' "F9 did not open the control's window"
wait_for '^  VOSKAactivex "" .* visible' "the control's window has no ActiveX container"
wait_for '^    KorvTestControl "" .* visible focus' "the control is not in place in its container with the focus"
shot activex
type_text abc
wait_for '^    KorvTestControl "abc" .* focus' "the keys typed did not reach the control"
keys Tab
wait_for "$(gadget_field '').* visible focus" "Tab did not leave the control for the next field"
keys shift+Tab
wait_for '^    KorvTestControl "abc" .* focus' "Shift+Tab did not go back into the control"
click '^  Button "Bump"'
wait_for "$(gadget_field 'Changed 7 Hello')" "the control's method did not fire its event to the QPL handler"
click '^    KorvTestControl '
wait_for "$(gadget_field 'Clicked [0-9]+ [0-9]+')" "a click on the control did not reach its QPL handler"
wait_for '^    KorvTestControl "abc" .* focus' "a click did not give the control the focus"
click '^  VOSKAmultitext " {20}" '
type_text World
click '^  Button "Rename"'
wait_for '^  VOSKAmultitext "World {25}" ' "the caption set on the control was not read back through its property"
shot activex-renamed
click '^  Button "Close"'
wait_gone '^  VOSKAactivex ' "the control's container stayed after its screen closed"
wait_gone 'KorvTestControl' "the control's own window stayed after its screen closed"
leave question-activex

# A word-wrapped field: F8 opens the customer's remarks, whose text is
# broken into lines by the engine's own text control; typing past the end
# of the first line wraps the last word onto the second line, and the
# caret follows it there.
start
keys F8
wait_for '^ *(korform|kordlg) "Remarks" .* visible' "F8 did not open the remarks window"
wait_for '^ *VOSKAmultitext "[^"]*" .* lines 1 .*visible focus' "the remarks field has no focus"
type_text "Ships on Mondays only"
wait_for '^ *VOSKAmultitext "Ships on Mondays only *" .* lines 1 caret [0-9]+ [0-9] visible focus' \
  "a short remark did not stay on its first line with the caret"
type_text " and never in July"
wait_for '^ *VOSKAmultitext "Ships on Mondays only and never in July *" .* lines 2 caret [0-9]+ [1-9][0-9]+ visible focus' \
  "typing past the line end did not wrap onto a second line with the caret on it"
shot remarks
keys Escape
wait_for "$(field '').* visible focus" "Esc did not bring the cursor back to the customer"
leave question-remarks

# Native menus: the example's menu bar is the frame's menu. Alt and a
# mnemonic open a pull-down, whose highlighted item says on the status
# line what it does; a click on the bar opens one too; an item runs its
# action. Customer, Exit asks the Exit question as a real message box:
# No by key and by click keeps the application, Yes by click leaves.
menu_open() { has_window '^#32768 .* visible'; }
menu_closed() { ! menu_open; }
# A click on the menu bar a little right of its left end: the bar lies
# between the frame's caption and the highest of its toolbars and MDI
# client.
click_bar() {
  local x y
  read -r x y < <(windows | grep -E '^  (MDIClient|ToolbarWindow32) ' |
    sed -E 's/.*" (-?[0-9]+) (-?[0-9]+) .*/\1 \2/' | sort -n -k2 | head -1)
  [ -n "$y" ] || fail "no MDI client to find the menu bar by"
  xdotool mousemove --sync $((x + $1)) $((y - 9)) click 1
}
close_menu() { keys Escape Escape; poll menu_closed || fail "Esc did not close the menu"; }
exit_by_menu() {
  keys alt+c
  poll menu_open || fail "Alt+C did not open the Customer pull-down"
  keys e
  wait_for '^#32770 "Order entry"' "Customer, Exit did not ask the Exit question"
  wait_for '^  Static "Leave the application\?"' "the message box does not ask Exit's question"
  wait_for '^  Button "&Yes"' "the message box has no Yes button"
  wait_for '^  Button "&No"' "the message box has no No button"
}
start
keys alt+c
poll menu_open || fail "Alt+C did not open the Customer pull-down"
wait_for "$(status 'Clear the form for a new customer')" "the pull-down's first item does not show its status text"
shot menu
close_menu
click_bar 20
poll menu_open || fail "a click on the menu bar opened no pull-down"
wait_for "$(status 'Work with the customer shown')" "the opened pull-down's status text is not shown"
close_menu
exit_by_menu
shot menu-question
keys n
wait_gone '^#32770 ' "No by key did not close the question"
exit_by_menu
click '^  Button "&No"'
wait_gone '^#32770 ' "No by click did not close the question"
exit_by_menu
click '^  Button "&Yes"'
poll engine_gone || fail "Yes by click did not leave the application"
wait "$korv_pid" || fail "the engine ended with status $?"
korv_pid=""
wait_gone '^korframe ' "the frame stayed after Yes"

# The status line: the example's messages in its message part, and the
# Caps Lock and Num Lock lights at its right end following the keyboard
# (the light's text is the section's, cut at the line's last column).
lights() { echo "^  msctls_statusbar32 \"New customer 19 +$1 *\""; }
start
type_text 19
keys Tab
wait_for "$(status 'New customer 19')" "the status line does not show the example's message"
keys Caps_Lock
wait_for "$(lights CAP)" "Caps Lock did not light CAP"
keys Num_Lock
wait_for "$(lights 'CAPNUM?')" "Num Lock did not light NUM beside CAP"
shot status-lights
keys Caps_Lock
wait_for "$(lights 'NUM?')" "Caps Lock off left CAP lit"
keys Num_Lock
wait_for "$(status 'New customer 19')" "Num Lock off left NUM lit"
leave question-lights

# The toolbar: the menu's New, Find and Save items as buttons under the
# menu bar, labelled since they have no pictures; a click on New runs the
# item's action.
start
wait_for '^  ToolbarWindow32 "Toolbar" .* visible' "the menu's toolbar is not shown"
shot toolbar
tree=$(windows)
line=$(grep -E -m1 '^  ToolbarWindow32 ' <<<"$tree") || fail "no toolbar"
read -r x y w h < <(sed -E 's/.*" (-?[0-9]+) (-?[0-9]+) ([0-9]+) ([0-9]+)( .*)?$/\1 \2 \3 \4/' <<<"$line")
xdotool mousemove --sync $((x + 12)) $((y + h / 2)) click 1
wait_for "$(status 'Type the number of the new customer')" "a click on the toolbar's New did not run New"
leave question-toolbar

# DDE server: another program (our DDEML peer, built with the tests, in a
# process of its own) reaches the customer screen as topic "start_screen"
# of the service "orders" (the settings file's name): a poke fills the
# export path, a request reads the typed number back, and an execute runs a
# control string that calls a QPL procedure.
[ -n "${KORV_DDE_PEER:-}" ] || fail "KORV_DDE_PEER does not name the DDE peer"
dde_out="$work/dde.txt"
peer() {
  rm -f "$dde_out"
  "$wine" "$KORV_DDE_PEER" client "Z:$(tr / '\\' <<<"$dde_out")" orders start_screen "$@" >/dev/null 2>&1 ||
    fail "the DDE peer failed: $(cat "$dde_out" 2>/dev/null)"
}
peer_said() { tr -d '\r' <"$dde_out" 2>/dev/null | grep -qE -- "$1"; }
start
type_text 19
wait_for "$(field 19).* focus" "the number was not typed"
peer "req:CUST_ID" "poke:EXPORT_PATH=dde-out.dat"
peer_said '^req CUST_ID 3139(20)*0d0a00$' || fail "a DDE request did not read the typed number: $(cat "$dde_out")"
peer_said '^poke EXPORT_PATH ack$' || fail "a DDE poke was not acknowledged: $(cat "$dde_out")"
wait_for "$(field 'dde-out\.dat')" "the poked path is not shown in its field"
shot dde-poked
peer "exec:^about()"
peer_said '^exec ack$' || fail "a DDE execute was not acknowledged"
wait_for "$(status 'Order entry example: customers and their orders')" \
  "the executed control string did not run its QPL procedure"
shot dde-executed
leave question-dde

# The terms: an option menu, a drop-down list on Windows. Down steps it
# through its items; the item chosen is what Save stores.
start
type_text 19
keys Tab
wait_for "$(status 'New customer 19')" "the status line does not say customer 19 is new"
type_text "Cy Lund"
keys Tab
type_text Lund
wait_for "$(field Lund)" "the city was not typed"
tab_to '^ *ComboBox "[^"]*" .* focus'
keys Down
wait_for '^ *ComboBox "Cash" .* focus' "Down did not step the terms to their first item"
keys Down
wait_for '^ *ComboBox "30 days" .* focus' "Down did not step the terms to the next item"
shot terms
tab_to '^      Button "Save"'
keys Return
wait_for "$(status 'Customer 19 saved')" "customer 19 was not saved"
poll stored "30 days" || fail "the terms chosen were not stored in orders.db"
leave question-terms

# The deck of cards: Help, Cards opens a screen whose deck is a tab
# control with a tab per card, the first selected; a click along the tab
# row reaches the second tab, which brings its card up: the Notes field
# shows, with the focus.
second_tab() { has_window '^ *SysTabControl32 "" .* tabs 2 selected 1 visible'; }
start
keys alt+h
poll menu_open || fail "Alt+H did not open the Help pull-down"
keys c
wait_for '^ *(korform|kordlg) "Customer cards" .* visible' "Help, Cards did not open the cards"
wait_for '^ *SysTabControl32 "" .* tabs 2 selected 0 visible' "the deck is not a tab control of two tabs, the first selected"
shot cards
tree=$(windows)
line=$(grep -E -m1 '^ *SysTabControl32 ' <<<"$tree") || fail "no tab control"
read -r x y w h < <(sed -E 's/.*" (-?[0-9]+) (-?[0-9]+) ([0-9]+) ([0-9]+)( .*)?$/\1 \2 \3 \4/' <<<"$line")
for ((at = 8; at < w; at += 16)); do
  xdotool mousemove --sync $((x + at)) $((y + 10)) click 1
  limit=2 poll second_tab && break
done
wait_for '^ *SysTabControl32 "" .* tabs 2 selected 1 visible' "a click along the tab row did not select the second tab"
wait_for '^ *VOSKAmultitext " {30}" .* visible focus' "the Notes card's field did not come up with the focus"
shot cards-notes
click '^ *Button "OK"'
wait_gone '^ *SysTabControl32 ' "the cards stayed after OK"
leave question-cards

# A question of the example's own: a changed city and Find ask before
# the change is thrown away, in a message box with Yes and No; n keeps
# the change, y looks the customer up again and the stored city is back.
start
type_text 17
keys Tab
wait_for "$(field 'Ann Windows')" "the stored customer's name was not filled in"
click "$(field Bergen)" start
wait_for "$(field Bergen).* focus" "a click did not put the cursor in the city"
keys ctrl+Delete
type_text Tromso
wait_for "$(field Tromso)" "the changed city was not typed"
click '^      Button "Find"'
wait_for '^#32770 ' "Find did not ask before throwing the change away"
wait_for '^  Static "Customer 17 has changes that are not saved\. Discard them\?"' "the question is not the discard question"
wait_for '^  Button "&Yes"' "the question has no Yes button"
wait_for '^  Button "&No"' "the question has no No button"
shot discard
keys n
wait_gone '^#32770 ' "n did not answer the question"
wait_for "$(field Tromso)" "No threw the change away"
click '^      Button "Find"'
wait_for '^  Static "Customer 17 has changes' "Find did not ask again"
keys y
wait_gone '^#32770 ' "y did not answer the question"
wait_for "$(field Bergen)" "Yes did not bring the stored city back"
leave question-discard

# Reports on Windows. Orders by customer, printed: the prefix's default
# printer, a PostScript printer whose port is a file, gets the report;
# Ghostscript reads that file: one page, customer 18 and the grand total
# of orders.txt in it.
[ -n "${KORV_PRINTER_ADD:-}" ] || fail "no printer_add.exe (KORV_PRINTER_ADD) to set up the printer"
printed="$work/printed.ps"
test_printer="Korv E2E PostScript"
"$wine" "$KORV_PRINTER_ADD" "$test_printer" "$printed" >"$work/printer.out" 2>&1 ||
  fail "the test printer was not set up: $(cat "$work/printer.out")"
# The report's chart is printed as a metafile the chart library drew:
# its title and its axes' titles are texts of the printout.
# (The y axis's title is turned: its letters come out a line each, from
# the bottom up; Ghostscript ends its text lines with CR LF.)
printed_chart() {
  grep -q "Quantity by customer" <<<"$1" || fail "the chart's title is not in the printout: $1"
  tr -d ' \r\n' <<<"$1" | grep -q "stinU" || fail "the chart's turned y axis title is not in the printout: $1"
}
report_menu() { keys alt+r; poll menu_open || fail "Alt+R did not open the Reports pull-down"; }
ps_text() { gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=- "$printed" 2>/dev/null | tr -s ' '; }
ps_pages() { gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox "$printed" 2>&1 | grep -c '^%%BoundingBox'; }
printed_whole() { [ -s "$printed" ] && tail -c 200 "$printed" | grep -q '%%EOF'; }
start
report_menu
keys o
wait_for "$(status 'Orders by customer written to orders.txt')" "Orders by customer did not write orders.txt"
total=$(awk '/Grand total/ { print $NF }' "$work/orders.txt" | tr -d '\r')
[ -n "$total" ] || fail "orders.txt has no grand total: $(cat "$work/orders.txt")"
report_menu
keys t
wait_for "$(status 'Orders by customer sent to the printer')" "the report was not sent to the printer"
poll printed_whole || fail "the printer wrote no whole PostScript file"
text=$(ps_text)
grep -q "Bo Ek" <<<"$text" || fail "customer 18 is not in the printout: $text"
grep -q "Grand total $total" <<<"$text" || fail "the grand total $total is not in the printout: $text"
[ "$(ps_pages)" = 1 ] || fail "the printout has $(ps_pages) pages, not 1"
shot printed
printed_chart "$text"
leave question-reports
"$wine" "$KORV_PRINTER_ADD" --remove "$test_printer" >"$work/printer.out" 2>&1 ||
  fail "the test printer was not removed: $(cat "$work/printer.out")"
test_printer=""

# The report viewer, a window of the frame: Reports, Orders by page, on
# screen shows the report in the viewer, an MDI child of the frame's MDI
# client, with the page's texts inside it. Page 1 shows first; PgDn pages
# forward and PgUp back, as do View, Next page and Previous page, the
# status line saying which page; Edit, Copy page puts the page shown on
# the clipboard as a metafile picture, read back through Win32 by another
# process; File, Close closes the viewer.
[ -n "${KORV_CLIPBOARD_PAGE:-}" ] || fail "no clipboard_page.exe (KORV_CLIPBOARD_PAGE) to read the clipboard"
clipboard() { "$wine" "$KORV_CLIPBOARD_PAGE" "$@" 2>/dev/null | tr -d '\r'; }
viewer_window='^    korform "Orders by customer" '
# The page number stands to the right of "Page", on its line.
shows_page() { windows | awk -v top="$viewer_window" -v n="$1" '
  function text(line) { match(line, /"[^"]*"/); return substr(line, RSTART + 1, RLENGTH - 2) }
  function rect(line, r) { sub(/.*" /, "", line); split(line, r, " ") }
  $0 ~ top { inside = 1; next }
  inside && /^      / { rect($0, r); t = text($0); x[++k] = r[1]; y[k] = r[2]; s[k] = t; next }
  { inside = 0 }
  END { for (i = 1; i <= k; i++) if (s[i] == "Page") for (j = 1; j <= k; j++)
          if (s[j] == n && y[j] == y[i] && x[j] > x[i]) found = 1
        exit !found }'; }
# Every text of the viewer's page lies wholly within the viewer's window:
# in the report's fonts, shrunk with the page, the longest line (the rule
# under the heading) ends inside it too.
page_inside() { windows | awk -v top="$viewer_window" '
  function rect(line, r) { sub(/.*" /, "", line); split(line, r, " ") }
  $0 ~ top { inside = 1; rect($0, v); next }
  inside && /^      / { rect($0, c); n++
    if (c[1] < v[1] || c[2] < v[2] || c[1] + c[3] > v[1] + v[3] || c[2] + c[4] > v[2] + v[4]) bad++; next }
  { inside = 0 }
  END { exit !(n > 0 && bad == 0) }'; }
# The viewer opens 6 by 4 inches (576 by 384 pixels on this display),
# with its frame and caption around that.
viewer_size_ok() { windows | awk -v top="$viewer_window" '
  function rect(line, r) { sub(/.*" /, "", line); split(line, r, " ") }
  $0 ~ top { rect($0, v); found = (v[3] >= 576 && v[3] <= 576 + 24 && v[4] >= 384 && v[4] <= 384 + 48) }
  END { exit !found }'; }
# The heading keeps its own font, larger than the page number's.
heading_larger() { windows | awk -v top="$viewer_window" '
  function rect(line, r) { sub(/.*" /, "", line); split(line, r, " ") }
  $0 ~ top { inside = 1; next }
  inside && /^      Static "Orders by customer" / { rect($0, r); heading = r[4]; next }
  inside && /^      Static "Page" / { rect($0, r); page = r[4]; next }
  /^    [^ ]/ { inside = 0 }
  END { exit !(heading > page && page > 0) }'; }
viewed_page() { wait_for "$(status "Page $1 of $pages")" "$2"; poll shows_page "$1" || fail "$2: the viewer does not show page $1's texts"; }
start
# A customer with five orders more: the report then runs to two pages.
type_text 20
keys Tab
wait_for "$(status 'New customer 20')" "the status line does not say customer 20 is new"
type_text "Di Berg"
keys Tab
type_text Molde
wait_for "$(field Molde)" "the city was not typed"
keys Tab Tab
# Tab from a column's last row goes on to the next column's first.
type_column 4 5 6 7 8
type_column Bolts Nuts Bolts Nuts Bolts
type_column 1 1 1 1 1
tab_to '^      Button "Save"'
keys Return
wait_for "$(status 'Customer 20 saved')" "customer 20 was not saved"
clipboard --empty || fail "the clipboard could not be emptied"
report_menu
keys s
wait_for "$viewer_window.* visible" "Orders by page, on screen did not open the viewer as an MDI child of the frame"
wait_for "$(status 'Page 1 of [0-9]+')" "the viewer does not say it shows page 1"
tree=$(windows)
pages=$(grep -E -m1 '^  msctls_statusbar32 "Page 1 of ' <<<"$tree" | sed -E 's/.*"Page 1 of ([0-9]+).*/\1/')
[ "$pages" -gt 1 ] || fail "the viewer shows a report of $pages page"
viewed_page 1 "the viewer did not open on page 1"
poll page_inside || fail "the page's texts do not lie inside the viewer's window"
poll viewer_size_ok || fail "the viewer did not open 6 by 4 inches: $(windows | grep -E "$viewer_window")"
poll heading_larger || fail "the report's heading is not shown in its own, larger font"
shot viewer-page1
keys Next
viewed_page 2 "PgDn did not page forward"
shot viewer-page2
keys Prior
viewed_page 1 "PgUp did not page back"
keys alt+v
poll menu_open || fail "Alt+V did not open the viewer's View pull-down"
keys n
viewed_page 2 "View, Next page did not page forward"
keys alt+v
poll menu_open || fail "Alt+V did not open the viewer's View pull-down"
keys p
viewed_page 1 "View, Previous page did not page back"
# The page's number is drawn right after "Page".
copied() { clipboard | awk '$0 == "text Page" { getline; if ($0 == "text 1") found = 1 } END { exit !found }'; }
keys alt+e
poll menu_open || fail "Alt+E did not open the viewer's Edit pull-down"
keys c
poll copied || fail "Edit, Copy page did not put page 1 on the clipboard: $(clipboard)"
held=$(clipboard)
grep -qx 'format 3' <<<"$held" || fail "the clipboard holds no metafile picture: $held"
grep -qE '^metafilepict 8 [0-9]+ [0-9]+$' <<<"$held" || fail "the picture is not an anisotropic one in twips: $held"
grep -qx 'text Orders by customer' <<<"$held" || fail "the copied page has not the report's heading: $held"
[ "$(grep -cx 'text Page' <<<"$held")" = 1 ] || fail "the copied picture is not one page: $held"
keys alt+f
poll menu_open || fail "Alt+F did not open the viewer's File pull-down"
keys c
wait_gone "$viewer_window" "File, Close did not close the viewer"
wait_for '^    korform "Customers" .* visible' "the customer screen went with the viewer"
wait_for '^      Button "Save" .* visible focus' "the customer did not get the focus back after the viewer"
leave question-viewer

# Charts in the report viewer: customer 22 saved with two orders; Run
# report shows Orders by customer, which ends with a chart, in the viewer.
# The chart is a window of its own ("graphchart") on the viewer's page,
# shown, with the report's bars drawn in it: many pixels of dark grey, the
# report's colour for its first series, in the window's place on the
# display.
chart_viewer='^    korform "Orders by customer" '
# The chart window's rectangle on the display: left top width height.
viewer_chart_rect() { windows | awk -v top="$chart_viewer" '
  $0 ~ top { inside = 1; next }
  inside && /^      graphchart "" .* visible/ { print $3, $4, $5, $6; exit }
  /^    [^ ]/ { inside = 0 }'; }
viewer_chart_shown() { local r; r=$(viewer_chart_rect); [ -n "$r" ] && set -- $r && [ "$3" -gt 200 ] && [ "$4" -gt 80 ]; }
# Bars: pixels of one dark grey (equal red, green and blue between 20 and
# 100), not the black of the texts and axes.
chart_bars_drawn() {
  local r
  r=$(viewer_chart_rect)
  [ -n "$r" ] || return 1
  set -- $r
  /usr/bin/import -window root "$work/chart.png" 2>/dev/null || return 1
  /usr/bin/convert "$work/chart.png" -crop "${3}x${4}+${1}+${2}" +repage -format %c histogram:info:- |
    awk '{ rgb = $2; gsub(/[():]/, "", rgb); split(rgb, c, ",")
           if (c[1] == c[2] && c[2] == c[3] && c[1] + 0 >= 20 && c[1] + 0 <= 100) n += $1 }
         END { exit !(n >= 2000) }'
}
start
type_text 22
keys Tab
wait_for "$(status 'New customer 22')" "the status line does not say customer 22 is new"
type_text "Cy Chart"
keys Tab
type_text Molde
wait_for "$(field Molde)" "the city was not typed"
keys Tab Tab
type_column 1 2
keys Tab Tab Tab
type_column Rope Chain
keys Tab Tab Tab
type_column 4 9
tab_to '^      Button "Save"'
keys Return
wait_for "$(status 'Customer 22 saved')" "customer 22 was not saved"
report_menu
keys r
wait_for '^ *(korform|kordlg) "Run report" .* visible' "Reports, Run report... did not open the run dialog"
type_text custrpt
keys Tab
type_text orders
keys underscore
type_text by
keys underscore
type_text customer
tab_to '^ *Button "Run"'
keys Return
wait_for "$chart_viewer.* visible" "Run report did not show Orders by customer in the viewer"
wait_for '^      Static "Cy Chart" .* visible' "the viewer does not show customer 22's orders"
poll viewer_chart_shown || fail "the viewer's page has no visible chart window: $(windows | grep -E -A40 "$chart_viewer")"
poll chart_bars_drawn || fail "the chart window in the viewer shows no bars"
shot viewer-chart
keys alt+f
poll menu_open || fail "Alt+F did not open the viewer's File pull-down"
keys c
wait_gone "$chart_viewer" "File, Close did not close the viewer"
leave question-viewer-chart

# A chart screen: F7 on the customer screen opens "Orders chart" with the
# orders of the customer last found or saved (customer 22, saved above).
# Its chart box is a window of its own ("graphchart") on the dialog, shown
# and of the box's size, with a bar per order in the chart's first colour
# (red); a quantity typed into the dialog's table draws the chart again
# (the first order's bar goes with its quantity 0). Close takes it away.
chart_dialog='^ *(korform|kordlg) "Orders chart" '
# The chart window's rectangle on the display: left top width height.
dialog_chart_rect() { windows | awk -v top="$chart_dialog" '
  $0 ~ top { inside = 1; depth = match($0, /[^ ]/); next }
  inside && match($0, /[^ ]/) <= depth { inside = 0 }
  inside && $1 == "graphchart" && / visible/ { print $3, $4, $5, $6; exit }'; }
dialog_chart_shown() { local r; r=$(dialog_chart_rect); [ -n "$r" ] && set -- $r && [ "$3" -gt 300 ] && [ "$4" -gt 100 ]; }
# Red pixels of the chart window's place on the display.
red_in_chart() {
  local r
  r=$(dialog_chart_rect)
  [ -n "$r" ] || { echo 0; return; }
  set -- $r
  /usr/bin/import -window root "$work/chart.png" 2>/dev/null || { echo 0; return; }
  /usr/bin/convert "$work/chart.png" -crop "${3}x${4}+${1}+${2}" +repage -format %c histogram:info:- |
    awk '{ rgb = $2; gsub(/[():]/, "", rgb); split(rgb, c, ",")
           if (c[1] + 0 >= 150 && c[2] + 0 <= 60 && c[3] + 0 <= 60) n += $1 }
         END { print n + 0 }'
}
bars_drawn() { [ "$(red_in_chart)" -ge 1500 ]; }
bars_fewer() { [ "$(red_in_chart)" -lt $(($1 * 4 / 5)) ]; }
start
type_text 22
keys Tab
wait_for "$(status 'Customer 22 found: Rope 4, Chain 9')" "customer 22 was not found"
keys F7
wait_for "$chart_dialog.* visible" "F7 did not open the chart window"
poll dialog_chart_shown || fail "the chart screen has no visible chart window of the chart's size: $(windows | grep -E -A12 'Orders chart')"
poll bars_drawn || fail "the chart window shows no bars: $(red_in_chart) red pixels"
shot chart-screen
before=$(red_in_chart)
wait_for '^ *VOSKAmultitext "4 *" .* focus' "the first quantity does not have the focus"
keys ctrl+Delete
type_text 0
keys Tab
poll bars_fewer "$before" || fail "the changed quantity did not draw the chart again: $before red pixels, then $(red_in_chart)"
shot chart-screen-changed
click '^ *Button "Close"'
wait_gone "$chart_dialog" "Close did not close the chart window"
leave question-chart

# Orders by customer printed again with customer 24 among the others,
# through the print dialog: Ghostscript finds every customer of
# orders.txt in the printout, with the grand total. Then, with no printer in the prefix at all, the print
# dialog says there is none; the print fails and nothing says "sent to
# the printer".
customers_printed() {
  local text line missing=""
  text=$(ps_text)
  while IFS= read -r line; do
    grep -qF "$line" <<<"$text" || missing="$missing [$line]"
  done < <(grep -E '^Customer [0-9]+ ' "$work/orders.txt" | tr -d '\r' | tr -s ' ' | sed 's/ *$//')
  [ -z "$missing" ] || { echo "missing:$missing" >&2; return 1; }
}
start
type_text 24
keys Tab
wait_for "$(status 'New customer 24')" "the status line does not say customer 24 is new"
type_text "Ida Vik"
keys Tab
type_text Narvik
wait_for "$(field Narvik)" "the city was not typed"
keys Tab Tab
# One order: Tab walks down a column's five rows before the next column.
type_column 1
keys Tab Tab Tab Tab
type_column Nuts
keys Tab Tab Tab Tab
type_column 6
tab_to '^      Button "Save"'
keys Return
wait_for "$(status 'Customer 24 saved')" "customer 24 was not saved"
rm -f "$printed"
report_menu
keys o
wait_for "$(status 'Orders by customer written to orders.txt')" "Orders by customer did not write orders.txt"
grep -qE '^Customer 24 +Ida Vik' "$work/orders.txt" || fail "customer 24 is not in orders.txt"
total=$(awk '/Grand total/ { print $NF }' "$work/orders.txt" | tr -d '\r')
test_printer="Korv E2E PostScript"
"$wine" "$KORV_PRINTER_ADD" "$test_printer" "$printed" >"$work/printer.out" 2>&1 ||
  fail "the test printer was not set up: $(cat "$work/printer.out")"
# The printer came after the start, which found none: the print dialog
# asks, offering it; OK prints.
report_menu
keys t
wait_for '^#32770 "Print" .* visible' "printing without a printer chosen did not show the print dialog"
wait_for "^  ComboBox \"$test_printer\" " "the print dialog does not offer the printer"
keys Return
wait_for "$(status 'Orders by customer sent to the printer')" "the report was not sent to the printer"
poll printed_whole || fail "the printer wrote no whole PostScript file"
customers_printed || fail "not every customer of orders.txt is in the printout"
grep -q "Grand total $total" <<<"$(ps_text)" || fail "the grand total $total is not in the printout"
"$wine" "$KORV_PRINTER_ADD" --remove "$test_printer" >"$work/printer.out" 2>&1 ||
  fail "the test printer was not removed: $(cat "$work/printer.out")"
test_printer=""
rm -f "$printed"
report_menu
keys t
wait_for '^  Static "Before you can perform printer-related tasks.*install a printer' \
  "printing with no printer installed did not say there is none"
shot no-printer
keys Return
wait_for '^#32770 "Message" .* visible' "a print no printer took was not reported as failed"
wait_for '^  Static "The report could not be printed" ' "the message is not the failed print's"
! has_window 'sent to the printer' || fail "a print no printer took was reported as sent"
keys Return
wait_gone '^#32770 "Message"' "the message did not go"
! has_window 'sent to the printer' || fail "a print no printer took was reported as sent"
[ ! -s "$printed" ] || fail "something was printed with no printer"
leave question-no-printer

# Check boxes, in the database manager's Close connection dialog, which
# shows only while a second connection is open: Database, Connect...
# opens one (the engine qdb, the connection named for it, then the
# database file copy.db in the native file dialog). A click ticks "All
# connections of the engine" and the cursor moves on, as after Space;
# Space back on the box clears it; Esc cancels and closes nothing, so the
# dialog still offers both connections. A closed dialog's window goes.
menu_item() { keys alt+d; poll menu_open || fail "Alt+D did not open the Database pull-down"; keys "$1"; }
connections_box() { echo '^  Button "All connections of the engine" .* checked '"$1"' visible'; }
start
cp "$work/orders.db" "$work/copy.db"
menu_item c
wait_for '^kordlg "Connect to a database" .* visible' "Database, Connect... did not open its dialog"
wait_for '^  VOSKAmultitext "dm_qdb0_conn *" ' "the dialog does not name a new connection"
wait_for '^  ComboBox "qdb" .* visible focus' "the dialog does not offer the engine qdb"
tab_to '^  Button "OK"'
keys Return
wait_for '^#32770 "qdb  dm_qdb0_conn" .* visible' "no file dialog asked for the new connection's database"
click '^      Edit '
wait_for '^      Edit .* focus' "a click did not put the cursor in the file name"
keys End shift+Home c o p y period d b
wait_for '^      Edit "copy\.db" .* focus' "the database file's name was not typed"
keys Return
wait_gone '^#32770 "qdb  dm_qdb0_conn"' "the file dialog did not take copy.db"
wait_for "$(field '').* visible focus" "the cursor did not come back to the customer"
wait_gone '^kordlg "Connect to a database"' "the connect dialog's window stayed after it closed"
menu_item l
wait_for '^  ComboBox "qdb" .* visible focus' "Database, Close connection... did not open its dialog"
wait_for '^  ComboBox "orders" .* visible' "the close dialog does not offer the application's connection first"
wait_for "$(connections_box 0)" "the check box is not shown clear"
shot close-connection
click '^  Button "All connections of the engine" '
wait_for "$(connections_box 1)" "a click did not tick the check box"
wait_for '^  Button "OK" .* visible focus' "the cursor did not move on from the ticked box"
shot close-connection-ticked
keys shift+Tab
wait_for "$(connections_box 1) focus" "Shift+Tab did not go back to the check box"
keys space
wait_for "$(connections_box 0)" "Space did not clear the check box"
keys Escape
wait_for "$(field '').* visible focus" "Esc did not cancel the close dialog"
wait_gone '^kordlg "Close connection"' "the close dialog's window stayed after Esc"
menu_item l
wait_for '^  ComboBox "qdb" .* visible focus' "after Esc the second connection was gone: no close dialog"
tab_to '^  ComboBox "orders" .* focus'
keys Down
wait_for '^  ComboBox "dm_qdb0_conn" .* focus' "the close dialog does not offer the second connection"
keys Escape
wait_for "$(field '').* visible focus" "Esc did not cancel the close dialog"
leave question-checkbox

# Customer, Export... asks for the file in the native save dialog (class
# #32770, the example's title); a typed name, confirmed, gets the shown
# customer's line.
exported="$work/cust17.txt"
export_written() { [ -s "$exported" ] && grep -q '^17;Ann Windows;' "$exported"; }
start
type_text 17
keys Tab
wait_for "$(status 'Customer 17 found')" "customer 17 was not found for the export"
keys alt+c
poll menu_open || fail "Alt+C did not open the Customer pull-down"
keys x
wait_for '^#32770 "Export the customer" .* visible' "Export... did not open the native save dialog"
shot export-dialog
click '^      Edit '
wait_for '^      Edit .* focus' "a click did not put the cursor in the export file's name"
keys End shift+Home c u s t 1 7 period t x t
wait_for '^      Edit "cust17\.txt" .* focus' "the export file's name was not typed"
keys Return
wait_gone '^#32770 "Export the customer"' "the save dialog did not take cust17.txt"
poll export_written || fail "the customer was not exported to cust17.txt: $(ls "$work")"
wait_for '^  msctls_statusbar32 "Customer 17 exported to .*cust17\.txt' "the status line does not say where the customer went"
shot exported
leave question-export

# The order book: a native grid of 200 orders in twelve columns, read
# back through the grid's window (its headings with their places, the
# texts of the rows it shows). A click on the Qty heading sorts the rows
# by quantity, as numbers: 2 and 3 first, not 10; a second click on it
# the other way.
book_row() { echo "^ *grid-row $1 \"$2"; }
# grep reads the whole tree here: the grid's lines make it long enough
# that a grep that stops at its first match breaks the pipe before it.
grid_has() { windows | grep -E -- "$1" >/dev/null; }
wait_grid() { poll grid_has "$1" || fail "$2"; }
# A click in the middle of a heading (its line from the whole tree).
click_heading() {
  local tree line x y w h
  tree=$(windows)
  line=$(grep -E -m1 -- "^ *grid-heading $1 " <<<"$tree") || fail "no heading $1 to click"
  read -r x y w h < <(sed -E 's/.*" (-?[0-9]+) (-?[0-9]+) ([0-9]+) ([0-9]+)$/\1 \2 \3 \4/' <<<"$line")
  xdotool mousemove --sync $((x + w / 2)) $((y + h / 2)) click 1
}
# A row's cells from the row title on, blanks after each text left out.
any='[^|]*'
order_book_grid() {
  start
  keys alt+c
  poll menu_open || fail "Alt+C did not open the Customer pull-down"
  keys b
  wait_for '^ *korgrid "" .* visible' "the order book is not shown as a native grid"
  wait_grid '^ *grid-heading 7 "Qty" ' "the grid has no Qty heading in its seventh column"
  wait_grid '^ *grid-heading 3 "Name" ' "the grid has no Name heading"
  wait_grid "$(book_row 1 "1\\|101\\|1001\\|Ann Berg\\|")" "the first order is not in the grid's first row"
  # as many rows as its frame's lines hold, the rest scrolled to
  wait_grid "$(book_row 9 "9\\|109\\|1001\\|")" "the grid does not show its ninth row"
  shot order-book
  click_heading 7
  wait_grid "$(book_row 3 "3\\|201\\|1002\\|Bo Dahl(\\|$any){3}\\|3\\|")" "a click on Qty did not sort the rows by quantity"
  wait_grid "$(book_row 1 "1(\\|$any){6}\\|2\\|")" "the quantities are not sorted as numbers"
  shot order-book-sorted
  click_heading 7
  wait_grid "$(book_row 1 "1(\\|$any){6}\\|[1-9][0-9]\\|")" "a second click on Qty did not sort the other way"
  keys Escape
  wait_for '^      Static "Order entry - Customers" .* visible' "Esc did not go back to the customers"
  leave question-book
}
order_book_grid

# The order book's columns moved and resized with the mouse: a heading
# dragged sideways moves its column, its right border dragged makes it
# wider.
heading_box() {
  local tree line
  tree=$(windows)
  line=$(grep -E -m1 -- "^ *grid-heading $1 " <<<"$tree") || fail "no heading $1"
  sed -E 's/.*" (-?[0-9]+) (-?[0-9]+) ([0-9]+) ([0-9]+)$/\1 \2 \3 \4/' <<<"$line"
}
heading_wider() { local _x _y w _h; read -r _x _y w _h < <(heading_box "$1"); ((w > $2)); }
# Press at one point, move there in eight steps, let go.
mouse_slide() {
  local i
  xdotool mousemove --sync "$1" "$2" mousedown 1
  for ((i = 1; i <= 8; i++)); do
    xdotool mousemove --sync $(($1 + ($3 - $1) * i / 8)) "$2"
    sleep 0.05
  done
  xdotool mouseup 1
}
order_book_columns() {
  local x y w h to_x to_y to_w to_h
  start
  keys alt+c
  poll menu_open || fail "Alt+C did not open the Customer pull-down"
  keys b
  wait_grid "$(book_row 1 "1\\|101\\|1001\\|Ann Berg\\|Oslo\\|")" "the order book did not open"
  # the Item heading dragged onto the Name heading: Item is third
  read -r x y w h < <(heading_box 6)
  read -r to_x to_y to_w to_h < <(heading_box 3)
  mouse_slide $((x + w / 2)) $((y + h / 2)) $((to_x + 4))
  wait_grid '^ *grid-heading 3 "Item" ' "the Item heading dragged onto Name did not move its column there"
  wait_grid '^ *grid-heading 4 "Name" ' "Name did not move on by one column"
  wait_grid "$(book_row 1 "1\\|101\\|1001\\|Paper, A4\\|Ann Berg\\|Oslo\\|")" "the rows do not show the moved column's cells in its new place"
  shot order-book-moved
  # the Qty heading's right border dragged 40 pixels to the right
  read -r x y w h < <(heading_box 7)
  mouse_slide $((x + w - 1)) $((y + h / 2)) $((x + w + 39))
  poll heading_wider 7 $((w + 20)) || fail "dragging the Qty heading's border did not make the column wider"
  shot order-book-resized
  keys Escape
  wait_for '^      Static "Order entry - Customers" .* visible' "Esc did not go back to the customers"
  leave question-book-columns
}
order_book_columns

# Typing in the order book's cells: a click on a cell puts the cursor
# there and opens a text editor over it; the text typed goes into the
# cell, and Tab moves the editor to the next cell, saving the changed
# row in the database.
book_editor() { echo "^ *VOSKAmultitext \"$1 *\" ($2|$(($2 - 1))) [0-9]+ [0-9]+ [0-9]+ lines 1 .*visible focus$"; }
editor_box() {
  local tree line
  tree=$(windows)
  line=$(grep -E -m1 -- '^ *VOSKAmultitext .* visible focus$' <<<"$tree") || fail "no editor with the focus"
  sed -E 's/.*" (-?[0-9]+) (-?[0-9]+) ([0-9]+) ([0-9]+) .*/\1 \2 \3 \4/' <<<"$line"
}
order_book_typing() {
  local x y w h ex ey ew eh qx qy qw qh
  start
  keys alt+c
  poll menu_open || fail "Alt+C did not open the Customer pull-down"
  keys b
  wait_grid "$(book_row 2 "2\\|102\\|1001\\|Ann Berg\\|Oslo\\|Cash\\|Pencils\\|")" "the order book did not open"
  # the cursor starts in the first row's first cell that takes input
  read -r x y w h < <(heading_box 2)
  wait_for "$(book_editor 1001 "$x")" "no editor over the first row's customer number"
  read -r ex ey ew eh < <(editor_box)
  read -r x y w h < <(heading_box 6)
  # a click just inside the second row's Item cell
  xdotool mousemove --sync $((x + 4)) $((ey + (eh + 1) + eh / 2)) click 1
  wait_for "$(book_editor Pencils "$x")" "a click on the second row's Item cell did not open its editor"
  wait_for "$(status 'Order 102')" "the status line does not name the clicked row's order"
  keys ctrl+Delete
  type_text "Globes 23"
  wait_for "$(book_editor 'Globes 23' "$x")" "the text typed did not reach the cell's editor"
  wait_grid "$(book_row 2 "2\\|102(\\|$any){4}\\|Globes 23\\|3\\|")" "the typed text is not the cell's"
  shot order-book-typed
  read -r qx qy qw qh < <(heading_box 7)
  keys Tab
  wait_for "$(book_editor 3 "$qx")" "Tab did not move the editor on to the Qty cell"
  wait_grid "$(book_row 2 "2\\|102(\\|$any){4}\\|Globes 23\\|3\\|")" "the cell lost its text when the editor left it"
  wait_for "$(status 'Order 102 saved')" "leaving the changed cell did not save its row"
  poll stored "Globes 23" || fail "the typed item was not stored in orders.db"
  shot order-book-saved
  keys Escape
  wait_for '^      Static "Order entry - Customers" .* visible' "Esc did not go back to the customers"
  leave question-book-typing
}
order_book_typing

# Text selected with the mouse: a drag across the name's first letters
# and a double click on its first word leave them selected once the
# button is up (the engine's focus and caret keep the user's selection).
# The selected word dragged onto the city with the mouse moves there.
# Points are a window's place on the Wine desktop plus an offset.
window_at() {
  local line tree
  tree=$(windows)
  line=$(grep -E -m1 -- "$1" <<<"$tree") || fail "no window: $1"
  sed -E 's/.*" (-?[0-9]+) (-?[0-9]+) ([0-9]+) ([0-9]+)( .*)?$/\1 \2 \3 \4/' <<<"$line"
}
selected() { has_window "$(field "$1").* sel $2 $3( |$)"; }
unselected() { has_window "$(field "$1")" && ! has_window "$(field "$1").* sel "; }
# Press at one point, move there in steps, let go.
mouse_drag() {
  local x1=$1 y1=$2 x2=$3 y2=$4 i steps=8
  xdotool mousemove --sync "$x1" "$y1" mousedown 1
  for ((i = 1; i <= steps; i++)); do
    xdotool mousemove --sync $((x1 + (x2 - x1) * i / steps)) $((y1 + (y2 - y1) * i / steps))
    sleep 0.05
  done
  xdotool mouseup 1
}
start
type_text 21
keys Tab
wait_for "$(status 'New customer 21')" "the status line does not say customer 21 is new"
type_text "Ann Windows"
keys Tab
type_text Bergen
wait_for "$(field 'Ann Windows')" "the name was not typed"
wait_for "$(field Bergen)" "the city was not typed"
read -r nx ny nw nh < <(window_at "$(field 'Ann Windows')")
# a plain click first: whatever the focus selected goes
xdotool mousemove --sync $((nx + nw - 8)) $((ny + nh / 2)) click 1
wait_for "$(field 'Ann Windows').* focus" "a click did not put the cursor in the name"
poll unselected 'Ann Windows' || fail "a plain click left a selection in the name"
mouse_drag $((nx + 3)) $((ny + nh / 2)) $((nx + 40)) $((ny + nh / 2))
poll selected 'Ann Windows' 0 '[1-9][0-9]*' || fail "a drag across the name left nothing selected once the button was up"
shot selection-dragged
sleep 1
selected 'Ann Windows' 0 '[1-9][0-9]*' || fail "the dragged selection went after a moment"
# away from the drag's end, so the next click is not taken for its double
xdotool mousemove --sync $((nx + nw - 8)) $((ny + nh / 2)) click 1
poll unselected 'Ann Windows' || fail "a click did not clear the dragged selection"
sleep 0.6
xdotool mousemove --sync $((nx + 6)) $((ny + nh / 2)) click --repeat 2 --delay 80 1
poll selected 'Ann Windows' 0 3 || fail "a double click on the name's first word did not leave it selected"
sleep 1
selected 'Ann Windows' 0 3 || fail "the word the double click selected went after a moment"
shot selection-word
# The selected word dragged past the end of the city's text: it leaves
# the name and arrives behind the city (typed there as keys, so a drop
# onto text in overtype mode would overwrite it).
read -r cx cy cw ch < <(window_at "$(field Bergen)")
sleep 0.6
mouse_drag $((nx + 6)) $((ny + nh / 2)) $((cx + cw - 10)) $((cy + ch / 2))
wait_for "$(field BergenAnn)" "the word dragged from the name did not arrive behind the city"
wait_for "$(field ' Windows')" "the word dragged away stayed in the name"
shot dragged-to-city
# the moved word is the field's data, not only what the window shows
tab_to '^      Button "Save"'
keys Return
wait_for "$(status 'Customer 21 saved')" "customer 21 was not saved after the drag"
poll stored BergenAnn || fail "the city with the dropped word was not stored in orders.db"
leave question-dragged

# Two panes of one window: Help, Keys and remarks opens a screen whose
# splitter shows the keys and the remarks, each a screen of its own in a
# pane: both inside the splitter window, side by side, at the same height,
# with their texts; Escape closes the frameset, panes and all.
two_panes() {
  windows | awk '
    /^ *SmSplitterWnd / { inside = 1; depth = match($0, /[^ ]/); next }
    inside && match($0, /[^ ]/) <= depth { inside = 0 }
    inside && match($0, /[^ ]/) == depth + 2 && $1 == "korform" && / visible/ {
      match($0, /" -?[0-9]+ -?[0-9]+ [0-9]+ [0-9]+/)
      split(substr($0, RSTART + 2, RLENGTH - 2), f, " ")
      x[++count] = f[1]; y[count] = f[2]; w[count] = f[3]; h[count] = f[4]
    }
    END {
      if (count != 2) exit 1
      a = x[1] < x[2] ? 1 : 2; b = 3 - a
      exit !(x[a] + w[a] <= x[b] && y[a] == y[b] && h[a] == h[b] && w[a] > 40 && w[b] > 40)
    }'
}
start
keys alt+h
poll menu_open || fail "Alt+H did not open the Help pull-down"
keys r
wait_for '^ *(korform|kordlg) "Keys and remarks" .* visible' "Help, Keys and remarks did not open the frameset's window"
wait_for '^ *SmSplitterWnd "" .* visible' "the frameset's window has no splitter window"
wait_for '^ *Static "F1  help on the field" .* visible' "the keys are not shown in a pane"
wait_for '^ *Static "Remarks on the customer" .* visible' "the remarks are not shown in a pane"
poll two_panes || fail "the two panes are not side by side inside the splitter"
shot two-panes
keys Escape
wait_gone '^ *SmSplitterWnd ' "Escape did not close the frameset"
wait_gone '^ *(korform|kordlg) "Keys and remarks" ' "the frameset's window stayed"
wait_for '^    korform "Customers" .* visible' "the customer screen went with the frameset"
leave question-panes

echo "orders example on Windows: passed in $((SECONDS - started)) s"
