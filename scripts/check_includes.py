#!/usr/bin/env python3
"""Checks that every `#include "module/..."` under src/ stays inside the CMake link graph.

A source may include a header of its own target, of a target it links (with any visibility), or of a
target that one of those passes on to it (PUBLIC or INTERFACE, transitively): what CMake would hand
its usage requirements to. Anything else reaches past the architecture, even though it compiles
(every target shares the include root src/). Headers count as part of the target whose sources live in
their folder (the nearest folder up that has some), so a header that needs another module makes its
target link it PUBLIC.

The link graph comes from `cmake --graphviz` over the given build folder, the owner of every source
from its compile_commands.json.

Usage: check_includes.py BUILD_DIR [FILE...]    (files: check only these; default every file under src/)
       check_includes.py BUILD_DIR --graph      (prints the app_* libraries and their direct links)
Prints one line per include that crosses the graph and exits 1 when there is any.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# `"a" -> "b" [ style = dotted ] // app_x -> app_y`: solid links are PUBLIC, dashed INTERFACE, dotted PRIVATE.
EDGE = re.compile(r'->\s*"[^"]+"\s*(?:\[\s*style\s*=\s*(\w+)\s*\])?\s*//\s*(\S+)\s*->\s*(\S+)')


def link_graph(build_dir):
    """{target: [(dependency, passed_on)]} from cmake --graphviz."""
    with tempfile.TemporaryDirectory() as tmp:
        dot = os.path.join(tmp, "graph.dot")
        subprocess.run(["cmake", "--graphviz=" + dot, build_dir], check=True, stdout=subprocess.DEVNULL)
        with open(dot, encoding="utf-8") as f:
            text = f.read()
    graph = defaultdict(list)
    for style, source, target in EDGE.findall(text):
        graph[source].append((target, style in ("", "solid", "dashed")))
    return graph


def reachable(graph, target):
    """The targets whose headers `target` may include: itself, its direct links, and what those pass on."""
    seen = {target}
    stack = [dep for dep, _ in graph.get(target, [])]
    while stack:
        current = stack.pop()
        if current in seen:
            continue
        seen.add(current)
        stack.extend(dep for dep, passed_on in graph.get(current, []) if passed_on)
    return seen


def source_owners(build_dir):
    """{absolute source path: target} and {folder: set of targets with sources there}."""
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)
    owners, folders = {}, defaultdict(set)
    for entry in commands:
        match = re.search(r"CMakeFiles/([^/]+)\.dir/", entry.get("output", "") or entry.get("command", ""))
        if not match:
            continue
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        owners[path] = match.group(1)
        folders[os.path.dirname(path)].add(match.group(1))
    return owners, folders


def owners_of(path, owners, folders):
    if path in owners:
        return {owners[path]}
    folder = os.path.dirname(path)
    while folder.startswith(SRC):
        if folder in folders:
            return folders[folder]
        folder = os.path.dirname(folder)
    return set()


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[-3])
        return 2
    build_dir = os.path.abspath(argv[1])
    graph = link_graph(build_dir)
    if argv[2:] == ["--graph"]:
        for target in sorted(t for t in graph if t.startswith("app_")):
            deps = sorted(d for d, _ in graph[target] if d.startswith("app_") and d != "app_warnings")
            if deps:
                print(f"{target} → {', '.join(deps)}")
        return 0
    owners, folders = source_owners(build_dir)
    files = [os.path.abspath(f) for f in argv[2:]]
    if not files:
        for folder, _, names in os.walk(SRC):
            files += [os.path.join(folder, n) for n in names if n.endswith((".cpp", ".hpp", ".def"))]
    files = [f for f in files if f.startswith(SRC + os.sep)]

    faults = []
    for path in sorted(files):
        includers = owners_of(path, owners, folders)
        if not includers:
            continue
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for included in INCLUDE.findall(text):
            included_path = os.path.normpath(os.path.join(SRC, included))
            if not os.path.exists(included_path):
                continue
            wanted = owners_of(included_path, owners, folders)
            if not wanted:
                continue
            # A header in a folder shared by several programs (src/tools) belongs to whichever reaches it.
            if not any(wanted & reachable(graph, includer) for includer in includers):
                faults.append(
                    f"{os.path.relpath(path, ROOT)}: includes \"{included}\" of {', '.join(sorted(wanted))}, "
                    f"which {', '.join(sorted(includers))} does not link")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
