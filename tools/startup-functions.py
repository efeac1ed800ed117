#!/usr/bin/env python3
"""Writes the engine's start-up function list (src/main/posix/startup-functions.txt)
from a callgrind profile of the Release engine running the order-entry example:
its first screen, the keys bench/term/ sends, and leaving. Profile with
  valgrind --tool=callgrind --demangle=no --callgrind-out-file=OUT build/release/src/main/korv
on a terminal, then
  tools/startup-functions.py OUT build/release/src/main/korv > src/main/posix/startup-functions.txt
The Release link lays these functions out together, so that start-up touches
few pages of the engine's code."""
import re
import subprocess
import sys

profile, binary = sys.argv[1], sys.argv[2]
defined = set()
for line in subprocess.run(["nm", "--defined-only", binary], capture_output=True, text=True, check=True).stdout.splitlines():
    parts = line.split()
    if len(parts) == 3 and parts[1] in "tTwW":
        defined.add(parts[2])
names, order, seen = {}, [], set()
for line in open(profile, encoding="latin-1"):
    m = re.match(r"^c?fn=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
    if not m:
        continue
    index, name = m.groups()
    if name is not None:
        names[index] = name.split("'")[0]
    fn = names.get(index)
    if fn in defined and fn not in seen and re.fullmatch(r"[A-Za-z0-9_.$]+", fn) and not fn.endswith(".cold"):
        seen.add(fn)
        order.append(fn)
print("# The functions the order-entry example runs to start, take the first keys")
print("# and leave (tools/startup-functions.py); one mangled name a line.")
print("\n".join(order))
