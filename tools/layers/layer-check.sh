#!/usr/bin/env bash
# Fails when a file of the engine includes a public header of a higher
# layer (tools/layers/layers.txt gives the order), or a header the table
# does not place. Usage: layer-check.sh [root] [table]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
table=$(cd "$(dirname "${2:-$0}")" && pwd)/$(basename "${2:-layers.txt}")
cd "$root"
find src include -type f \( -name '*.cpp' -o -name '*.h' \) | sort |
  awk -v table="$table" '
    BEGIN {
      while ((getline line < table) > 0) {
        if (line ~ /^[ \t]*(#|$)/) continue
        n = split(line, f, /[ \t]+/)
        if (f[1] == "pending") { pending[f[2] SUBSEP f[3]] = 1; continue }
        rank[f[2]] = f[1]
        for (i = 3; i <= n; ++i) {
          split(f[i], p, ":")
          prefix[++count] = p[1]
          owner[count] = (p[2] != "" ? p[2] : f[2])
        }
      }
      bad = 0
    }
    function layer_of(path,   i) {
      for (i = 1; i <= count; ++i)
        if (substr(path, 1, length(prefix[i])) == prefix[i]) return owner[i]
      return ""
    }
    FNR == 1 { file_layer = layer_of(FILENAME) }
    /^[ \t]*#[ \t]*include[ \t]*"korv\// {
      if (file_layer == "") next
      match($0, /"korv\/[^"]+"/)
      header = "include/" substr($0, RSTART + 1, RLENGTH - 2)
      to = layer_of(header)
      if (to == "") {
        printf "%s:%d: %s is in no layer of %s\n", FILENAME, FNR, header, table
        bad = 1
      } else if (rank[to] + 0 > rank[file_layer] + 0 && ((FILENAME SUBSEP header) in pending)) {
        printf "pending: %s:%d includes %s of the higher layer %s\n", FILENAME, FNR, header, to
      } else if (rank[to] + 0 > rank[file_layer] + 0) {
        printf "%s:%d: %s (%s) includes %s of the higher layer %s\n", FILENAME, FNR, file_layer, FILENAME, header, to
        bad = 1
      }
    }
    END { exit bad }
  ' $(cat)
