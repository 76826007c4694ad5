#!/usr/bin/env python3
"""Finds the link-level cycles among the objects of static libraries.

    link_cycles.py NM LIBRARY.a...

An object uses another when it needs a symbol (nm: U) that the other
defines; weak definitions (inline functions, templates) tie nothing. Every
set of objects that use each other round a cycle is printed, one a line,
and the status is 1; 0 when there is none.
"""
import subprocess
import sys


def symbols(nm, library):
    """The objects that define each symbol, and the symbols each object needs."""
    defined, needed = {}, {}
    out = subprocess.run([nm, "-A", library], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        # "LIBRARY:OBJECT:ADDRESS KIND NAME", or "LIBRARY:OBJECT: KIND NAME" for one needed
        head, _, rest = line.partition(" ")
        parts = head.split(":")
        fields = rest.split()
        if len(parts) < 3 or len(fields) < 2:
            continue
        obj, (kind, name) = parts[1], fields[-2:]
        needed.setdefault(obj, set())
        if kind == "U":
            needed[obj].add(name)
        elif kind in "TDBRG":
            defined.setdefault(name, set()).add(obj)
    return defined, needed


def cycles(graph):
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1:
                found.append(sorted(part))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def main():
    nm, libraries = sys.argv[1], sys.argv[2:]
    graph = {}
    for library in libraries:
        defined, needed = symbols(nm, library)
        for obj, names in needed.items():
            uses = graph.setdefault(obj, set())
            for name in names:
                uses.update(o for o in defined.get(name, ()) if o != obj)
    found = cycles(graph)
    for part in found:
        print("objects that use each other: " + " ".join(part))
    print(f"{len(graph)} objects, {len(found)} cycles")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
