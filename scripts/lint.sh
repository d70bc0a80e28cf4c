#!/usr/bin/env bash
# Checks the house habits, so drift fails the build instead of piling up:
#   1. clang-format 14 over every tracked C++ file (nothing is rewritten; a file that would change fails);
#   2. with --tidy: clang-tidy 14 with the repository's .clang-tidy over the sources of lib, store and
#      base, through the dev preset's compile database. Not yet part of the default run: the existing
#      sources still carry findings (macro parentheses in result.hpp, by-value keys in record.hpp, a
#      use-after-move report in the runtime's channel) that have to be worked off first.
# Usage: scripts/lint.sh [--tidy] [files...]   (files: check only these)
# Prints "lint: ok" or the findings, and exits non-zero on any finding.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root=$(repo_root)
cd "$root"

format_only=1
if [ "${1:-}" = "--tidy" ]; then
    format_only=0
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
    database="$root/build/dev/compile_commands.json"
    if [ ! -f "$database" ]; then
        cmake --preset dev >/dev/null || { echo "lint: cannot configure the dev preset"; exit 1; }
    fi
    # Only translation units of the checked modules; their headers come along through the header filter.
    mapfile -t sources < <(git ls-files 'src/lib/*.cpp' 'src/store/*.cpp' 'src/base/*.cpp')
    echo "== lint: clang-tidy (${#sources[@]} sources of lib, store and base)"
    # clang does not announce the coroutines asio's awaitables need the way g++ does; tell asio.
    log=$(mktemp)
    printf '%s\n' "${sources[@]}" | xargs -P "$(nproc 2>/dev/null || echo 2)" -n 4 \
        "$clang_tidy" -p "$root/build/dev" --quiet --warnings-as-errors='*' \
        --extra-arg=-DASIO_HAS_CO_AWAIT --extra-arg=-DASIO_HAS_STD_COROUTINE >"$log" 2>&1
    tidy_status=$?
    grep -E 'warning:|error:' "$log" | sort -u
    if [ "$tidy_status" -ne 0 ]; then
        echo "lint: clang-tidy found problems (full output above)"
        status=1
    fi
    rm -f "$log"
fi

[ "$status" -eq 0 ] && echo "lint: ok"
exit "$status"
