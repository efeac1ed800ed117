#!/usr/bin/env bash
# Runs a test program against a throwaway PostgreSQL server: made in a
# temporary folder, reached only through its own Unix socket, stopped and
# removed when the program ends, also when it fails or is killed.
# Usage: with_server.sh program [args...]; the program finds the server's
# connection string in KORV_PG_CONNINFO.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
server=$here/../../../tools/postgres/pgserver.sh
dir=$(mktemp -d "${TMPDIR:-/tmp}/korvpg.XXXXXX")
chmod 755 "$dir"
cleanup() {
  "$server" stop "$dir/srv" || true
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
KORV_PG_CONNINFO=$(KORV_PG_FAST=1 "$server" start "$dir/srv" $$)
export KORV_PG_CONNINFO
"$@"
