#!/usr/bin/env python3
"""clang-tidy over the C++ sources of a build's compile database, in parallel, with a cache of clean results.

Usage: scripts/tidy.py <build dir> [sources...]   (sources: check only these; default: every tracked
source under src/ that the database compiles)

A source that clang-tidy passed is remembered under ~/.cache/tolv-tidy (or $TOLV_TIDY_CACHE) by a key
over everything its result depends on: the clang-tidy version, the .clang-tidy file, the compile
command and the content of every file the translation unit reads. The file list comes from the
dependencies ninja recorded at the last build; where those are stale (the source or a header changed
since), the compiler lists them again (-M). Paths inside the checkout enter the key
relative to it, so a fresh clone on the same machine reuses the results of an earlier checkout. Only
clean results are cached: a source with findings is checked again on every run.

With $TIDY_SINCE set to a commit that passed clang-tidy in full, only the sources that read a file
changed since that commit (committed or not) are checked: a two-core machine without the cache would
otherwise spend most of an hour on sources nobody touched. A commit this checkout does not know, or a
change of .clang-tidy, checks every source again.

Prints the findings and exits non-zero when there are any.
"""

import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
from pathlib import Path

# clang does not announce the coroutines asio's awaitables need the way g++ does; tell asio.
EXTRA_ARGS = ["--extra-arg=-DASIO_HAS_CO_AWAIT", "--extra-arg=-DASIO_HAS_STD_COROUTINE"]


def tool(name: str) -> str:
    for candidate in (name + "-14", name):
        for folder in os.environ.get("PATH", "").split(os.pathsep):
            path = Path(folder) / candidate
            if path.is_file() and os.access(path, os.X_OK):
                return str(path)
    sys.exit(f"tidy: {name} not found")


def sha256_file(path: str, memo: dict) -> str:
    digest = memo.get(path)
    if digest is None:
        try:
            digest = hashlib.sha256(Path(path).read_bytes()).hexdigest()
        except OSError:
            digest = "missing"
        memo[path] = digest
    return digest


def recorded_deps(build: Path) -> dict:
    """Object path (relative to the build folder) -> list of inputs, for objects whose record is valid."""
    out = subprocess.run(["ninja", "-C", str(build), "-t", "deps"], capture_output=True, text=True)
    deps = {}
    current = None
    for line in out.stdout.splitlines():
        if not line.strip():
            current = None
            continue
        if not line.startswith(" "):
            match = re.match(r"^(.*): #deps \d+, deps mtime \d+ \((\w+)\)$", line)
            current = None
            if match and match.group(2) == "VALID":
                current = deps.setdefault(match.group(1), [])
            continue
        if current is not None:
            current.append(line.strip())
    return deps


def command_of(entry: dict) -> str:
    return entry.get("command") or shlex.join(entry["arguments"])


def changed_since(root: Path, commit: str):
    """Paths (relative to the checkout) changed since `commit`, in commits, the tree or as new files; None if unknown."""
    known = subprocess.run(["git", "-C", str(root), "cat-file", "-e", commit + "^{commit}"], capture_output=True)
    if known.returncode != 0:
        return None
    diff = subprocess.run(["git", "-C", str(root), "diff", "--name-only", commit], capture_output=True, text=True)
    new = subprocess.run(
        ["git", "-C", str(root), "ls-files", "--others", "--exclude-standard"], capture_output=True, text=True
    )
    return set(diff.stdout.split()) | set(new.stdout.split())


def main() -> int:
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    root = Path(__file__).resolve().parent.parent
    build = Path(sys.argv[1]).resolve()
    clang_tidy = tool("clang-tidy")
    cache = Path(os.environ.get("TOLV_TIDY_CACHE", Path.home() / ".cache" / "tolv-tidy"))
    cache.mkdir(parents=True, exist_ok=True)
    jobs = int(os.environ.get("TIDY_JOBS", "4"))

    database = json.loads((build / "compile_commands.json").read_text())
    tracked = set(
        subprocess.run(["git", "-C", str(root), "ls-files", "src"], capture_output=True, text=True).stdout.split()
    )
    wanted = set(sys.argv[2:])
    entries = []
    for entry in database:
        path = Path(entry["file"]).resolve()
        try:
            relative = str(path.relative_to(root))
        except ValueError:
            continue
        if relative not in tracked or path.suffix != ".cpp":
            continue
        if wanted and relative not in wanted and str(path) not in wanted:
            continue
        entries.append((relative, entry))

    prefix = str(root) + "/"
    version = subprocess.run([clang_tidy, "--version"], capture_output=True, text=True).stdout
    config = (root / ".clang-tidy").read_bytes()
    base = hashlib.sha256()
    base.update(version.encode())
    base.update(config)
    base.update(" ".join(EXTRA_ARGS).encode())

    deps = recorded_deps(build)
    memo: dict = {}

    def inputs_of(entry: dict, arguments: list) -> list:
        """Every file the translation unit reads: ninja's record when valid, else the compiler's -M list."""
        output = arguments[arguments.index("-o") + 1] if "-o" in arguments else None
        names = deps.get(output) if output else None
        if not names or not (build / output).exists():
            compiler = list(arguments)
            if "-o" in compiler:
                at = compiler.index("-o")
                del compiler[at : at + 2]
            compiler = [a for a in compiler if a != "-c" and not a.startswith(("-MD", "-MF", "-MT"))]
            listed = subprocess.run(compiler + ["-M"], cwd=entry["directory"], capture_output=True, text=True)
            text = listed.stdout.replace("\\\n", " ")
            names = text.split(":", 1)[1].split() if ":" in text else []
        directory = Path(entry["directory"])
        return sorted({os.path.normpath(name if name.startswith("/") else str(directory / name)) for name in names})

    def key_of(relative: str, entry: dict) -> str:
        command = command_of(entry)
        arguments = shlex.split(command)
        digest = base.copy()
        digest.update(command.replace(prefix, "").replace(str(root), ".").encode())
        # In the order of the names as they enter the key, so a checkout elsewhere (whose absolute
        # paths sort differently against the system's) gives the same key.
        for name in sorted(inputs_of(entry, arguments), key=lambda name: name.replace(prefix, "")):
            digest.update(name.replace(prefix, "").encode())
            digest.update(sha256_file(name, memo).encode())
        return digest.hexdigest()

    def check(item):
        relative, entry = item
        key = key_of(relative, entry)
        marker = cache / key
        if marker.exists():
            return relative, True, "", True
        run = subprocess.run(
            [clang_tidy, "-p", str(build), "--quiet", "--warnings-as-errors=*", *EXTRA_ARGS, str(root / relative)],
            capture_output=True,
            text=True,
        )
        text = run.stdout + run.stderr
        clean = run.returncode == 0 and "warning:" not in text and "error:" not in text
        if clean:
            marker.write_text(relative + "\n")
        return relative, clean, text, False

    since = os.environ.get("TIDY_SINCE", "").strip()
    if since:
        changed = changed_since(root, since)
        if changed is None:
            print(f"tidy: {since} is not a commit of this checkout; checking every source")
        elif ".clang-tidy" in changed:
            print("tidy: .clang-tidy changed; checking every source")
        else:
            before = len(entries)
            entries = [
                (relative, entry)
                for relative, entry in entries
                if relative in changed
                or any(name.replace(prefix, "") in changed for name in inputs_of(entry, shlex.split(command_of(entry))))
            ]
            print(f"tidy: {len(entries)} of {before} sources read files changed since {since[:12]}")

    failed = []
    cached = 0
    seen = set()
    # Findings are printed as each source finishes, so a long first run shows its progress.
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for future in concurrent.futures.as_completed([pool.submit(check, item) for item in entries]):
            relative, clean, text, hit = future.result()
            cached += hit
            if clean:
                continue
            failed.append(relative)
            print(f"tidy: {relative}", flush=True)
            for line in text.splitlines():
                if ("warning:" in line or "error:" in line) and line not in seen:
                    seen.add(line)
                    print("  " + line.replace(prefix, ""), flush=True)
    print(f"tidy: {len(entries)} sources, {cached} unchanged since a clean check, {len(failed)} with findings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
