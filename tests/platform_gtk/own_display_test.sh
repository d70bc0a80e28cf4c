#!/usr/bin/env bash
# scripts/on_own_display.sh: runs started at the same moment each get a display of their own that
# answers with the cookie the run hands over (and only with it), and the command's status comes back.
set -uo pipefail
wrapper="$(dirname "$0")/../../scripts/on_own_display.sh"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

runs=8
for i in $(seq 1 $runs); do
    "$wrapper" -s "-screen 0 320x240x24" sh -c '
        xdpyinfo >/dev/null 2>&1 || { echo "$DISPLAY no answer"; exit 1; }
        XAUTHORITY=/dev/null xdpyinfo >/dev/null 2>&1 && { echo "$DISPLAY lets in a client without the cookie"; exit 1; }
        echo "$DISPLAY"; exit 3' >"$out/$i" 2>&1 &
    pids[i]=$!
done
for i in $(seq 1 $runs); do
    wait "${pids[i]}"
    status=$?
    [ $status -eq 3 ] || fail "run $i ended with $status: $(cat "$out/$i")"
done
displays=$(cat "$out"/* | sort -u | wc -l)
[ "$displays" -eq $runs ] || fail "$runs runs shared displays: $(cat "$out"/* | tr '\n' ' ')"
echo "own display: all checks passed"
