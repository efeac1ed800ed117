#!/usr/bin/env bash
# The order-entry example run by the real engine in a terminal (tmux): the
# start screen shows, a customer is entered and saved, is found again after
# a restart, and Exit gives the terminal back as it was. Linux only: tmux
# and a shell drive the terminal.
#
#   orders_e2e.sh <korv> <generated dir> <orders.lib> <work dir>
#
# Every wait polls the screen a bounded number of times; nothing is timed.
set -euo pipefail
korv=$1 generated=$2 library=$3
mkdir -p "$4"
work=$(mktemp -d "$4/run.XXXXXX")

server=korv-e2e-$$
pane=e2e
tries=600
tmx() { tmux -L "$server" -f /dev/null "$@"; }
cleanup() {
  tmx kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  echo "--- screen ---" >&2
  drawn_text >&2 || true
  exit 1
}
# The screen as text: drawn_text as the user sees it, lines drawn in the
# terminal's line-drawing set as line characters; screen_text with those
# read back as the plain characters they stand for ("+" a corner or join,
# "-", "|"), so that a column counts one character a cell.
# The capture with codes keeps blanks that have colours, and may leave out
# blank lines at the end: both trimmed and padded as a plain capture is.
drawn_text() {
  local height
  height=$(tmx display-message -p -t "$pane" '#{pane_height}')
  tmx capture-pane -e -p -t "$pane" | perl "$(dirname "$0")/drawn_text.pl" |
    awk -v h="$height" '{ sub(/ +$/, ""); print } END { for (i = NR; i < h; i++) print "" }'
}
plain_lines() { LC_ALL=C sed 's/\xe2\x94\x80/-/g; s/\xe2\x94\x82/|/g; s/\xe2\x94[\x8c\x90\x94\x98\x9c\xa4\xac\xb4\xbc]/+/g'; }
screen_text() { drawn_text | plain_lines; }
# With its colour codes; line-drawing characters as in screen_text.
capture_styled() {
  tmx capture-pane -e -p -t "$pane" |
    perl -0777 -pe 's{\x0e([^\x0f]*)}{join "", map { /^\e/ ? $_ : tr/lkmjtuvwnqx/+++++++++\-|/r } split /(\e\[[0-9;]*m)/, $1}ge; s/\x0f//g' | plain_lines
}
# Every look at the screen after an action waits, bounded, for the state it
# checks: what the engine sends may reach the terminal in more than one
# write. The screen is read whole before it is searched (grep -q ending
# early must not break the pipe).
until_ok() {
  local why=$1 i
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  fail "$why"
}
not() { ! "$@"; }
shows() { local s; s=$(screen_text); grep -qF -- "$1" <<<"$s"; }
shows_re() { local s; s=$(screen_text); grep -qE -- "$1" <<<"$s"; }
lacks() { ! shows "$1"; }
drawn_shows_re() { local s; s=$(drawn_text); grep -qE -- "$1" <<<"$s"; }
# Lines of the screen (a sed address: "7", "10,14", "$") hold a text or
# match a pattern.
line_shows() { local s; s=$(screen_text | sed -n "$1p"); grep -qF -- "$2" <<<"$s"; }
line_re() { local s; s=$(screen_text | sed -n "$1p"); grep -qE -- "$2" <<<"$s"; }
# Lines from-to of the screen are the text given.
lines_are() { [ "$(screen_text | sed -n "$1,$2p")" = "$3" ]; }
cursor_at() { tmx display-message -p -t "$pane" '#{cursor_y} #{cursor_x}'; }
cursor_is() { [ "$(cursor_at)" = "$1" ]; }
cursor_line_is() { [ "$(tmx display-message -p -t "$pane" '#{cursor_y}')" = "$1" ]; }
cursor_wait() { until_ok "the cursor is not at $1 ($2)" cursor_is "$1"; }
keys() { tmx send-keys -t "$pane" "$@"; }
tabs() { local i; for ((i = 0; i < $1; i++)); do keys Tab; done; }
# Where a text first stands on the screen: its line and column, from 1
# (the menu bar, when there is one, moves the form down).
# Waits for the text to show.
where() {
  local i at
  for ((i = 0; i < tries; i++)); do
    at=$(screen_text | awk -v s="$1" '{ i = index($0, s); if (i) { print NR, i; exit } }')
    [ -n "$at" ] && echo "$at" && return 0
    sleep 0.1
  done
  return 1
}

# What the example shows is meant for its user: no text in its own
# background colour (black on black is unseen on a dark terminal, as is
# black on the terminal's own background), and no internal name of a
# screen or menu script (every name a screen or script of the example or
# of the system is stored under, but the plain words "cards" and "tags"
# and the report file "custrpt" that the user names in Run report).
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
internal_names=$(for f in "$source_dir"/data/syslib/*.json "$source_dir"/data/rwlib/*.json \
  "$source_dir"/examples/orders/*.json; do
  sed -n 's/^  "name": "\([^"]*\)".*/\1/p' "$f" | head -1
done | grep -vxE 'cards|tags|custrpt' | paste -sd'|')
[ "$(tr '|' '\n' <<<"$internal_names" | wc -l)" -gt 20 ] || { echo "FAILED: no screen names in $source_dir" >&2; exit 1; }
unseen_text() {
  capture_styled | perl -ne '
    my ($fg, $bg, $bold, $rev, $bad) = (-1, -1, 0, 0, 0);
    for my $piece (split /(\e\[[0-9;]*m)/) {
      if ($piece =~ /^\e\[([0-9;]*)m$/) {
        my @c = split /;/, ($1 eq "" ? "0" : $1);
        while (@c) {
          my $c = shift @c;
          if ($c == 0) { ($fg, $bg, $bold, $rev) = (-1, -1, 0, 0) }
          elsif ($c == 1) { $bold = 1 } elsif ($c == 22) { $bold = 0 }
          elsif ($c == 7) { $rev = 1 } elsif ($c == 27) { $rev = 0 }
          elsif ($c >= 30 && $c <= 37) { $fg = $c - 30 } elsif ($c == 39) { $fg = -1 }
          elsif ($c >= 40 && $c <= 47) { $bg = $c - 40 } elsif ($c == 49) { $bg = -1 }
          elsif ($c >= 90 && $c <= 97) { $fg = $c - 82 } elsif ($c >= 100 && $c <= 107) { $bg = $c - 92 }
          elsif (($c == 38 || $c == 48) && @c >= 2 && $c[0] == 5) {
            shift @c; my $n = shift @c; if ($c == 38) { $fg = $n } else { $bg = $n } }
        }
        next;
      }
      next unless $piece =~ /\S/;
      my ($f, $b) = $rev ? ($bg, $fg) : ($fg, $bg);
      $bad = 1 if !$bold && $f >= 0 && ($f == $b || ($f == 0 && $b == -1));
    }
    print "$.: $_" if $bad;'
}
screen_meant_for_user() {
  local s
  s=$(screen_text)
  ! grep -qE -- "$internal_names" <<<"$s" && [ -z "$(unseen_text)" ]
}
# Every state waited for is also a screen the user sees.
wait_for() {
  until_ok "\"$1\" never showed" shows "$1"
  until_ok "a text unseen on a dark terminal or an internal name on the screen:
$(unseen_text | sed 's/\x1b\[[0-9;]*m//g')" screen_meant_for_user
}
# The items of the open pull-down with their mnemonics, "label=letter" a
# line: a mnemonic stands out in bold white on the menu's grey; the item
# under the cursor stands out whole, its mnemonic not shown apart.
menu_items() {
  capture_styled | perl -ne '
    next if $. == 1;
    s/\e\[1m\e\[37m(.)\e\[0m/{$1}/g;
    s/\e\[[0-9;]*m//g;
    while (/\| ([^|{}]*\{.\}[^|{}]*?) *\|/g) {
      my $l = $1; my ($c) = $l =~ /\{(.)\}/; $l =~ s/[{}]//g; print "$l=$c\n" }'
}

# A plain shell in an 80x24 terminal, its modes kept before each run; no
# history file, which the shell would write into $work while cleanup removes it.
tmx new-session -d -s "$pane" -x 80 -y 24 "env -i PATH=/usr/bin:/bin HOME=$work HISTFILE=/dev/null TERM=screen bash --norc --noprofile"
keys "cd '$work' && PS1='ready> ' && clear" Enter
wait_for "ready>"
# The modes after a run are written before its end is shown: the test
# compares them as soon as it sees the end.
cat > "$work/korv.sh" <<RUN
rm -f "$work/stty.after"
stty -g > "$work/stty.before"
SMBASE="$work" SMPATH="$generated" SMMSGS="$generated/msgfile.bin" SMTERM=screen \\
  SMVIDEO="$generated/terminals/screen.vid" SMKEY="$generated/terminals/screen.key" \\
  SMFLIBS="$library" ASAN_OPTIONS=detect_leaks=0 "$korv"
rc=\$?
stty -g > "$work/stty.after"
echo "korv ended: \$rc"
RUN

# The form is painted from the top down: its last line shown, all of it is.
start() {
  keys "clear; echo before korv; bash '$work/korv.sh'" Enter
  wait_for "Order entry - Customers"
  wait_for "Enter on a button: run it"
}
leave() {
  # The Exit button is two fields after Save; the question's default is Yes.
  wait_for "$1"
  keys Enter
  wait_for "Leave the application?"
  keys Enter
  wait_for "korv ended: 0"
  cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal modes changed"
  # The screen the shell had before is back: no trace of the form.
  until_ok "the shell's screen was not restored" shows "before korv"
  until_ok "the form stayed on the terminal" lacks "Order entry"
}

# First run: the database is made, a new customer entered and saved.
start
# Input fields are underlined; the button under the cursor stands out in
# reverse (white behind dark text on a colour terminal), not by blinking.
styled() { capture_styled; }
styled_re() { local s; s=$(styled); grep -qE -- "$1" <<<"$s"; }
until_ok "the number field is not underlined" styled_re $'Customer no\.  \e\[4m'
keys BTab
until_ok "the button under the cursor does not stand out" styled_re $'(\e\[([0-9;]*;)?(7|47)m)(\e\[[0-9;]*m)*  Exit'
keys Tab
# The status line says what the menu item under the cursor does: the bar's
# Customer, then Find in its pull-down; Esc gives the form its line back.
keys F10 Right
wait_for "Work with the customer shown"
keys Down Down
wait_for "Look the customer number up"
until_ok "Find's status text is not on the status line" line_re '$' '^Look the customer number up *$'
keys Escape
gone_from_screen() { until_ok "\"$1\" stayed" lacks "$1"; }
gone() { until_ok "\"$1\" did not go" lacks "$1"; }
gone_from_screen "Look the customer number up"
gone_from_screen "| Find"
# Find with no number says why it did nothing.
keys BTab BTab Enter
wait_for "Type a customer number to find"
keys Tab Tab
keys 17 Tab
wait_for "New customer 17"
# Quotes and the percent sign are text like any other.
keys "Ann O'Brien" Tab '"Oslo" 50%' Tab
# Terms is an option menu: Down shows its first item, Down again the next,
# Down on the last wraps to the first, Up on the first to the last; a
# letter goes to the next item beginning with it; Delete only rings.
terms() { screen_text | sed -n 7p | cut -c48-55 | sed 's/ *$//'; }
expect_terms() {
  local i
  for ((i = 0; i < tries; i++)); do
    [ "$(terms)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "Terms shows \"$(terms)\", not \"$1\" ($2)"
}
keys Down
expect_terms "Cash" "Down on an empty option menu"
keys Down
expect_terms "30 days" "Down"
keys Down Down
expect_terms "Cash" "Down on the last item"
keys Up
expect_terms "60 days" "Up on the first item"
keys 3 DC
expect_terms "30 days" "a letter"
# Alt-Down drops the list down under the field; Enter takes the item under
# the cursor and goes on to the next field.
keys M-Down
wait_for "|60 days |"
until_ok "the list is not just below the field" line_re 8 '^\|.{45}\+-{8}\+'
keys Up Enter
for ((i = 0; i < tries; i++)); do
  ! screen_text | grep -qF "|60 days |" && break
  sleep 0.1
done
expect_terms "Cash" "chosen in the list"
cursor_wait "9 17" "the cursor did not go on after the list"
# The field follows the cursor in the list; Esc puts back the value it had.
keys BTab M-Down
wait_for "|60 days |"
keys Down
expect_terms "30 days" "the field follows the cursor in the list"
until_ok "the list closed when its cursor moved" shows "|60 days |"
keys Escape
for ((i = 0; i < tries; i++)); do
  ! screen_text | grep -qF "|60 days |" && break
  sleep 0.1
done
expect_terms "Cash" "the list cancelled"
keys Tab
# Tab in the list closes it and goes on to the next field, the item under
# the cursor kept.
keys BTab M-Down
wait_for "|60 days |"
keys Down Tab
for ((i = 0; i < tries; i++)); do
  ! screen_text | grep -qF "|60 days |" && break
  sleep 0.1
done
expect_terms "30 days" "Tab in the list"
cursor_wait "9 17" "Tab in the list did not go on"
# Back through the number and on again: what was typed stays.
keys BTab BTab BTab BTab Tab Tab Tab Tab
wait_for '"Oslo" 50%'
until_ok "the name was lost passing the number field" shows "Ann O'Brien"
# Tab walks down each column of the orders (five rows) before the next.
keys 1; tabs 5
keys Bread; tabs 5
keys 2; tabs 5
keys Enter
wait_for "Customer 17 saved"
tabs 2
leave "Customer 17 saved"
[ -f "$work/orders.db" ] || fail "no database file"

# The orders scroll: rows past the fifth are reached with Enter (a new row
# below the last one), Page Up and Page Down show a page before and after,
# Down on the last row shows the next one.
# The No. column of the five order rows shown, one row a line ("-" blank).
order_numbers() {
  screen_text | sed -n 10,14p | cut -c18-23 | sed 's/ *$//; s/^$/-/' | paste -sd' '
}
expect_numbers() {
  local i
  for ((i = 0; i < tries; i++)); do
    [ "$(order_numbers)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "order numbers \"$(order_numbers)\", not \"$1\" ($2)"
}
start
keys 18 Tab
wait_for "New customer 18"
keys "Bo Ek" Tab Bergen Tab Tab
for i in $(seq 1 12); do keys "$i" Enter; done
expect_numbers "9 10 11 12 -" "Enter past the last row"
keys PPage
expect_numbers "5 6 7 8 9" "Page Up"
keys PPage
expect_numbers "1 2 3 4 5" "Page Up to the first rows"
keys NPage
expect_numbers "5 6 7 8 9" "Page Down"
keys Down Down Down Down Down
expect_numbers "6 7 8 9 10" "Down past the last row shown"
# The three columns are one table: an item typed beside No. 6 stays beside
# it as the rows scroll, is saved with it, and comes back beside it.
item_beside() {
  screen_text | sed -n 10,14p | grep -qE "^\|  +$1 +$2 "
}
keys Tab pear
wait_for pear
until_ok "the item is not beside No. 6" item_beside 6 pear
keys PPage
expect_numbers "2 3 4 5 6" "Page Up over the three columns"
until_ok "the item left No. 6 when the rows scrolled" item_beside 6 pear
# The EXIT key asks before it throws the changes away; no keeps them.
keys C-e
wait_for "has changes that are not saved"
# The question stands in a message window; "n" and "y" answer it there.
until_ok "the question is not in a message window" \
  shows_re '\| Customer 18 has changes that are not saved\. Discard them\? \|'
keys n
gone_from_screen "Discard them?"
wait_for "New customer 18"
until_ok "the changes went when the user kept them" item_beside 6 pear
tabs 6
keys Enter
wait_for "Customer 18 saved"
# Find looks the customer up again: the rows show from the first.
keys Tab Enter
wait_for "Customer 18 found"
expect_numbers "1 2 3 4 5" "a new lookup"
keys NPage
expect_numbers "5 6 7 8 9" "Page Down from the buttons"
until_ok "the item was not found again beside No. 6" item_beside 6 pear
# A change and then Find: asked first; yes shows the customer as saved.
keys Tab Tab Tab Dave
wait_for Dave
keys BTab BTab BTab BTab Enter
wait_for "has changes that are not saved"
keys y
wait_for "Customer 18 found"
until_ok "Find kept a change it was allowed to discard" lacks Dave
until_ok "Find did not show the stored name" shows "Bo Ek"
# F7 shows the customer's orders as a chart. A character display draws no
# charts: the chart's place is a box, with the items and their quantities
# under it. Esc closes it, and the form is back.
keys F7
wait_for "The customer's orders as last found or saved"
until_ok "the chart screen does not show its table" shows "A quantity changed here changes its bar"
keys Escape
gone_from_screen "The customer's orders as last found or saved"
until_ok "the form did not come back after the chart screen" shows "Bo Ek"
keys Tab
leave "Customer 18 found"

# Second run: the customer and its order are found again.
start
keys 17 Tab
wait_for "Customer 17 found"
for text in "Ann O'Brien" '"Oslo" 50%' Bread; do
  until_ok "\"$text\" not found again" shows "$text"
done
until_ok "the terms were not found again" line_shows 7 "Terms 30 days"
# A second instance on the same database says why it cannot use it (the
# lines of the message joined, the box's borders left out), then ends.
sed '/stty/d' "$work/korv.sh" > "$work/korv2.sh"
tmx new-window -d -t "$pane" -n second "env -i PATH=/usr/bin:/bin HOME=$work HISTFILE=/dev/null TERM=screen bash --norc --noprofile"
first=$pane pane=$pane:second
keys "cd '$work' && clear && bash korv2.sh" Enter
message_text() { screen_text | sed 's/^[|+ ]*//; s/[|+ ]*$//' | tr '\n' ' '; }
message_says() { local s; s=$(message_text); grep -qF -- "$1" <<<"$s"; }
for text in "The database cannot be used" "database is open" "(orders.db)"; do
  until_ok "the second instance did not say \"$text\"" message_says "$text"
done
keys Space
keys C-e
wait_for "korv ended"
pane=$first
# A note at the end of the data keeps the user's next key: PgUp on the
# first page says so on the status line, and Tab typed next goes on to the
# city, the note going with it.
keys PPage
wait_for "No more data in that direction"
keys Tab
cursor_wait "6 17" "Tab after the end-of-data note"
gone "No more data in that direction"
keys BTab
cursor_wait "5 17" "back in the name"
# From the customer's name field: Shift-Tab back to the number, then to
# Exit. The question keeps its buttons and the cursor on them whatever
# arrow or Tab is pressed, has a border, and gives back what it covered.
keys BTab BTab Enter
wait_for "Leave the application?"
until_ok "the question has no border" shows_re '^\| +\+-+.*-\+ +\|$'
# Where the terminal draws lines, frames are lines, not "+-|".
until_ok "the question's frame is not drawn in line characters" drawn_shows_re '^│ +└(─)+┘ +│$'
until_ok "the question shows no Yes and No" shows_re 'Yes +No'
buttons_line=$(screen_text | grep -nE 'Yes +No' | cut -d: -f1)
keys Down Up Tab Tab BTab Right
sleep 0.3
until_ok "the buttons went under the arrows" shows_re 'Yes +No'
until_ok "the cursor left the buttons" cursor_line_is "$((buttons_line - 1))"
keys n
until_ok "n did not answer the question" lacks "Leave the application?"
until_ok "the form under the question was not given back" shows Bread
keys Enter
wait_for "Leave the application?"
keys y
wait_for "korv ended: 0"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal modes changed"

# Third run: keys no key stands for are never data. Control keys, Ctrl-Left,
# Shift-F5 and Alt-x are dropped (with the bell); Home and End (the first
# and the last field) are keys, not digits.
start
keys 4 C-c C-z 'C-\' M-x
keys -l $'\e[1;5D'
keys -l $'\e[15;2~'
keys 2 Home Tab
wait_for "New customer 42"
# Save without a name: the long message shows every word, none cut where
# its lines break. Space acknowledges it; Home goes back to the number.
keys End BTab BTab Enter
wait_for "choose Save"
for word in customer needs number name: type press "Tab," "name," then choose Save again.; do
  until_ok "\"$word\" of the long message is missing" shows "$word"
done
keys Space
gone_from_screen "choose Save"
keys Home Tab
keys Zoe C-c C-z 'C-\' M-x
keys -l $'\e[1;5D'
keys -l $'\e[15;2~'
keys " Ray" Tab Rome
wait_for "Rome"
until_ok "the name is not \"Zoe Ray\"" shows "Zoe Ray"
screen=$(screen_text)
name_line=$(grep -F "Zoe Ray" <<<"$screen")
city_line=$(grep -F "Rome" <<<"$screen")
[ "${#name_line}" = "${#city_line}" ] || fail "the right border moved on the name's line"
# Ctrl-L repaints the whole screen: what was written behind the engine's back
# goes, and the repaint from scratch shows what the changes sent so far did.
painted=$(screen_text)
tty=$(tmx display-message -p -t "$pane" '#{pane_tty}')
printf '\033[5;20HXXXXGARBAGEXXXX' > "$tty"
wait_for "GARBAGE"
keys C-l
until_ok "Ctrl-L did not repaint the screen" lacks GARBAGE
screen_is() { [ "$(screen_text)" = "$1" ]; }
for ((i = 0; i < tries; i++)); do
  screen_is "$painted" && break
  sleep 0.1
done
screen_is "$painted" || fail "the screen painted change by change differs from a full repaint:
$(diff <(echo "$painted") <(screen_text))"
# A resize down and up shows the whole form again.
tmx resize-window -t "$pane" -x 60 -y 15
wait_for "Customer no."
tmx resize-window -t "$pane" -x 80 -y 24
wait_for "Enter on a button: run it"
for text in "Order entry - Customers" "Qty" " Save" " Exit" "Zoe Ray" "Rome"; do
  until_ok "\"$text\" missing after the resize" shows "$text"
done
name_line_is() { [ "$(screen_text | grep -F "Zoe Ray")" = "$1" ]; }
until_ok "the name's line changed in the resize" name_line_is "$name_line"
# End goes to the last field (Exit); Save is two fields back from it. What
# is stored has no junk in it.
keys End
until_ok "End did not go to the buttons" cursor_line_is 15
keys BTab BTab Enter
wait_for "Customer 42 saved"
grep -aqF "Zoe Ray" "$work/orders.db" || fail "the name was not stored as typed"
# The menu bar on the top line, the form below it. F10 puts the cursor on
# the bar; Right and Down open the Customer pull-down; Enter runs Find.
until_ok "no menu bar on the top line" line_re 1 '^==  Customer  Reports  Database +Help$'
until_ok "the form is not below the bar" line_re 2 '^\+-+\+$'
keys F10
cursor_wait "0 0" "F10 goes to the bar"
until_ok "a pull-down opened before it was asked for" lacks "| Find"
keys Right Down
wait_for "| Find"
for item in New Save Exit; do until_ok "the pull-down has no $item" shows "| $item"; done
keys Down Enter
wait_for "Customer 42 found"
until_ok "the pull-down stayed after its item ran" lacks "| Save "
# Alt and a mnemonic opens its pull-down at once; Esc closes the menu and
# leaves the form as it was, the cursor back where it stood.
keys Home Tab
cursor_wait "5 17" "Home and Tab to the name"
keys M-c
wait_for "| Save"
keys Escape
until_ok "Esc did not close the pull-down" lacks "| Save"
cursor_wait "5 17" "Esc back to the form"
until_ok "Esc in the menu left the application" lacks "korv ended"
# The help item stands at the right edge; Alt-h opens it, Enter runs About.
keys M-h
wait_for "About"
keys Enter
wait_for "Order entry example: customers and their orders"
cursor_wait "5 17" "back in the name after About"
# The system item's Resize window: the arrows move the window, the bar
# shows the window-size menu with Move marked meanwhile, and Enter leaves
# the window where it was put.
keys F10
cursor_wait "0 0" "F10 on the system item"
keys Down
wait_for "| Resize window"
keys Enter
wait_for "X Move"
keys Right Right Down
# Stars mark the window's corners while the mode lasts.
until_ok "the window did not move two columns right and a line down, its corners marked" line_re 3 '^  \*-+\*$'
# The cursor stands on the handle, the middle of the top border.
top=$(screen_text | sed -n 3p)
cursor_wait "2 $(((3 + ${#top} - 2) / 2))" "on the handle of the move"
keys Enter
until_ok "the menu bar did not come back after the move" line_re 1 '^==  Customer'
until_ok "the window did not stay where it was put" line_re 3 '^  \+-+\+$'
until_ok "the message line of before the mode did not come back" line_shows '$' "Order entry example"
keys F10 Down
wait_for "| Resize window"
keys Enter
wait_for "X Move"
# F1 in the mode explains its keys; Esc goes back to the mode.
keys F1
wait_for "Tab, Back   a page right or left"
keys Escape
until_ok "the help of the window-size mode did not close" lacks "Tab, Back"
keys Left Left Up Enter
until_ok "the window did not move back" line_re 2 '^\+-+\+$'
cursor_wait "5 17" "the cursor stays in its field"
# Customer / Export opens the file box in the application's directory
# with the pattern *.txt: a new pattern keeps it open and lists only what
# matches; a new file name is taken (the box saves), and the customer is
# written there.
: > "$work/notes.txt"
: > "$work/data.dat"
mkdir -p "$work/old"
keys M-c
wait_for "| Export..."
keys Down Down Down Enter
wait_for "Export the customer"
wait_for "notes.txt"
for text in "File name  *.txt" ".." "old"; do until_ok "the file box has no \"$text\"" shows "$text"; done
until_ok "the file box lists what the pattern leaves out" lacks "data.dat"
# The run began overstriking: the pattern typed over "*.txt" replaces it.
keys '*.dat'
wait_for "File name  *.dat"
until_ok "typing inserted before the old pattern" lacks "*.dat*.txt"
keys Enter
wait_for "data.dat"
until_ok "the new pattern still lists notes.txt" lacks "notes.txt"
until_ok "a pattern closed the box" shows "Export the customer"
keys zoe.txt Enter
wait_for "Customer 42 exported to zoe.txt"
until_ok "the exported file's name stands without its label" shows "Exported to zoe.txt"
until_ok "the file box stayed" lacks "Export the customer"
[ "$(cat "$work/zoe.txt")" = "42;Zoe Ray;Rome;" ] || fail "the export holds \"$(cat "$work/zoe.txt")\""
# Esc in the box chooses nothing. Before it, a pattern typed and Tab list
# at once what it matches.
keys M-c
wait_for "| Export..."
keys Down Down Down Enter
wait_for "Export the customer"
wait_for "notes.txt"
keys '*.dat' Tab
wait_for "data.dat"
until_ok "Tab after a new pattern still lists notes.txt" lacks "notes.txt"
# Tab on past the directories (a stop each) to the list of files: with no
# file chosen yet, the name stays the pattern.
tabs 9
read -r data_line data_column < <(where "data.dat")
cursor_wait "$((data_line - 1)) $((data_column - 1))" "Tab on to the list of files"
until_ok "the file under the cursor was taken with none chosen" shows "File name  *.dat"
keys Escape
until_ok "Esc did not close the file box" lacks "Export the customer"
until_ok "Esc in the file box left the application" lacks "korv ended"
# The directory field drops down the directories used before: after an
# export into old/, the box opens there again, and the starting directory
# taken from the list (Alt-Down, Down, Enter) is gone to with Enter. In
# old/ the list of directories has only "..".
in_old() { screen_text | grep -qF "| .." && ! screen_text | grep -qE "\| old +"; }
keys M-c
wait_for "| Export..."
keys Down Down Down Enter
wait_for "Export the customer"
keys Tab Tab Down Enter
until_ok "Enter on old in the directory list did not go there" in_old
keys Home b.txt Enter
for ((i = 0; i < tries; i++)); do
  [ -s "$work/old/b.txt" ] && break
  sleep 0.1
done
[ "$(cat "$work/old/b.txt")" = "42;Zoe Ray;Rome;" ] || fail "the export into old/ holds \"$(cat "$work/old/b.txt")\""
keys M-c
wait_for "| Export..."
keys Down Down Down Enter
wait_for "Export the customer"
until_ok "the box did not open where the pattern was last used" in_old
keys Tab M-Down Down Enter Enter
wait_for "notes.txt"
until_ok "the directory taken from the list was not gone to" shows_re "\| old +"
keys Escape
for ((i = 0; i < tries; i++)); do
  ! screen_text | grep -qF "Export the customer" && break
  sleep 0.1
done
# Esc is the EXIT key: with nothing unsaved it leaves at once.
keys Escape
wait_for "korv ended: 0"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal modes changed"

# Fourth run: F1 is the help key. On the customer number it shows the
# number's help screen; Esc goes back with the cursor where it was, so the
# number typed on after it is one number.
start
keys 1
for ((i = 0; i < tries; i++)); do
  [ "$(cursor_at)" = "4 19" ] && break
  sleep 0.1
done
before=$(cursor_at)
keys F1
wait_for "Help - Customer number"
wait_for "a number not stored yet starts a new customer."
keys Escape
gone "Help - Customer number"
until_ok "the cursor moved from $before over the help" cursor_is "$before"
keys 7 Tab
wait_for "Customer 17 found"
# The order rows have a help screen of their own (past City and Terms).
keys Tab Tab Tab F1
wait_for "Help - Order rows"
keys Escape
gone "Help - Order rows"
# Customer / New from the order rows: the number typed next is the new
# customer's, not an item.
keys M-c
wait_for "| New"
keys Enter
wait_for "Type the number of the new customer"
keys 21 Tab
wait_for "New customer 21"
keys Escape
wait_for "korv ended: 0"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal modes changed"
# Fifth run: F2 zooms into the order rows: all twelve rows of customer 18
# show at once in a window of their own, with the item beside its number;
# Esc closes it and the form is as it was, nothing changed.
start
keys 18 Tab
wait_for "Customer 18 found"
keys Tab Tab Tab F2
wait_for "Close"
until_ok "the zoom window has no title" shows "Zoom Window"
for n in 6 7 8 9 10 11 12; do
  until_ok "row $n is not in the zoom window" shows_re "(^|[ |])$n +"
done
until_ok "the item is not beside No. 6 in the zoom window" shows_re "(^|[ |])6 +pear"
keys Escape
gone "Close"
expect_numbers "1 2 3 4 5" "the form after the zoom"
keys Escape
wait_for "korv ended: 0"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal modes changed"
# In the zoom window the order rows keep their own validation: a quantity
# over 999 typed there is refused with the field's message, and the cursor
# stays on that row of the zoom window.
start
keys 18 Tab
wait_for "Customer 18 found"
keys Tab Tab Tab F2
wait_for "Close"
keys Tab Tab 5000 Tab
wait_for "A row orders at most 999 of its item."
until_ok "the refused quantity closed the zoom window" shows "Zoom Window"
until_ok "the quantity typed is not in the zoom window" shows 5000
line=$(screen_text | grep -n "5000" | head -1 | cut -d: -f1)
until_ok "the cursor left the refused row (row on line $line)" cursor_line_is "$((line - 1))"
# Space acknowledges the message; Esc then leaves the zoom window. The
# refused quantity is still typed on the form, so leaving asks about it.
keys Space
gone "A row orders at most 999"
until_ok "acknowledging the message closed the zoom window" shows "Zoom Window"
# An error waits for the space bar: a space typed ahead with the key that
# raises it does not take it away (the key queues are emptied when a
# message is shown).
keys Tab Space
wait_for "A row orders at most 999 of its item."
sleep 0.3
until_ok "a space typed ahead acknowledged the error" shows "A row orders at most 999 of its item."
keys Space
gone "A row orders at most 999"
until_ok "acknowledging the message closed the zoom window" shows "Zoom Window"
keys Escape
gone "Zoom Window"
until_ok "the quantity typed in the zoom window is not on the form" line_shows 10 "5000"
keys Escape
wait_for "has changes that are not saved"
keys y
wait_for "korv ended: 0"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal modes changed"
# Sixth run: the mouse. The engine turns the terminal's mouse reports on
# (SGR form); a click on the city field puts the cursor there, a click on
# Save saves; after the run the terminal reports the mouse no more.
tmx set -g mouse on
# Presses, drags (button-event mode) and the SGR form.
flags() { tmx display-message -p -t "$pane" '#{mouse_button_flag}#{mouse_sgr_flag}'; }
start
flags_are() { [ "$(flags)" = "$1" ]; }
until_ok "mouse reporting is not on" flags_are 11
# A press and a release at a cell (line and column counted from 1).
click() {
  keys -l $'\e[<0;'"$2;$1M"
  keys -l $'\e[<0;'"$2;$1m"
}
# Two clicks in one write: sent one by one, a loaded machine may put them
# further apart than a double click allows.
double_click() {
  local c=$'\e[<0;'"$2;$1M"$'\e[<0;'"$2;$1m"
  keys -l "$c$c"
}
keys 19 Tab
wait_for "New customer 19"
keys Ida
read -r city_line city_column < <(where "City ")
read -r name_line _ < <(where "Name ")
click "$city_line" $((city_column + 14))
keys Lund
wait_for Lund
until_ok "the click did not put the cursor on the city field" line_shows "$city_line" "City          Lund"
until_ok "the name changed" line_shows "$name_line" "Ida "
read -r save_line save_column < <(where "Save")
click "$save_line" $((save_column + 1))
wait_for "Customer 19 saved"
# The wheel over the order rows scrolls them, three rows a notch, as far
# as the last row and back; elsewhere it does nothing.
wheel() { keys -l $'\e[<'"$1;$3;$2M"; }
keys Home 18 Tab
wait_for "Customer 18 found"
read -r rows_line rows_column < <(where "No.")
wheel 65 $((rows_line + 1)) $((rows_column + 1))
expect_numbers "4 5 6 7 8" "a notch down"
wheel 65 $((rows_line + 2)) $((rows_column + 20))
expect_numbers "7 8 9 10 11" "a notch down over the item column"
wheel 65 $((rows_line + 1)) $((rows_column + 1))
expect_numbers "8 9 10 11 12" "a notch down at the end"
wheel 64 $((rows_line + 1)) $((rows_column + 1))
expect_numbers "5 6 7 8 9" "a notch up"
wheel 65 "$save_line" $((save_column + 1))
wheel 64 "$name_line" 20
sleep 0.3
expect_numbers "5 6 7 8 9" "the wheel outside the rows"
until_ok "scrolling counted as a change" lacks "has changes"
# A click chooses a file (the name stays the pattern while the mouse
# moves); the cursor coming back into the list by the keyboard goes to the
# file chosen (at notes.txt it would choose that one), whose name is taken.
keys M-c
wait_for "| Export..."
keys Down Down Down Enter
wait_for "Export the customer"
wait_for "zoe.txt"
read -r zoe_line zoe_column < <(where "zoe.txt")
click "$zoe_line" $((zoe_column + 1))
cursor_wait "$((zoe_line - 1)) $((zoe_column - 1))" "the click on zoe.txt"
read -r dir_line dir_column < <(where "Directory  ")
click "$dir_line" $((dir_column + 12))
cursor_wait "$((dir_line - 1)) $((dir_column + 11))" "the click on the directory"
tabs 9
wait_for "File name  zoe.txt"
cursor_wait "$((zoe_line - 1)) $((zoe_column - 1))" "the cursor back in the files"
# A double click on a file in the file box takes it, as Enter there does.
read -r notes_line notes_column < <(where "notes.txt")
double_click "$notes_line" $((notes_column + 1))
wait_for "Customer 18 exported to notes.txt"
grep -q "^18;Bo Ek;" "$work/notes.txt" || fail "the export holds \"$(cat "$work/notes.txt")\""
# Customer / Tags...: a drag over the list chooses the tags it passes, a
# press with Ctrl adds one more; OK closes the window.
keys M-c
wait_for "| Tags..."
keys Down Down Down Down Enter
wait_for "Tags of the customer"
read -r retail_line retail_column < <(where "Retail")
read -r priority_line _ < <(where "Priority")
read -r archived_line _ < <(where "Archived")
# Whether a text stands out in reverse where it starts on a line: the SGR
# sequences before it set reverse (7) or a white background (47, how a
# colour terminal shows it) and nothing reset it since.
in_reverse() {
  styled | sed -n "${1}p" | T="$2" perl -ne 'my $t = $ENV{T}; if (/^(.*?)\Q$t\E/) { my ($p, $r) = ($1, 0);
    while ($p =~ /\e\[([0-9;]*)m/g) { for my $c (split /;/, $1 eq "" ? "0" : $1) { $r = 1 if $c == 7 || $c == 47; $r = 0 if $c == 0 || $c == 27 || ($c >= 40 && $c <= 46) || $c == 49 } }
    exit($r ? 0 : 1) } exit 1'
}
# The keys choose ranges too: Space chooses the tag under the cursor alone,
# Down the next one instead, Shift-Down adds the ones below to the range;
# the drag below clears what the keys chose.
wait_until_reverse() {
  local i
  for ((i = 0; i < tries; i++)); do
    in_reverse "$1" "$2" && return 0
    sleep 0.1
  done
  fail "$2 is not shown chosen"
}
keys Space
wait_until_reverse $((retail_line - 1)) Wholesale
keys Down
wait_until_reverse "$retail_line" Retail
until_ok "Down kept the tag above chosen" not in_reverse $((retail_line - 1)) Wholesale
keys -l $'\e[1;2B'
keys -l $'\e[1;2B'
wait_until_reverse $((retail_line + 1)) Export
until_ok "Shift-Down dropped the start of the range" in_reverse "$retail_line" Retail
keys Down
wait_until_reverse $((priority_line + 1)) Overdue
until_ok "Down kept the range chosen" not in_reverse "$retail_line" Retail
keys -l $'\e[<0;'"$((retail_column + 1));${retail_line}M"
keys -l $'\e[<32;'"$((retail_column + 1));$((retail_line + 1))M"
keys -l $'\e[<32;'"$((retail_column + 1));${priority_line}M"
# While the button is held the range shows in reverse, Wholesale not.
until_ok "the dragged range is not shown" in_reverse "$priority_line" Priority
until_ok "the start of the dragged range is not shown" in_reverse "$retail_line" Retail
until_ok "a tag outside the range is shown as chosen" not in_reverse $((retail_line - 1)) Wholesale
keys -l $'\e[<0;'"$((retail_column + 1));${priority_line}m"
keys -l $'\e[<16;'"$((retail_column + 1));${archived_line}M"
keys -l $'\e[<16;'"$((retail_column + 1));${archived_line}m"
# Released: the range is chosen, and the tag added with Ctrl beside it.
for ((i = 0; i < tries; i++)); do
  in_reverse "$archived_line" Archived && break
  sleep 0.1
done
for tag in Retail Export Priority Archived; do
  read -r tag_line _ < <(where "$tag")
  until_ok "$tag is not chosen" in_reverse "$tag_line" "$tag"
done
for tag in Wholesale Overdue; do
  read -r tag_line _ < <(where "$tag")
  until_ok "$tag is chosen" not in_reverse "$tag_line" "$tag"
done
# The window's top border drags the window along.
read -r top_line top_column < <(where "Tags of the customer")
keys -l $'\e[<0;'"$((top_column + 24));${top_line}M"
keys -l $'\e[<32;'"$((top_column + 27));$((top_line + 1))M"
keys -l $'\e[<0;'"$((top_column + 27));$((top_line + 1))m"
tags_at() { [ "$(where "Tags of the customer")" = "$1" ]; }
until_ok "dragging the border did not move the window" tags_at "$((top_line + 1)) $((top_column + 3))"
# A click on the yes/no field, from the list, moves there and turns the
# answer round; after a key (so that the next click is no double click)
# a second click turns it back.
read -r mail_line mail_column < <(where "Mail")
click "$mail_line" $((mail_column + 6))
wait_for "Mail  y"
keys Tab
click "$mail_line" $((mail_column + 6))
wait_for "Mail  n"
read -r ok_line ok_column < <(where "OK")
click "$ok_line" $((ok_column + 1))
gone "Tags of the customer"
# Help / On a field: the message line says "HELP mode"; a click on the
# order rows shows their help, and the message line is given back.
keys M-h
wait_for "| On a field"
keys Down Down Down Enter
wait_for "HELP mode"
click $((rows_line + 1)) $((rows_column + 1))
wait_for "Help - Order rows"
keys Escape
gone "Help - Order rows"
gone "HELP mode"
# A double click on the bar's system item asks to close the application;
# No keeps it running.
keys F10
cursor_wait "0 0" "F10 on the system item before the double click"
double_click 1 1
wait_for "Leave the application?"
keys n
gone "Leave the application?"
until_ok "No to the question ended the application" lacks "korv ended"
keys Escape
wait_for "korv ended: 0"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal modes changed"
until_ok "the terminal still reports the mouse after the run" flags_are 00
# The print setup (rptvuepr.ini) hands printed output to a spool command
# that keeps it in printed.txt.
printf '#!/bin/sh\ncat "$1" > "%s/printed.txt"\n' "$work" >"$work/spool.sh"
chmod +x "$work/spool.sh"
printf 'SPOOL_COMMAND %s/spool.sh\n' "$work" >"$work/rptvuepr.ini"
# Seventh run: Reports / Orders by customer writes orders.txt: a group per
# customer with orders, ascending, a line per order, the customer's total
# under its orders, and the count of customers and the grand total last;
# customers without orders (19, 42) have no group.
start
form=$(screen_text)
keys M-r
wait_for "| Orders by customer             |"
keys Enter
wait_for "Orders by customer written to orders.txt"
report="$work/orders.txt"
[ -f "$report" ] || fail "no report file"
head -1 "$report" | grep -qE "^Orders by customer +Page 1$" || fail "the report's title: $(head -1 "$report")"
# Per group: the quantities summed against its total; the groups counted.
check=$(awk '
  /^Customer [0-9]/ { if (open) bad = bad " unclosed"; open = 1; groups++; id = $2 + 0
                      if (id <= last) bad = bad " order"; last = id; sum = 0; rows[id] = 0; next }
  /^    [0-9]/      { if (!open) bad = bad " stray"; q = substr($0, 45) + 0; sum += q; all += q
                      rows[id]++; nos[id] = nos[id] " " ($1 + 0); next }
  /Customer total/  { if (!open || $NF + 0 != sum) bad = bad " total" id; open = 0; next }
  /Grand total/     { grand = 1; if ($2 + 0 != groups || $NF + 0 != all) bad = bad " grand" }
  END { printf "%d %d %d%s|%s|%d", groups, grand, rows[18], bad, nos[18], (19 in rows) }' "$report")
[ "$check" = "2 1 12| 1 2 3 4 5 6 7 8 9 10 11 12|0" ] || fail "the report's groups and totals: $check"
grep -qE "^Customer 17 +Ann O'Brien" "$report" || fail "customer 17's group header"
grep -A2 "^Customer 17 " "$report" | grep -qE "^ +Customer total +2$" || fail "customer 17's total"
# The form is as it was: the report's own screen never showed.
until_ok "the form changed over the report" lines_are 2 19 "$(sed -n 2,19p <<<"$form")"
# The same report as PostScript: a document Ghostscript reads back with
# the same groups and totals.
keys M-r
wait_for "| Orders by customer, PostScript |"
keys Down Enter
wait_for "Orders by customer written to orders.ps"
head -1 "$work/orders.ps" | grep -qx "%!PS-Adobe-" || fail "orders.ps is not PostScript"
grep -qx "%%Title: Orders by customer" "$work/orders.ps" || fail "orders.ps is not titled after its report"
# The title prints in its own font (bold Helvetica, 14 points); the
# labels without one in the device's.
grep -qF "(Orders by customer) 0 1 /Helvetica-Bold 14 " "$work/orders.ps" || fail "the title's font is not in orders.ps"
grep -qE "\(Customer\) 0 1 /Courier [0-9]+ " "$work/orders.ps" || fail "a label without a font is not in Courier"
# (Ghostscript ends its text lines with CR LF.)
ps_text=$(gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=txtwrite -sOutputFile=- "$work/orders.ps" | tr -d '\r') ||
  fail "Ghostscript cannot read orders.ps"
grep -qE "Customer 17 +Ann O" <<<"$ps_text" || fail "customer 17 is not in orders.ps"
grep -qE "Customers 2 +Grand total +$(awk '/Grand total/ { print $NF }' "$report")$" <<<"$ps_text" ||
  fail "the grand total of orders.ps differs from orders.txt"
# Under the grand total a bar chart of the customers' quantities: drawn
# once, with its title and a customer's name under its bar.
[ "$(grep -c "^xs ys scale 150 neg 862 neg translate$" "$work/orders.ps")" = 1 ] || fail "orders.ps has no chart"
grep -q "Quantity by customer" <<<"$ps_text" || fail "the chart's title is not in orders.ps"
[ "$(grep -o "Ann" <<<"$ps_text" | wc -l)" -ge 2 ] || fail "customer 17 has no bar in the chart of orders.ps"
# The chart's axes have their titles, the y axis's turned beside its
# numbers, and ticks with dotted grid lines across the plot.
grep -q "Units" <<<"$ps_text" || fail "the chart's y axis has no title in orders.ps"
grep -qF " 90 rotate <556e697473>" "$work/orders.ps" || fail "the y axis's title is not turned in orders.ps"
grep -qF "[ 3 6 ] 0 setdash" "$work/orders.ps" || fail "the chart of orders.ps has no dotted grid lines"
# Reports / Orders by page: pages of 9 lines, each numbered and ending in
# the total of the quantities printed on it; together the grand total.
keys M-r
wait_for "| Orders by page"
keys Down Down Enter
wait_for "Orders by page written to pages.txt"
pages=$(awk -v grand="$(awk '/Grand total/ { print $NF }' "$report")" '
  /Page [0-9]+$/    { n++; if ($NF + 0 != n) bad = bad " number" n; sum = 0; next }
  /^    [0-9]/      { sum += substr($0, 45) + 0; all += substr($0, 45) + 0; next }
  /Page total/      { if ($NF + 0 != sum) bad = bad " page" n; totals++; next }
  END { printf "%d %d %d%s", (n > 1), (totals == n), (all == grand), bad }' "$work/pages.txt")
[ "$pages" = "1 1 1" ] || fail "the page totals of pages.txt: $pages$(printf "\n"; cat "$work/pages.txt")"
# Reports / Orders by page, appended: the pages once more at the end of
# pages.txt, the first of them on a page of its own: twice the pages, each
# of at most 9 lines under its title.
feeds=$(tr -cd '\f' <"$work/pages.txt" | wc -c)
keys M-r
wait_for "| Orders by page, appended"
keys Down Down Down Down Down Down Enter
wait_for "Orders by page appended to pages.txt"
[ "$(tr -cd '\f' <"$work/pages.txt" | wc -c)" = $((2 * feeds + 1)) ] || fail "the appended pages do not start a page: $feeds form feeds before"
appended=$(awk 'BEGIN { RS = "\f" } { n++; if (split($0, l, "\n") > 10 || l[1] !~ /^Orders by customer +Page [0-9]+$/) bad = bad " " n }
  END { printf "%d%s", n, bad }' "$work/pages.txt")
[ "$appended" = $((2 * feeds + 2)) ] || fail "the pages of the appended pages.txt: $appended"
# Reports / Customer labels: a screen laid out in pixels, each label's
# city half a line below its name; in labels.txt they have lines of their
# own, at the columns of their pixels.
keys M-r
wait_for "| Customer labels"
keys Down Down Down Down Down Down Down Enter
wait_for "Customer labels written to labels.txt"
grep -A1 -x "  Ann O'Brien" "$work/labels.txt" | tail -1 | grep -qx '    "Oslo" 50%' ||
  fail "customer 17's label: $(cat "$work/labels.txt")"
# Reports / Orders by page, printed: when the run ends the spool command
# gets the pages, as many as one run wrote to pages.txt.
keys M-r
wait_for "| Orders by page, printed"
keys Down Down Down Down Down Down Down Down Enter
wait_for "Orders by page sent to the printer"
grep -qE "^Orders by customer +Page 1$" "$work/printed.txt" || fail "nothing printed: $(head -3 "$work/printed.txt")"
[ "$(grep -c "Page total" "$work/printed.txt")" = $(($(grep -c "Page total" "$work/pages.txt") / 2)) ] ||
  fail "the printed pages differ from pages.txt"
# Reports / Orders by customer, printed: the spool command gets every
# customer's group and the grand total of orders.txt.
keys M-r
wait_for "| Orders by customer, printed"
keys Down Down Down Down Down Down Down Down Down Enter
wait_for "Orders by customer sent to the printer"
grep -q "Ann O'Brien" "$work/printed.txt" || fail "customer 17 was not printed: $(head -3 "$work/printed.txt")"
[ "$(awk '/Grand total/ { print $NF }' "$work/printed.txt")" = "$(awk '/Grand total/ { print $NF }' "$report")" ] ||
  fail "the grand total was not printed: $(grep "Grand total" "$work/printed.txt")"
# The same report as HTML: a page xmllint takes, with customer 17's group
# and the grand total of orders.txt.
keys M-r
wait_for "| Orders by customer, HTML"
keys Down Down Down Enter
wait_for "Orders by customer written to orders.html"
xmllint --html --noout "$work/orders.html" 2>"$work/lint.txt" || fail "xmllint rejects orders.html: $(head -5 "$work/lint.txt")"
[ -s "$work/lint.txt" ] && fail "xmllint complains about orders.html: $(head -5 "$work/lint.txt")"
grep -q ">Ann&nbsp;O'Brien<" "$work/orders.html" || fail "customer 17 is not in orders.html"
grep -q ">$(awk '/Grand total/ { print $NF }' "$report")<" "$work/orders.html" || fail "the grand total is not in orders.html"
[ "$(tail -1 "$work/orders.html")" = "</BODY>" ] || fail "orders.html does not end its body"
head -1 "$work/orders.html" | grep -qF "<HEAD><TITLE>Orders by customer</TITLE>" || fail "orders.html is not titled after its report"
grep -qiF 'charset=ISO-8859-1' "$work/orders.html" || fail "orders.html does not say its character set"
# No cell spans rows past the end of its table (the chart's picture stands
# on the last line of the report).
rowspans_fit() {
  perl -0ne 'my $bad = 0;
    for my $t (split /<\/TABLE>/i) { my @rows = split /<TR>/i, $t;
      for my $i (0 .. $#rows) { while ($rows[$i] =~ /ROWSPAN=(\d+)/gi) { $bad = 1 if $i + $1 - 1 > $#rows } } }
    exit $bad' "$1"
}
rowspans_fit "$work/orders.html" || fail "a cell of orders.html spans rows past the end of its table"
# The chart is a GIF picture beside the page, of the chart's size.
chart_gif=$(grep -oE 'orders-[0-9]+\.gif" HEIGHT=150 WIDTH=580' "$work/orders.html" | cut -d'"' -f1)
[ -n "$chart_gif" ] || fail "orders.html shows no chart picture"
gif2rgb -1 -o "$work/chart.rgb" "$work/$chart_gif" 2>/dev/null || fail "the chart picture is no GIF"
[ "$(stat -c %s "$work/chart.rgb")" = $((580 * 150 * 3)) ] || fail "the chart picture is not 580 by 150"
# Its title is written in the picture: black pixels in its top 11 rows,
# above the plot.
title_pixels=$(head -c $((580 * 3 * 11)) "$work/chart.rgb" | od -An -v -tu1 |
  awk '{ for (i = 1; i <= NF; i++) { v[n % 3] = $i; n++; if (n % 3 == 0 && v[0] + v[1] + v[2] == 0) black++ } }
       END { print black + 0 }')
[ "$title_pixels" -gt 20 ] || fail "the chart picture shows no title ($title_pixels black pixels at its top)"
# The y axis's turned title stands in the picture's leftmost columns.
axis_title_pixels=$(od -An -v -tu1 -w$((580 * 3)) "$work/chart.rgb" |
  awk '{ for (x = 0; x < 56; x++) if ($(3 * x + 1) + $(3 * x + 2) + $(3 * x + 3) == 0) black++ } END { print black + 0 }')
[ "$axis_title_pixels" -gt 10 ] || fail "the chart picture shows no y axis title ($axis_title_pixels black pixels at its left)"
# Written again, the page keeps its one chart picture: no new file each run.
keys M-h
wait_for "| About"
keys Enter
wait_for "Order entry example: customers and their orders"
keys M-r
wait_for "| Orders by customer, HTML"
keys Down Down Down Enter
wait_for "Orders by customer written to orders.html"
[ "$(ls "$work" | grep -cE '^(orders-[0-9]+|.*TMP.*)\.gif$')" = 1 ] ||
  fail "a picture file is left over from each run: $(ls "$work" | grep '\.gif$' | tr '\n' ' ')"
# Orders by page on screen: the report viewer shows a page at a time;
# PgDn and PgUp page, Esc closes the viewer and the form is as it was.
keys M-r
wait_for "| Orders by page, on screen"
keys Down Down Down Down Enter
wait_for "Page 1 of "
# The viewer opens while the report is written; its status says so
# until the run ends.
until_ok "the viewer still says Running after the run" lacks "(Running...)"
last=$(screen_text | grep -oE "Page 1 of [0-9]+" | head -1 | awk '{ print $4 }')
[ "$last" -gt 1 ] || fail "the viewer shows a report of one page"
until_ok "the viewer does not show the report's first page" shows_re "Orders by customer +Page 1"
keys NPage
wait_for "Page 2 of $last"
until_ok "PgDn did not show the second page" shows_re "Orders by customer +Page 2"
keys PPage
wait_for "Page 1 of $last"
until_ok "PgUp did not show the first page again" shows_re "Orders by customer +Page 1"
# File / Print... with "Print to file" asks for the file's name and
# prints every page into it.
keys F10 Right Enter
wait_for "| Print..."
keys Down Down Enter
wait_for "From page"
keys Tab Tab Tab Tab Tab Enter Tab Enter
wait_for "| File"
keys "viewed.txt" Tab Enter
for ((i = 0; i < tries; i++)); do
  grep -q "Page $last" "$work/viewed.txt" 2>/dev/null && break
  sleep 0.1
done
grep -q "Page $last" "$work/viewed.txt" 2>/dev/null || fail "File / Print to a file did not print every page"
grep -q "Page 1" "$work/viewed.txt" || fail "the printed file misses the first page"
keys Escape
until_ok "the form is not as it was after the viewer" lines_are 2 19 "$(sed -n 2,19p <<<"$form")"
until_ok "the viewer's status stayed after it closed" lacks "Page 1 of"
# The viewer follows the report while it is written: Esc typed ahead
# closes it and ends the run, with no message; the form is as it was.
keys M-r
wait_for "| Orders by page, on screen"
keys Down Down Down Down
keys Enter Escape
until_ok "the form is not as it was after Esc in the viewer" lines_are 2 19 "$(sed -n 2,19p <<<"$form")"
sleep 1
until_ok "the viewer stayed after Esc" lacks "Page 1 of"
until_ok "closing the viewer was reported as a failure" lacks "could not be shown"
# Reports / Run report...: the run dialog runs a report of a file into
# the viewer; Arguments... gives it its arguments (here the heading of
# Orders by page). The dialog keeps them all for the next time.
keys M-r
wait_for "| Run report..."
keys Down Down Down Down Down Enter
wait_for "Run report"
keys custrpt Tab orders_by_page Tab Tab Tab Enter
wait_for "Report arguments"
keys '"For Ann"'
wait_for '| "For Ann"'
# Tab goes down the arguments to OK, one key at a time.
ok_row=$(($(where "OK       Cancel" | cut -d' ' -f1) - 1))
for ((n = 0; n < 8; n++)); do
  at=$(tmx display-message -p -t "$pane" '#{cursor_y} #{cursor_x}')
  [ "${at% *}" = "$ok_row" ] && break
  keys Tab
  for ((i = 0; i < tries; i++)); do
    [ "$(tmx display-message -p -t "$pane" '#{cursor_y} #{cursor_x}')" != "$at" ] && break
    sleep 0.1
  done
done
keys Enter
gone_from_screen "Report arguments"
keys Tab Enter
wait_for "Page 1 of "
until_ok "the argument is not the report's heading" shows_re "Orders by customer +For Ann +Page 1"
keys Escape
gone_from_screen "Page 1 of"
keys M-r
wait_for "| Run report..."
keys Down Down Down Down Down Enter
wait_for "Report file  custrpt"
until_ok "the run dialog forgot the report" shows "Report       orders_by_page"
# The menu bar is off the display while the dialog's installed function
# runs, and back once it has returned.
bar_shown() { screen_text | sed -n 1p | grep -qF "Database"; }
until_ok "the menu bar stayed on the display under the run dialog" not bar_shown
keys BTab Enter
wait_for "Report arguments"
until_ok "the arguments are not shown again as typed" shows '"For Ann"'
keys Escape
gone_from_screen "Report arguments"
keys Escape
gone_from_screen "Report file"
until_ok "the form is not as it was after the run dialog" lines_are 2 19 "$(sed -n 2,19p <<<"$form")"
until_ok "the menu bar did not come back after the run dialog" bar_shown
keys Escape
wait_for "korv ended: 0"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal modes changed"
# Eighth run: Database / Connect... asks for an engine and a name for
# the connection, then for the database file; the connection opens beside
# the application's own. Close connection... then offers both and closes
# the one chosen, so that its name is free again.
cp "$work/orders.db" "$work/copy.db"
start
# EXIT typed ahead while Orders by customer runs closes its status window
# and ends the report at its first line: orders.txt has no totals, and the
# form is as it was.
form=$(screen_text)
keys M-r
wait_for "| Orders by customer             |"
keys Enter Escape
wait_for "Orders by customer written to orders.txt"
grep -qE "Customer total|Grand total" "$report" && fail "EXIT did not cancel the report: $(head -3 "$report")"
until_ok "the form changed over the cancelled report" lines_are 2 19 "$(sed -n 2,19p <<<"$form")"
keys M-d
wait_for "| Connect..."
keys Enter
wait_for "Connect to a database"
until_ok "the dialog's title does not stand alone on its border" shows "-Connect to a database-"
until_ok "the dialog does not offer the engine qdb" shows_re "Engine +qdb"
until_ok "the dialog does not name a new connection" shows_re "Connection +dm_qdb0_conn"
keys Tab Tab Enter
wait_for "qdb  dm_qdb0_conn"
keys copy.db Enter
wait_for "Connection successful"
keys Space
gone "Connection successful"
# Taken: a second connection would get the next number.
keys M-d
wait_for "| Connect..."
keys Enter
wait_for "Connect to a database"
wait_for "dm_qdb1_conn"
keys Escape
gone "Connect to a database"
keys M-d
wait_for "| Close connection..."
keys Down Enter
wait_for "Close connection"
until_ok "the close dialog does not show the default connection" shows_re "Connection +orders"
until_ok "the close dialog does not show the connection's database" shows_re "DATABASE +[^ ]*orders.db"
until_ok "the check box's label is cut" shows "[ ] All connections of the engine "
keys Tab Down
wait_for "dm_qdb0_conn"
keys Tab
until_ok "the values do not follow the connection chosen" shows_re "DATABASE +[^ ]*copy.db"
keys Tab Tab Enter
gone "Close connection"
# Closing the connection the application uses is asked first; No keeps it.
keys M-d
wait_for "| Close connection..."
keys Down Enter
wait_for "uses the connection orders"
# The question is as wide as the terminal: its text stays inside the frame.
until_ok "the question's text runs over its frame" shows_re 'uses the connection orders[^|]* \|'
keys n
gone "uses the connection orders"
# The application's own connection still serves it.
keys 17 Tab
wait_for "Customer 17 found"
keys M-d
wait_for "| Connect..."
keys Enter
wait_for "Connect to a database"
wait_for "dm_qdb0_conn"
keys Escape
gone "Connect to a database"
keys Escape
wait_for "korv ended: 0"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal modes changed"

# The application's own connection closed after all (yes): a lookup says
# that the connection was closed, once; Esc then leaves at the first press.
start
keys M-d
wait_for "| Close connection..."
keys Down Enter
wait_for "uses the connection orders"
keys y
gone "uses the connection orders"
keys 17 Tab
until_ok "the lookup on the closed connection did not say so" message_says "The connection orders was closed."
keys Enter
until_ok "Enter did not close the message" not message_says "The connection orders was closed."
keys Escape
wait_for "korv ended: 0"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal modes changed"
# A damaged database: the first lookup says why it cannot be used, in the
# database manager's words and with the file; Esc then leaves at once.
mkdir -p "$work/broken"
echo "not a database" > "$work/broken/orders.db"
sed "1i cd '$work/broken'" "$work/korv.sh" > "$work/korv-broken.sh"
keys "clear; bash '$work/korv-broken.sh'" Enter
wait_for "The database cannot be used"
keys Space
gone "The database cannot be used"
keys 18 Tab
for text in "The database cannot be used" "damaged" "(orders.db)"; do
  until_ok "the lookup in a damaged database did not say \"$text\"" message_says "$text"
done
keys Space
gone "The database cannot be used"
keys Escape
wait_for "korv ended: 0"
# Printing with no print command set up says that it could not print, and
# why; nothing claims it was sent to the printer.
mv "$work/rptvuepr.ini" "$work/rptvuepr.ini.kept"
start
keys M-r
wait_for "| Orders by page, printed"
keys Down Down Down Down Down Down Down Down Enter
until_ok "printing without a print command did not say why" message_says "No print command is set up"
until_ok "printing without a print command was not refused" message_says "Could not open printer"
! shows "sent to the printer" || fail "a print nothing took was reported as sent"
keys Space
wait_for "The report could not be printed"
keys Space
gone "The report could not be printed"
! shows "sent to the printer" || fail "a print nothing took was reported as sent"
keys Escape
wait_for "korv ended: 0"
# A print command that refuses the job (as one does with no printer
# installed): the print fails, and nothing says it was sent.
printf '#!/bin/sh\necho "no printer" >&2\nexit 1\n' >"$work/refuse.sh"
chmod +x "$work/refuse.sh"
printf 'SPOOL_COMMAND %s/refuse.sh\n' "$work" >"$work/rptvuepr.ini"
start
keys M-r
wait_for "| Orders by customer, printed"
keys Down Down Down Down Down Down Down Down Down Enter
until_ok "a print command that refused the job was not reported" message_says "refuse.sh"
! shows "sent to the printer" || fail "a print the command refused was reported as sent"
keys Space
wait_for "The report could not be printed"
keys Space
gone "The report could not be printed"
! shows "sent to the printer" || fail "a print the command refused was reported as sent"
keys Escape
wait_for "korv ended: 0"
mv "$work/rptvuepr.ini.kept" "$work/rptvuepr.ini"
# A database of its own: a customer saved, then a row with an item but no
# number is refused at Save, with why.
mkdir -p "$work/fresh"
sed "1i cd '$work/fresh'" "$work/korv.sh" > "$work/korv-fresh.sh"
keys "clear; bash '$work/korv-fresh.sh'" Enter
wait_for "Order entry - Customers"
wait_for "Enter on a button: run it"
keys 20 Tab
wait_for "New customer 20"
keys "Cy Lo" Tab Oslo
keys End BTab BTab Enter
wait_for "Customer 20 saved"
keys Home
tabs 4
tabs 5
keys Pens
wait_for Pens
keys End BTab BTab Enter
wait_for "Order row 1 has no number"
# The message stands in a window: Enter presses its OK.
keys Enter
gone "Order row 1 has no number"
# An error on the status line waits for the space bar; another key shows
# it in a box that has only OK and says its words once; Enter presses OK.
# Afterwards the status line shows no message older than it.
keys Home
tabs 14
keys 5000 Tab
wait_for "A row orders at most 999 of its item."
keys x
wait_for "to acknowledge this message."
until_ok "the message box offers Cancel" lacks Cancel
said_once() { [ "$(screen_text | grep -oi "press" | wc -l)" = 1 ]; }
until_ok "the message box says its text more than once" said_once
keys Enter
gone "to acknowledge this message."
gone "A row orders at most 999"
until_ok "the status line went back to an older message" lacks "Customer 20 saved"
keys Escape
wait_for "has changes that are not saved"
keys y
wait_for "korv ended: 0"
# A new customer after one with all fifty rows: every row is cleared, those
# out of sight too, and the new customer saves; the fifty rows stay stored.
keys "clear; bash '$work/korv-fresh.sh'" Enter
wait_for "Enter on a button: run it"
keys 18 Tab
wait_for "New customer 18"
keys "Bo Ek" Tab Bergen Tab Tab
for i in $(seq 1 50); do keys "$i" Enter; done
expect_numbers "46 47 48 49 50" "fifty rows typed"
keys End BTab BTab Enter
wait_for "Customer 18 saved"
keys Home 30 Tab
wait_for "New customer 30"
keys Tab Tab Tab
expect_numbers "- - - - -" "the rows of a new customer"
keys NPage NPage NPage
expect_numbers "- - - - -" "the rows out of sight of a new customer"
keys Home Tab "Al Ma" End BTab BTab Enter
wait_for "Customer 30 saved"
until_ok "saving the new customer failed" lacks "Duplicate"
keys Home 18 Tab
wait_for "Customer 18 found"
keys Tab Tab Tab
for ((k = 0; k < 12; k++)); do keys NPage; done
expect_numbers "46 47 48 49 50" "the fifty rows after the new customer"
keys Home 30 Tab
wait_for "Customer 30 found"
keys Tab Tab Tab NPage NPage
expect_numbers "- - - - -" "the rows of the new customer found again"
# Orders by customer as PostScript with fifty rows: the lines go on to a
# second sheet, and the chart under the grand total stands on its sheet,
# none of it below the bottom.
keys M-r
wait_for "| Orders by customer, PostScript |"
keys Down Enter
wait_for "Orders by customer written to orders.ps"
grep -qx "%%Page: 2 2" "$work/fresh/orders.ps" || fail "fifty rows and a chart on one sheet of orders.ps"
awk '/ nmvto$/ && $2 < 0 { bad++ } / xs div .* sub ys div translate$/ { chart++; if ($4 - $5 < 0) bad++ }
     END { exit !(chart == 1 && bad == 0) }' "$work/fresh/orders.ps" || fail "a line or the chart of orders.ps is below its sheet"
keys Escape
wait_for "korv ended: 0"
# Twenty rows typed in the zoom window over the order rows (number, Tab,
# item, Tab, quantity, Enter): past its last row shown the three columns
# scroll together, and on the form they are rows 1 to 20.
keys "clear; bash '$work/korv-fresh.sh'" Enter
wait_for "Enter on a button: run it"
keys 40 Tab
wait_for "New customer 40"
keys "Zo Om" Tab Tab Tab F2
wait_for "Zoom Window"
for r in $(seq 1 20); do keys "$r" Tab "it$r" Tab "$r" Enter; done
until_ok "row 20 is not whole in the zoom window" shows_re "\| 20 +it20 +20 +\|"
until_ok "the zoom window did not scroll row 1 away" not shows_re "\| 1 +it1 +1 +\|"
keys Escape
gone "Zoom Window"
for ((k = 0; k < 6; k++)); do keys PPage; done
expect_numbers "1 2 3 4 5" "the first rows typed in the zoom window"
for first in 5 9 13; do
  keys NPage
  expect_numbers "$first $((first + 1)) $((first + 2)) $((first + 3)) $((first + 4))" "rows typed in the zoom window"
done
keys NPage
expect_numbers "17 18 19 20 -" "the last rows typed in the zoom window"
for r in 17 18 19 20; do until_ok "item $r is not beside its number" item_beside "$r" "it$r"; done
keys Escape
wait_for "has changes that are not saved"
keys y
wait_for "korv ended: 0"
# A paste of 500 characters into the name ends in the name: what does not
# fit is dropped, City and Terms stay empty and the cursor in the name (in
# a terminal that marks pastes).
sed 's/screen/tmux-256color/g; s/^SMBASE=/TERM=tmux-256color SMBASE=/' "$work/korv.sh" > "$work/korv-paste.sh"
keys "clear; bash '$work/korv-paste.sh'" Enter
wait_for "Enter on a button: run it"
keys 22 Tab
wait_for "New customer 22"
read -r name_line name_column < <(where "Name ")
cursor_wait "$((name_line - 1)) $((name_column + 13))" "in the name before the paste"
tmx set-buffer -b long "$(for ((k = 0; k < 50; k++)); do printf 'Pasted%04d' "$k"; done)"
tmx paste-buffer -p -b long -t "$pane"
until_ok "the paste did not fill the name" line_shows "$name_line" "Name          Pasted0000Pasted0001Pasted0002 "
cursor_wait "$((name_line - 1)) $((name_column + 42))" "the paste left the name"
until_ok "the paste went on into City" line_re $((name_line + 1)) '^\|  City {34}Terms {9}v'
until_ok "the paste went on past the name" lacks "Pasted0003"
keys Tab Lund
until_ok "the city typed after the paste is not in City" line_shows $((name_line + 1)) "City          Lund "
keys Escape
wait_for "has changes that are not saved"
keys y
wait_for "korv ended: 0"

# Ninth run: the order book, a grid of 200 orders in twelve columns made
# in the database on first use. A click on a heading sorts the rows by that
# column (its arrow shows which way), the next click the other way; the
# mouse scrolls the grid down (the right bar's down arrow) and right (the
# bottom bar's right arrow).
start
keys M-c
wait_for "Order book"
keys Down Down Down Down Down Enter
wait_for "  1|101  |1001 |Ann Berg"
# The grid's row entry function names the order of the row the cursor
# comes into, on opening and on every change of row.
wait_for "Order 101"
keys Down
wait_for "Order 102"
keys Up
wait_for "Order 101"
# A cell typed over is saved when the cursor leaves it: the first row's
# item, four cells on from its customer number (the order number is the
# row's key and takes no input).
keys Tab Tab Tab Tab
keys "Globes 23" Tab
wait_for "Order 101 saved"
wait_for "|Globes 23     |"
grep -aqF "Globes 23" "$work/orders.db" || fail "the typed item was not stored in orders.db"
grid_line() { screen_text | sed -n "$1p"; }
# Waits until a line of the screen holds a text.
line_has() {
  local i
  for ((i = 0; i < tries; i++)); do
    grid_line "$1" | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  fail "line $1 does not show \"$2\" ($3)"
}
read -r first_line _ < <(where "  1|101  |")
# A cell cut by the grid's edge shows that it is cut: the amount 115 of
# order 104 is "1>", never a smaller number. Numbers sort as numbers: a
# click on Qty puts 2 and 3 first, not 10. Dates have days of two digits.
line_has "$((first_line + 3))" "|1>|" "the amount 115 cut by the grid's edge"
until_ok "a cut amount passes for a smaller number" not line_shows "$((first_line + 3))" "|11|"
read -r qty_line qty_column < <(where "Qty |")
click "$qty_line" $((qty_column + 1))
wait_for "Qty^|"
line_has "$first_line" "|2   |8    |" "sorted by quantity"
line_has "$((first_line + 1))" "|3   |" "sorted by quantity, the second row"
grep -aqF "2026-01-08" "$work/orders.db" || fail "the order book's dates are not in orders.db"
! grep -aqE "2026-[0-9]{2}-[0-9]([^0-9]|$)" "$work/orders.db" || fail "a date of the order book has a day of one digit"
read -r name_line name_column < <(where "    Name    ")
click "$name_line" $((name_column + 5))
wait_for "    Name   ^|"
line_has "$first_line" "|1001 |Ann Berg" "sorted by name"
click "$name_line" $((name_column + 5))
wait_for "    Name   v|"
line_has "$first_line" "|1020 |Una Vik" "sorted by name the other way"
# the down arrow ends the row of the twelfth row title
read -r down_line _ < <(where " 12|")
down_column=$(grid_line "$down_line" | awk '{ print index($0, "v|") }')
click "$down_line" "$down_column"
line_has "$first_line" "  2|20" "scrolled down by one row"
until_ok "the row scrolled in is not shown" shows_re " 13\|19[0-9]{2} \|1019 \|Tor Ulv"
read -r bar_line bar_column < <(where "->+|")
for ((k = 0; k < 3; k++)); do
  click "$bar_line" $((bar_column + 1))
done
wait_for " Shipped "
until_ok "the columns did not scroll left" lacks "    Name   v|"
line_has "$first_line" "  2|Turku   |30 days|" "scrolled right by three columns"
# A click on a data cell puts the cursor on that character of that cell,
# in whichever row and column the click falls.
terms_column=$(grid_line "$first_line" | awk '{ print index($0, "|30 days|") }')
click "$first_line" $((terms_column + 3))
cursor_wait "$((first_line - 1)) $((terms_column + 2))" "the click on the Terms cell of the first row"
city_column=$(grid_line "$((first_line + 3))" | awk '{ print index($0, "  5|") }')
click "$((first_line + 3))" $((city_column + 5))
cursor_wait "$((first_line + 2)) $((city_column + 4))" "the click on the City cell of the fourth row"
# Opened afresh: dragging the border after a column resizes it, dragging
# a heading moves the column; while the button is held "*" marks stand on
# the heading row and the last row where the border or column would go.
keys Escape
wait_for "Order entry - Customers"
keys M-c
wait_for "Order book"
keys Down Down Down Down Down Enter
wait_for "  1|101  |1001 |Ann Berg"
press_at() { keys -l $'\e[<0;'"$2;$1M"; }
move_to() { keys -l $'\e[<32;'"$2;$1M"; }
release_at() { keys -l $'\e[<0;'"$2;$1m"; }
mark_at() {
  local i
  for ((i = 0; i < tries; i++)); do
    [ "$(grid_line "$1" | cut -c"$2")" = "*" ] && return 0
    sleep 0.1
  done
  fail "no mark at line $1, column $2 ($3)"
}
read -r name_line name_column < <(where "    Name    ")
read -r last_line _ < <(where " 12|")
border=$((name_column + 12))
press_at "$first_line" "$border"
move_to "$first_line" $((border + 2))
mark_at "$name_line" $((border + 2)) "the border's mark on the heading row"
mark_at "$last_line" $((border + 2)) "the border's mark on the last row"
release_at "$first_line" $((border + 2))
wait_for "|     Name     |"
line_has "$first_line" "|Ann Berg      |" "the name column is two wider"
until_ok "a mark stayed after the drag" lacks "*"
read -r _ city_column < <(where "  City  ")
read -r _ item_column < <(where "     Item     ")
press_at "$name_line" $((city_column + 3))
move_to "$name_line" $((item_column + 3))
mark_at "$last_line" "$item_column" "the moved column's left mark"
release_at "$name_line" $((item_column + 3))
until_ok "the City column did not move after Item" line_re "$name_line" "Terms.*Item.*City"
read -r _ city_column < <(where "  City  ")
city_cell() { grid_line "$first_line" | cut -c"$city_column-$((city_column + 7))" | grep -qE "^(Oslo|Bergen|Lund|Aarhus|Turku) *$"; }
until_ok "the City cells did not move with their heading" city_cell
until_ok "a mark stayed after the move" lacks "*"
keys Escape
wait_for "Order entry - Customers"
keys Escape
wait_for "korv ended: 0"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal modes changed"
# The orders go through the transaction manager: customer 17 and its order
# are found, a quantity is changed and a row added, Save sends only that;
# after a restart the database gives back exactly what was saved.
start
keys 17 Tab
wait_for "Customer 17 found"
until_ok "customer 17's order is not shown" item_beside 1 Bread
# Name, City, Terms, then the first order number; the next one is new.
keys Tab Tab Tab Tab 2
tabs 4
keys Tab Milk
tabs 4
keys DC 7 Tab 4
tabs 4
keys Enter
wait_for "Customer 17 saved"
tabs 2
leave "Customer 17 saved"
grep -aqF Milk "$work/orders.db" || fail "the new order row was not stored"
start
keys 17 Tab
wait_for "Customer 17 found"
until_ok "the changed quantity was not found again" line_re 10,14 "^\|  +1 +Bread +7 "
until_ok "the added row was not found again" line_re 10,14 "^\|  +2 +Milk +4 "
third_row_empty() { [ "$(screen_text | sed -n 12p | cut -c18-23 | tr -d ' ')" = "" ]; }
until_ok "a row was found that was never saved" third_row_empty
keys Escape
wait_for "korv ended: 0"
# Help / Java spells the customer's name backwards with a Java
# object where a Java VM and the bridge's archive are there (the test is
# given the JDK the build found); else the status line says there is none.
java_home=${KORV_E2E_JAVA_HOME:-}
jar="$generated/../config/kor4.jar"
if [ -n "$java_home" ] && [ -f "$java_home/lib/server/libjvm.so" ] && [ -f "$jar" ]; then
  mkdir -p "$work/config"
  cp "$jar" "$work/config/kor4.jar"
  # A VM takes SIGSEGV for its own checks: the sanitizer must let it. The
  # example's own handler classes are on the class path.
  handlers="$(dirname "$library")/orders.jar"
  sed "s|ASAN_OPTIONS=detect_leaks=0|JAVA_HOME='$java_home' CLASSPATH='$handlers' ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1:use_sigaltstack=0|" \
    "$work/korv.sh" > "$work/korv-java.sh"
  java_says="Java says: neirB'O nnA"
else
  cp "$work/korv.sh" "$work/korv-java.sh"
  java_says="Java is not available here."
fi
keys "clear; echo before korv; bash '$work/korv-java.sh'" Enter
wait_for "Order entry - Customers"
keys 17 Tab
wait_for "Customer 17 found"
keys M-h
wait_for "Java"
keys Down Enter
wait_for "$java_says"
# With the bridge running, a double click on the name reaches the name's
# Java handler, which counts its letters on the status line.
if [ "$java_says" != "Java is not available here." ]; then
  read -r name_line name_column < <(where "Name ")
  double_click "$name_line" $((name_column + 16))
  wait_for "Java counts 9 letters in Ann O'Brien"
fi
# Help / Cards opens a deck of two cards: the address card's entry
# function says when it comes on top; a click on the notes tab brings that
# card up, and where Java runs its Java handler says so.
keys M-h
wait_for "Cards"
keys Down Down Enter
wait_for "The address card is on top"
# The empty street shows its null text as the window opens.
wait_for "(no street)"
# Ship via, on the address card, lists ten carriers four at a time: Down
# past the fourth row scrolls the list under the cursor, Enter takes a
# carrier shown only after scrolling, and the list opens again scrolled to
# it; Up past the first row scrolls back, and Esc keeps the carrier.
keys Tab Tab M-Down
wait_for "|Post        |"
keys Down Down Down Down Down Down
wait_for "|Rail        |"
until_ok "the list did not scroll under the cursor" lacks "|Post        |"
until_ok "the list did not keep its last four rows" shows "|Freight     |"
keys Enter
gone_from_screen "|Rail        |"
until_ok "the carrier taken after scrolling is not in the field" shows "|| Rail        v"
keys BTab M-Down
wait_for "|Rail        |"
until_ok "the list did not open scrolled to the carrier" lacks "|Post        |"
keys Up Up Up Up
wait_for "|Express     |"
keys Escape
gone_from_screen "|Express     |"
until_ok "Esc in the scrolled list did not keep the carrier" shows "|| Rail        v"
if [ "$java_says" != "Java is not available here." ]; then
  read -r notes_line notes_column < <(where " Notes")
  click "$notes_line" $((notes_column + 2))
  wait_for "Java sees the notes card on top"
fi
keys Escape
until_ok "Esc did not close the cards" lacks "Customer cards"
keys Escape
wait_for "korv ended: 0"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal modes changed"
# Ctrl-K, the delete-line key, takes the order row under the cursor out of
# the array; Save deletes that row from the database and keeps the others,
# as a fresh look-up after a restart shows.
start
keys 17 Tab
wait_for "Customer 17 found"
for ((i = 0; i < tries; i++)); do
  screen_text | sed -n 10,14p | grep -qE "^\|  +2 +Milk +4 " && break
  sleep 0.1
done
# Name, City, Terms, the first two order numbers, then down the numbers to
# the item of the second row.
tabs 5
tabs 4
keys C-k
until_ok "Ctrl-K did not take the row out" not line_shows 10,14 Milk
keys End BTab BTab Enter
wait_for "Customer 17 saved"
keys Escape
wait_for "korv ended: 0"
start
keys 17 Tab
wait_for "Customer 17 found"
until_ok "the row that stayed was not found again" line_re 10,14 "^\|  +1 +Bread +7 "
until_ok "the deleted row came back from the database" not line_shows 10,14 Milk
# The report reads the orders with a select of its own through qdb: the
# database holds exactly the row that stayed for customer 17.
keys M-r
wait_for "| Orders by customer             |"
keys Enter
wait_for "Orders by customer written to orders.txt"
rows17=$(awk '/^Customer 17 / { open = 1; next } /^Customer [0-9]|Customer total/ { open = 0 }
  open && /^    [0-9]/ { print $1, $2, $NF }' "$work/orders.txt")
[ "$rows17" = "1 Bread 7" ] || fail "the database holds for customer 17: $rows17"
keys Escape
wait_for "korv ended: 0"
# Help / Keys beside the form opens a small window over the form as its
# sibling. In the window-size mode F5 (Next window) goes on with the form,
# which the arrows then move; Enter leaves it there.
start
keys M-h
wait_for "Keys beside the form"
keys Down Down Down Down Enter
wait_for "F2  zoom into the order rows"
keys F10
cursor_wait "0 0" "F10 on the system item"
keys Down
wait_for "| Resize window"
keys Enter
wait_for "X Move"
until_ok "the window-size menu does not offer the next window" line_shows 1 "Next window"
keys F5 Right Right Enter
until_ok "Next window did not go on with the form" line_re 2 '^  \+-+\+$'
keys Escape
wait_for "korv ended: 0"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal modes changed"

# Help / Keys and remarks opens a screen divided into two panes. A
# terminal has no pane windows: the panes' forms open over the screen as
# its sibling windows from its corner, the last pane's first, so the keys
# lie on top and the frame's title shows past them; Esc closes the three
# together and the customer form is current again.
start
keys M-h
wait_for "Keys and remarks"
keys Down Down Down Down Down Enter
wait_for "F2  zoom into the order rows"
until_ok "the screen's frame is not under the keys" shows "and remarks"
keys Escape
gone "F2  zoom into the order rows"
gone "and remarks"
wait_for "Enter on a button: run it"
keys Escape
wait_for "korv ended: 0"

# In a UTF-8 terminal a character the engine's single-byte text cannot
# hold is refused with the bell when typed: no "?" stands for it, and the
# name goes on with what is typed next; a Latin-1 letter is taken.
sed 's/^SMBASE=/LC_ALL=C.UTF-8 SMBASE=/' "$work/korv.sh" > "$work/korv-utf8.sh"
tmx set-hook -g alert-bell "run-shell 'echo bell >> \"$work/bells\"'"
keys "clear; bash '$work/korv-utf8.sh'" Enter
wait_for "Enter on a button: run it"
keys 23 Tab
wait_for "New customer 23"
read -r name_line _ < <(where "Name ")
keys -l "Zoé"
until_ok "the Latin-1 letter was not taken" line_shows "$name_line" "Name          Zoé "
rm -f "$work/bells"
keys -l "漢"
until_ok "the wide character was not refused with the bell" [ -s "$work/bells" ]
keys -l "x"
until_ok "the name did not go on after the refused character" line_shows "$name_line" "Name          Zoéx "
until_ok "a \"?\" stands for the refused character" not line_shows "$name_line" "?"
tmx set-hook -gu alert-bell
keys Escape
wait_for "has changes that are not saved"
keys y
wait_for "korv ended: 0"

# Every menu gives each of its items a mnemonic of its own: the bar and
# each pull-down, read twice (the item under the cursor stands out whole,
# so the first item's mnemonic shows once the cursor is on the second).
start
until_ok "the bar does not show its mnemonics" line_re 1 'Customer'
bar=$(capture_styled | sed -n 1p | perl -ne 'print "$1\n" while /\e\[1m\e\[37m(.)\e\[0m/g')
[ "$(wc -l <<<"$bar")" = 4 ] || fail "the bar's mnemonics: $(tr '\n' ' ' <<<"$bar")"
[ -z "$(tr A-Z a-z <<<"$bar" | sort | uniq -d)" ] || fail "a mnemonic of the bar is taken twice: $(tr '\n' ' ' <<<"$bar")"
menu_has() { local m; m=$(menu_items); grep -q "^$1=" <<<"$m"; }
menu_unique() {
  local open=$1 first=$2 second=$3 items more
  keys "$open"
  wait_for "| $first"
  until_ok "the menu of $first shows no mnemonics" menu_has "$second"
  items=$(menu_items)
  keys Down
  until_ok "the cursor did not go on to $second" not menu_has "$second"
  until_ok "$first shows no mnemonic" menu_has "$first"
  items=$(printf '%s\n%s\n' "$items" "$(menu_items)" | sort -u)
  [ "$(cut -d= -f1 <<<"$items" | uniq -d)" = "" ] || fail "an item of the menu of $first has two mnemonics: $items"
  more=$(cut -d= -f2 <<<"$items" | tr A-Z a-z | sort | uniq -d)
  [ -z "$more" ] || fail "the mnemonic \"$more\" is taken twice in the menu of $first: $(tr '\n' ' ' <<<"$items")"
  [ "$(wc -l <<<"$items")" -ge 2 ] || fail "the menu of $first: $items"
  keys Escape
  gone "| $first"
}
menu_unique M-c New Find
menu_unique M-r "Orders by customer" "Orders by customer, PostScript"
menu_unique M-d "Connect..." "Close connection..."
menu_unique M-h About Java
# Customer / Tags... by the keyboard alone: Tab goes down the tags, then
# to OK and to the yes/no field; Enter on OK closes the window.
keys M-c
wait_for "| Tags..."
keys Down Down Down Down Enter
wait_for "Tags of the customer"
read -r ok_line ok_column < <(where " OK ")
read -r mail_line mail_column < <(where "Mail")
tabs 5
keys Tab
until_ok "Tab from the last tag did not go to OK" cursor_is "$((ok_line - 1)) $((ok_column - 2))"
keys Tab
until_ok "Tab from OK did not go to Mail" cursor_line_is "$((mail_line - 1))"
keys BTab
until_ok "Shift-Tab from Mail did not go back to OK" cursor_is "$((ok_line - 1)) $((ok_column - 2))"
keys Enter
gone "Tags of the customer"
keys Escape
wait_for "korv ended: 0"

# The terminal's real size from the start: at 132x43 the menu bar is as
# wide as the terminal, the status line is its last line, and the zoom
# window takes the lines there are (more than the 18 rows of 24 lines).
tmx resize-window -t "$pane" -x 132 -y 43
until_ok "the terminal did not grow" [ "$(tmx display-message -p -t "$pane" '#{window_width}x#{window_height}')" = 132x43 ]
start
until_ok "the menu bar is not as wide as the terminal" line_re 1 '^==  Customer  Reports  Database {97}Help$'
keys 18 Tab
wait_for "Customer 18 found"
until_ok "the status line is not the last line" line_shows 43 "Customer 18 found"
keys Tab Tab Tab F2
wait_for "Zoom Window"
zoom_lines() { screen_text | awk '/Zoom Window/ { top = NR } top && /Close -+\+/ { print NR - top + 1; exit }'; }
zoom_tall() { [ "$(zoom_lines)" -gt 30 ]; }
until_ok "the zoom window does not take the lines of the terminal" zoom_tall
keys Escape
gone "Zoom Window"
keys Escape
wait_for "korv ended: 0"
# At 60x15 the form is larger than the terminal: Tab on from the number
# to each button keeps the field under the cursor on the screen, the window
# scrolling, with the status line still the last line.
tmx resize-window -t "$pane" -x 60 -y 15
until_ok "the terminal did not shrink" [ "$(tmx display-message -p -t "$pane" '#{window_width}x#{window_height}')" = 60x15 ]
keys "clear; echo before korv; bash '$work/korv.sh'" Enter
wait_for "Order entry - Customers"
keys 18 Tab
until_ok "the status line is not the last line at 60x15" line_shows 15 "Customer 18 found"
on_screen() {
  local y x
  read -r y x < <(cursor_at)
  [ "$y" -ge 1 ] && [ "$y" -le 13 ] && [ "$x" -lt 60 ]
}
for button in Save Find Exit; do
  for ((k = 0; k < 80; k++)); do
    keys Tab
    until_ok "Tab put the cursor off the screen" on_screen
    read -r y x < <(cursor_at)
    [ "$(screen_text | sed -n "$((y + 1))p" | cut -c"$((x + 3))"-"$((x + 6))")" = "$button" ] && break
  done
  [ "$k" -lt 80 ] || fail "Tab never reached $button at 60x15"
done
until_ok "the status line went at 60x15" line_shows 15 "Customer 18 found"
keys Escape
wait_for "korv ended: 0"
tmx resize-window -t "$pane" -x 80 -y 24
echo "passed"
