#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the dev preset runs all labels, then
# scripts/lint.sh checks the formatting and runs clang-tidy (counted as one test), the pages' tests
# run, then the asan preset runs the unit and integration labels again under the address sanitizers,
# and the tsan preset runs the runtime, dispatcher, store, shell and fake platform suites under the
# thread sanitizer (these two start only inside the run's time budget, see below). Prints the time of each stage, then ends
# with the names of what failed, if anything did, and "N passed, N failed".
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root=$(repo_root)
use_ccache "$root"
cd "$root"

stage "setup"
"$root/scripts/setup.sh" || { echo "setup failed"; echo "0 passed, 1 failed"; exit 1; }

jobs=$(nproc 2>/dev/null || echo 2)
# Tests labelled "platform" drive the desktop backend on a virtual display: CTest starts each on an
# Xvfb server of its own (scripts/on_own_display.sh). GTK's accessibility bus stays off, so no helper
# daemon outlives them.
export NO_AT_BRIDGE=1
passed=0
failed=0
# What failed, a line each, repeated at the end: a run's last lines are often all that is kept of it.
# So are the last lines that the first few failed tests printed.
failures=$(mktemp)
failure_tails=$(mktemp)
trap 'rm -f "$failures" "$failure_tails"' EXIT

# keep_failure_tails <preset> <ctest output>: the last lines of each failed test's output, from
# CTest's log of the run, for the end of this run.
keep_failure_tails() {
    local preset=$1 log=$2 name
    sed -n '/The following tests FAILED:/,/^$/s/^[[:space:]]*[0-9][0-9]* - \([^ ]*\) .*/\1/p' "$log" | head -3 |
        while read -r name; do
            echo "-- $preset: $name, its last lines:"
            awk -v name="$name" '
                $0 ~ ("^[0-9]+/[0-9]+ Testing: ") && $NF == name { inside = 1; started = 0; next }
                inside && /^Output:/ { started = 1; getline; next }
                inside && started && /^<end of output>$/ { exit }
                inside && started { lines[n++ % 15] = $0 }
                END { for (i = (n > 15 ? n - 15 : 0); i < n; ++i) print "   " lines[i % 15] }
            ' "build/$preset/Testing/Temporary/LastTest.log" 2>/dev/null
        done >>"$failure_tails"
}

# run_preset <preset> [ctest args...]: configure, build and test one preset, adding to the totals.
run_preset() {
    local preset=$1
    shift
    stage "$preset: configure and build"
    echo "== $preset: configure and build"
    if ! cmake --preset "$preset" >/dev/null || ! cmake --build --preset "$preset" -j "$jobs"; then
        echo "== $preset: build failed"
        echo "$preset: build" >>"$failures"
        failed=$((failed + 1))
        return
    fi
    stage "$preset: test"
    echo "== $preset: test"
    local log
    log=$(mktemp)
    ctest --preset "$preset" -j "$jobs" "$@" 2>&1 | tee "$log"
    local summary
    summary=$(grep -E '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
    if [ -z "$summary" ]; then
        echo "== $preset: no test summary"
        echo "$preset: no test summary" >>"$failures"
        failed=$((failed + 1))
    else
        local bad total
        bad=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/')
        total=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/')
        passed=$((passed + total - bad))
        failed=$((failed + bad))
    fi
    # CTest lists the tests that failed, timed out or could not run after "The following tests FAILED:".
    sed -n '/The following tests FAILED:/,/^$/s/^[[:space:]]*[0-9][0-9]* - /'"$preset"': /p' "$log" >>"$failures"
    keep_failure_tails "$preset" "$log"
    rm -f "$log"
}

# The desktop program embeds ui/dist when it exists at configure time: build the pages first, so the
# program that the tests start (the end-to-end test of its pages included) shows the real pages.
stage "ui: pages for the program"
"$root/scripts/test_ui.sh" --pages-only || echo "== ui: the pages did not build; the program embeds the stand-in pages"

run_preset dev

# The formatting and clang-tidy. Tidy reads the dev build's compile database and ninja's dependency
# records, so it runs after that build; sources unchanged since they last passed are skipped, and the
# rest are checked on every core, as the builds use them. Only sources that read a file changed since
# the commit in scripts/tidy_clean_at (the last that passed tidy in full) are checked: a cold cache on
# two cores would otherwise take most of an hour. `scripts/lint.sh` by hand checks every source.
stage "lint (format and tidy)"
echo "== lint (format and tidy)"
tidy_since=$(cat "$root/scripts/tidy_clean_at" 2>/dev/null)
if TIDY_JOBS="${TIDY_JOBS:-$jobs}" TIDY_SINCE="${TIDY_SINCE-$tidy_since}" "$root/scripts/lint.sh"; then
    passed=$((passed + 1))
else
    echo "lint" >>"$failures"
    failed=$((failed + 1))
fi

# The pages: build, file-set check, Vitest and the browser tests against the dev build's tolv-host.
stage "ui (stages above)"
ui_log=$(mktemp)
"$root/scripts/test_ui.sh" "$root/build/dev/src/tools/tolv-host" 2>&1 | tee "$ui_log"
ui_summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$ui_log" | tail -1)
# The runners mark each failed check with FAIL (Vitest, the browser tests, the gallery, the assets);
# a step without a runner of its own says "== ui: ... failed". Vitest may colour its lines.
sed -E 's/\x1b\[[0-9;]*m//g' "$ui_log" | grep -E '^ *FAIL |^== ui: .* failed' |
    sed -E 's/^ *FAIL +/ui: /; s/^== ui: (.*) failed$/ui: \1/' >>"$failures"
rm -f "$ui_log"
if [ -z "$ui_summary" ]; then
    echo "ui: no summary" >>"$failures"
    failed=$((failed + 1))
else
    passed=$((passed + $(echo "$ui_summary" | cut -d' ' -f1)))
    failed=$((failed + $(echo "$ui_summary" | cut -d' ' -f3)))
fi

# The sanitizer runs come last and start only while the run is inside its budget: on a small machine
# with cold caches their builds alone could take CI past its limit. $TEST_SANITIZER_START_MINUTES
# (default 45) is the latest minute of the run at which one still starts; a run that leaves one out
# says so in its last lines. Everything before them always runs.
sanitizer_start_limit=$(( ${TEST_SANITIZER_START_MINUTES:-45} * 60 ))
skipped_sanitizers=""
sanitizers_in_budget() {
    if [ "$SECONDS" -le "$sanitizer_start_limit" ]; then
        return 0
    fi
    echo "== $1: left out, the run is past minute $((sanitizer_start_limit / 60)) of its budget"
    skipped_sanitizers="$skipped_sanitizers $1"
    return 1
}

# The sanitizer presets build only the suites they run (their build presets name the targets): on a
# two-core machine the desktop program, its platform tests and the benchmarks would cost minutes
# each for nothing.
if sanitizers_in_budget asan; then
    run_preset asan -L 'unit|integration'
fi
# The thread sanitizer's preset builds and runs only the runtime, dispatcher, store, shell and fake
# platform suites: the code where thread pools, poisonable locks, the main loop's queue and timers and
# the shell's records share state.
if sanitizers_in_budget tsan; then
    echo "== tsan: runtime, dispatcher, store, shell and fake platform suites"
    run_preset tsan
fi

stage_report "test.sh"
if [ -n "$skipped_sanitizers" ]; then
    echo "left out for time:$skipped_sanitizers (run scripts/test.sh again with warm caches for them)"
fi
if [ -s "$failure_tails" ]; then
    cat "$failure_tails"
fi
if [ -s "$failures" ]; then
    echo "what failed:"
    sed 's/^/   /' "$failures"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
