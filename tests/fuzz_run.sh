#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build (tests/fuzz.cmake) on its seed
# corpus, then on KORV_FUZZ_RUNS generated inputs in all from seed 1, so
# that two runs do the same. Each runs in a folder of its own that is its
# $TMPDIR and its working folder (a target may set its own number of runs); a crash, a sanitizer report, a leak or a
# file left in $TMPDIR fails it. The seed corpus is only read: new inputs
# go to the run's folder, which is removed afterwards.
# Usage: tests/fuzz_run.sh BUILD_DIR [TARGET...]
set -uo pipefail
build=${1:?usage: fuzz_run.sh BUILD_DIR [TARGET...]}
shift
list="$build/fuzz_targets.txt"
[ -f "$list" ] || { echo "fuzz_run.sh: no $list (configure with -DKORV_FUZZ=ON)"; exit 1; }
runs=${KORV_FUZZ_RUNS:-2000}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
while IFS='|' read -r name program corpus own_runs; do
  [ -n "$name" ] || continue
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then
    continue
  fi
  work=$(mktemp -d "${TMPDIR:-/tmp}/korvfuzz.XXXXXX")
  mkdir "$work/tmp" "$work/new"
  seeds=()
  [ -d "$corpus" ] && seeds=("$corpus")
  if (cd "$work" && TMPDIR="$work/tmp" "$program" -runs="${own_runs:-$runs}" -seed=1 -timeout=60 -rss_limit_mb=2048 \
      "$work/new" "${seeds[@]}" >"$work/log" 2>&1); then
    if [ -n "$(ls -A "$work/tmp")" ]; then
      echo "fuzz: $name left files behind in \$TMPDIR:"
      ls -A "$work/tmp" | head
      failed+=("$name")
    else
      echo "fuzz: $name ok ($(grep -o 'Done [0-9]* runs' "$work/log" || echo "runs done"))"
    fi
  else
    echo "fuzz: $name FAILED"
    grep -E "ERROR|SUMMARY|runtime error|#[0-9]+ 0x" "$work/log" | head -40
    tail -5 "$work/log"
    failed+=("$name")
  fi
  rm -rf "$work"
done <"$list"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: FAILED: ${failed[*]}"
  exit 1
fi
