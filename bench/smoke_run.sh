#!/usr/bin/env bash
# One smoke run of a benchmark program, as the tests make of every program in bench/ (label "bench"):
# the program runs with BENCH_SMOKE=1, under which each benchmark makes a single short pass whose
# figures nobody reads, in a temporary folder of its own. It fails when the program fails, and when
# the program leaves anything in that folder: a benchmark cleans up after itself, so that runs by
# hand do not fill the machine's /tmp.
#
#   bench/smoke_run.sh [--on-own-display] PROGRAM [ARGS...]
#
# --on-own-display runs the program on an Xvfb server of its own (scripts/on_own_display.sh).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
wrapper=()
if [ "${1:-}" = "--on-own-display" ]; then
    wrapper=("$here/../scripts/on_own_display.sh")
    shift
fi
[ $# -gt 0 ] || { echo "usage: smoke_run.sh [--on-own-display] PROGRAM [ARGS...]" >&2; exit 2; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/bench-smoke.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
TMPDIR="$tmp" BENCH_SMOKE=1 "${wrapper[@]}" "$@"
status=$?
left=$(find "$tmp" -mindepth 1 -maxdepth 1 -printf '%f ')
if [ -n "$left" ]; then
    echo "smoke run: $(basename "$1") left in its temporary folder: $left"
    du -sh "$tmp"/* 2>/dev/null | sed 's/^/   /'
    [ "$status" -ne 0 ] || status=1
fi
exit $status
