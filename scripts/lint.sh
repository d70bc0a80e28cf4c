#!/usr/bin/env bash
# Checks the house habits, so drift fails the build instead of piling up:
#   1. clang-format 14 over every tracked C++ file (nothing is rewritten; a file that would change fails);
#   2. clang-tidy 14 with the repository's .clang-tidy over every source under src/ that the dev
#      preset compiles (headers under src/ come along through the header filter), through
#      scripts/tidy.py: in parallel, and skipping a source whose inputs are unchanged since it last
#      passed (cache in ~/.cache/tolv-tidy, or $TOLV_TIDY_CACHE), so a re-run over an unchanged tree
#      takes seconds. With $TIDY_SINCE (a commit; scripts/test.sh passes scripts/tidy_clean_at) only
#      the sources that read a file changed since it are checked. Needs the dev preset built
#      (scripts/test.sh builds it first);
#   3. every `#include "module/..."` under src/ names a module its target links, directly or through
#      what a linked target passes on (scripts/check_includes.py over the dev preset's link graph).
# Usage: scripts/lint.sh [--format-only] [files...]   (files: check only these)
# Prints "lint: ok" or the findings, and exits non-zero on any finding.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root=$(repo_root)
cd "$root"

format_only=0
if [ "${1:-}" = "--format-only" ]; then
    format_only=1
    shift
elif [ "${1:-}" = "--tidy" ]; then
    # Once the way to ask for clang-tidy; it is part of every run now.
    shift
fi

clang_format=$(command -v clang-format-14 || command -v clang-format)
clang_tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
status=0

if [ "$#" -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h')
fi

# The check must be able to fail: a deliberately misformatted probe has to be refused, or the
# formatter (missing configuration, wrong version) checks nothing and lint itself fails.
if printf 'int  probe( ){return 1;}\n' | "$clang_format" --dry-run --Werror --assume-filename="$root/src/lint_probe.cpp" >/dev/null 2>&1; then
    echo "lint: clang-format accepted a misformatted probe; the format check is not working"
    exit 1
fi

echo "== lint: clang-format (${#files[@]} files)"
if ! "$clang_format" --dry-run --Werror "${files[@]}"; then
    echo "lint: files differ from .clang-format; run: $clang_format -i <file>"
    status=1
fi

if [ "$format_only" -eq 0 ]; then
    # The same for clang-tidy: a use after a move has to be reported, or a missing tool or an empty
    # configuration would pass every source (and the cache would remember those passes).
    probe_dir=$(mktemp -d)
    printf '#include <string>\n#include <utility>\nstd::size_t probe()\n{\n    std::string a = "x";\n    std::string b = std::move(a);\n    return a.size() + b.size();\n}\n' >"$probe_dir/lint_probe.cpp"
    cp "$root/.clang-tidy" "$probe_dir/.clang-tidy"
    if "$clang_tidy" --quiet --warnings-as-errors='*' "$probe_dir/lint_probe.cpp" -- -std=c++20 >/dev/null 2>&1; then
        rm -rf "$probe_dir"
        echo "lint: clang-tidy accepted a use after a move; the tidy check is not working"
        exit 1
    fi
    rm -rf "$probe_dir"

    database="$root/build/dev/compile_commands.json"
    if [ ! -f "$database" ]; then
        cmake --preset dev >/dev/null || { echo "lint: cannot configure the dev preset"; exit 1; }
    fi
    sources=()
    for file in "${files[@]}"; do
        case "$file" in src/*.cpp) sources+=("$file") ;; esac
    done
    if [ "$#" -eq 0 ] || [ "${#sources[@]}" -gt 0 ]; then
        echo "== lint: clang-tidy"
        if ! python3 "$root/scripts/tidy.py" "$root/build/dev" "${sources[@]}"; then
            echo "lint: clang-tidy found problems (above)"
            status=1
        fi
    fi

    checked=()
    for file in "${files[@]}"; do
        case "$file" in src/*) checked+=("$file") ;; esac
    done
    if [ "$#" -eq 0 ] || [ "${#checked[@]}" -gt 0 ]; then
        echo "== lint: includes against the link graph"
        if ! python3 "$root/scripts/check_includes.py" "$root/build/dev" "${checked[@]}"; then
            echo "lint: an include reaches a module its target does not link (above); link it, PUBLIC if a header needs it"
            status=1
        fi
    fi
fi

[ "$status" -eq 0 ] && echo "lint: ok"
if [ "$status" -eq 0 ] && [ "$format_only" -eq 0 ] && [ "$#" -eq 0 ] && [ -z "${TIDY_SINCE:-}" ] &&
    [ -z "$(git status --porcelain --untracked-files=no)" ]; then
    echo "lint: every source passed at $(git rev-parse HEAD); CI checks only later changes once it is in scripts/tidy_clean_at"
fi
exit "$status"
