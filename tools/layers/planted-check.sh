#!/usr/bin/env bash
# The layer check must fail on an upward include: a tree of two layers is
# checked clean, then with the foundation including a model header.
set -euo pipefail
src=$1
work=$2
check=$src/tools/layers/layer-check.sh
table=$src/tools/layers/layers.txt
rm -rf "$work"
mkdir -p "$work/src/foundation" "$work/src/model" "$work/include/korv/foundation" "$work/include/korv/model"
echo '#include "korv/foundation/low.h"' >"$work/src/model/high.cpp"
echo 'int low();' >"$work/include/korv/foundation/low.h"
echo 'int high();' >"$work/include/korv/model/high.h"
echo 'int low() { return 0; }' >"$work/src/foundation/low.cpp"
"$check" "$work" "$table" || { echo "a clean tree failed the check"; exit 1; }
echo '#include "korv/model/high.h"' >>"$work/src/foundation/low.cpp"
if out=$("$check" "$work" "$table"); then
  echo "the planted upward include passed the check"
  exit 1
fi
echo "$out"
grep -q "src/foundation/low.cpp:2: foundation .* includes include/korv/model/high.h of the higher layer model" <<<"$out"
