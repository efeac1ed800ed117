#!/usr/bin/env python3
"""Writes the engine's start-up function list (src/main/posix/startup-functions.txt)
from a callgrind profile of the Release engine running the order-entry example:
its first screen and first keys (as bench/term/ sends them). Profile with
  valgrind --tool=callgrind --demangle=no --callgrind-out-file=OUT build/release/src/main/korv
on a terminal, then: tools/startup-functions.py OUT > src/main/posix/startup-functions.txt
The Release link lays these functions out together, so that start-up touches
few pages of the engine's code."""
import re
import sys

objects, functions, order, seen = {}, {}, [], set()
current = None
for line in open(sys.argv[1], encoding="latin-1"):
    m = re.match(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
    if not m:
        continue
    kind, index, name = m.groups()
    table = objects if kind.endswith("ob") else functions
    if name is not None:
        table[index] = name
    if kind == "ob":
        current = objects[index]
    elif kind == "fn" and current and current.endswith("/korv"):
        fn = functions[index]
        if fn not in seen and re.fullmatch(r"[A-Za-z0-9_.$]+", fn) and not fn.endswith(".cold"):
            seen.add(fn)
            order.append(fn)
print("# The functions the order-entry example runs to show its first screen and")
print("# take its first keys (tools/startup-functions.py); one mangled name a line.")
print("\n".join(order))
