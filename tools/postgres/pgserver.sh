#!/usr/bin/env bash
# A private PostgreSQL server in a folder of its own, for the tests, the
# benchmark and `KORV_DB=postgres ./run.sh`: no TCP port, only a Unix
# socket in that folder; run as an unprivileged user (nobody when called
# as root, since the server refuses root); trusted local logins as "korv".
#
#   pgserver.sh start DIR [watch-pid]  makes the cluster on first use,
#                                      starts it and prints its connection
#                                      string; with watch-pid the server
#                                      is stopped when that process ends
#   pgserver.sh stop DIR               stops it (nothing when not running)
#
# KORV_PG_FAST=1 starts it without flushing to disk (tests only).
set -euo pipefail
cmd=${1:?start or stop}
dir=${2:?folder}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/postgres" ] || { echo "pgserver: no PostgreSQL server installed (Debian package postgresql)" >&2; exit 2; }
port=5432

as_owner() {
  if [ "$(id -u)" = 0 ]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

case $cmd in
start)
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  [ "$(id -u)" = 0 ] && chown nobody:nogroup "$dir"
  as_owner test -w "$dir" -a -x "$dir" ||
    { echo "pgserver: the server's user cannot write $dir (a folder on the way is closed to it)" >&2; exit 2; }
  if [ ! -f "$dir/data/PG_VERSION" ]; then
    as_owner "$bin/initdb" -D "$dir/data" -U korv --auth=trust --locale=C --encoding=UTF8 --no-sync \
      >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  fi
  opts="-k $dir -p $port -c listen_addresses='' -c max_connections=200"
  [ "${KORV_PG_FAST:-0}" = 1 ] && opts="$opts -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "$opts" start >/dev/null ||
    { cat "$dir/server.log" >&2; exit 1; }
  if [ -n "${3:-}" ]; then
    # Stopped when the caller ends, however it ends.
    watched=$3
    (
      trap '' INT HUP
      while kill -0 "$watched" 2>/dev/null; do sleep 1; done
      as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    ) </dev/null >/dev/null 2>&1 &
  fi
  echo "host=$dir port=$port user=korv dbname=postgres"
  ;;
stop)
  [ -f "$dir/data/postmaster.pid" ] || exit 0
  as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  ;;
*)
  echo "pgserver: start or stop" >&2
  exit 2
  ;;
esac
