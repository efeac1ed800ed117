#!/usr/bin/env bash
# The order-entry example on a PostgreSQL server, run by the real engine in
# two terminals (tmux) against one throwaway server: a customer and its
# order saved in one are stored on the server and found in the other; when
# both change the same order and save, the second save fails with the
# server's conflict and the first one's change stays.
#
#   orders_pg_e2e.sh <korv> <generated dir> <orders.lib> <work dir> <driver> <model>
#
# Every wait polls the screen a bounded number of times; nothing is timed.
set -euo pipefail
korv=$1 generated=$2 library=$3 driver=$5 model=$6
here=$(cd "$(dirname "$0")" && pwd)
pgserver=$here/../../../tools/postgres/pgserver.sh
mkdir -p "$4"
work=$(mktemp -d "$4/run.XXXXXX")
# The server's folder where its unprivileged user can reach it.
serverdir=$(mktemp -d "${TMPDIR:-/tmp}/korvpg.XXXXXX")
chmod 755 "$serverdir"

tmux_server=korv-pg-e2e-$$
tries=600
tmx() { tmux -L "$tmux_server" -f /dev/null "$@"; }
cleanup() {
  tmx kill-server >/dev/null 2>&1 || true
  "$pgserver" stop "$serverdir/srv" || true
  rm -rf "$work" "$serverdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

pane=a
fail() {
  echo "FAILED: $*" >&2
  for p in a b; do
    echo "--- screen $p ---" >&2
    tmx capture-pane -p -t "$p" >&2 || true
  done
  exit 1
}
screen_text() { tmx capture-pane -p -t "$pane"; }
until_ok() {
  local why=$1 i
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  fail "$why"
}
shows() { local s; s=$(screen_text); grep -qF -- "$1" <<<"$s"; }
line_re() { local s; s=$(screen_text | sed -n "$1p"); grep -qE -- "$2" <<<"$s"; }
wait_for() { until_ok "\"$1\" never showed in $pane" shows "$1"; }
keys() { tmx send-keys -t "$pane" "$@"; }
tabs() { local i; for ((i = 0; i < $1; i++)); do keys Tab; done; }
on() { pane=$1; }

conninfo=$(KORV_PG_FAST=1 "$pgserver" start "$serverdir/srv" $$)
sql() { psql -X -q -At -d "$conninfo" -c "$1"; }

# Two users, each with the example's folder and the settings file that
# names the server's engine.
for p in a b; do
  mkdir -p "$work/$p"
  ln -s "$driver" "$work/$p/libkorv_pgdrv.so"
  ln -s "$model" "$work/$p/libkorv_pgmodel.so"
  printf '%s\n' "[databases]" "installed = postgres" "default = postgres" "[dbms postgres]" \
    'driver = $SMBASE/libkorv_pgdrv.so' 'model = $SMBASE/libkorv_pgmodel.so' >"$work/$p/korv4w32.ini"
  cat >"$work/$p/korv.sh" <<RUN
cd "$work/$p"
SMBASE="$work/$p" SMPATH="$generated" SMMSGS="$generated/msgfile.bin" SMTERM=screen \\
  SMVIDEO="$generated/terminals/screen.vid" SMKEY="$generated/terminals/screen.key" \\
  SMFLIBS="$library" ORDERS_DATABASE="$conninfo" ASAN_OPTIONS=detect_leaks=0 "$korv"
echo "korv ended: \$?"
RUN
  tmx new-session -d -s "$p" -x 80 -y 24 \
    "env -i PATH=/usr/bin:/bin HOME=$work HISTFILE=/dev/null TERM=screen bash --norc --noprofile"
done
start() {
  on "$1"
  keys "clear; bash '$work/$1/korv.sh'" Enter
  wait_for "Order entry - Customers"
  wait_for "Enter on a button: run it"
}
leave() {
  on "$1"
  keys Escape
  wait_for "korv ended: 0"
}
# The quantity of the first order row as the screen shows it.
first_qty_is() { line_re 10,14 "^[x|]  +1 +Bread +$1 "; }

# A saves a new customer with one order; the tables are made on the server.
start a
keys 17 Tab
wait_for "New customer 17"
keys "Ann O'Brien" Tab "M\\oller; x" Tab Tab
keys 1; tabs 5
keys Bread; tabs 5
keys 2; tabs 5
keys Enter
wait_for "Customer 17 saved"
[ "$(sql "select cust_id, cust_name, cust_city from customers")" = "17|Ann O'Brien|M\\oller; x" ] ||
  fail "the customer on the server: $(sql "select * from customers")"
[ "$(sql "select cust_id, order_no, order_item, order_qty from orders")" = "17|1|Bread|2" ] ||
  fail "the order on the server: $(sql "select * from orders")"
leave a

# B finds it.
start b
keys 17 Tab
wait_for "Customer 17 found"
wait_for "Ann O'Brien"
until_ok "B does not show the order" first_qty_is 2

# Both have customer 17 open; A changes the quantity to 7 and saves.
start a
keys 17 Tab
wait_for "Customer 17 found"
keys Tab Tab Tab
tabs 10
keys DC 7
tabs 5
keys Enter
wait_for "Customer 17 saved"
[ "$(sql "select order_qty from orders where cust_id = 17 and order_no = 1")" = 7 ] ||
  fail "A's change is not on the server"

# B changes the same row to 9 and saves: the server refuses it.
on b
keys Tab Tab Tab
tabs 10
keys DC 9
tabs 5
keys Enter
until_ok "B's save was not refused with the server's conflict" shows "could not serialize"
lacks_saved() { ! shows "Customer 17 saved"; }
until_ok "B says it saved" lacks_saved
[ "$(sql "select order_qty from orders where cust_id = 17 and order_no = 1")" = 7 ] ||
  fail "B's save overwrote A's: $(sql "select * from orders")"

# B leaves, dropping its refused change, and finds the customer again:
# A's change is what it sees.
on b
# The error message is put away with its OK; then Exit asks about the
# change that was not saved.
keys Enter
message_gone() { ! shows "could not serialize"; }
until_ok "the error message stayed" message_gone
keys Escape
wait_for "Discard them?"
keys y
wait_for "korv ended: 0"
start b
keys 17 Tab
wait_for "Customer 17 found"
until_ok "B does not see A's change" first_qty_is 7
leave b
leave a
echo "PASSED"
