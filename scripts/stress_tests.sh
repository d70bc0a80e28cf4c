#!/usr/bin/env bash
# Runs the suites that depend on timing, N times in a row, while a build loads every core: the
# platform and integration labels of the dev preset and the browser tests (ui/e2e). A test that
# fails here waits on a fixed time or too short a limit somewhere. By hand, not in CI: it takes long
# and leaves the machine busy while it runs.
#
#   scripts/stress_tests.sh [RUNS]          (default 10)
#
# Environment: LOAD_JOBS (compile jobs of the loading build; default: every core), TEST_JOBS (ctest's
# parallel tests; default 2), LOAD_CPUS (the cores the loading build runs on, as taskset takes them;
# default: those this script may use). Needs the dev preset built and ui/dist built (scripts/test.sh
# leaves both). The loading build compiles the release preset without ccache in build/stress-load,
# from a clean state each time round, and is ended when the script ends.
#
# A small CI machine that other jobs keep busy: the tests on two cores, a build on the rest:
#   LOAD_CPUS=2-7 LOAD_JOBS=6 taskset -c 0,1 scripts/stress_tests.sh 10
# Prints each run's result, its time and the load average before and after it, then a summary; the
# logs of failed runs stay in build/stress/.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root=$(repo_root)
cd "$root" || exit 1

runs=${1:-10}
load_jobs=${LOAD_JOBS:-$(nproc)}
load_cpus=${LOAD_CPUS:-}
test_jobs=${TEST_JOBS:-2}
host="$root/build/dev/src/tools/tolv-host"
logs="$root/build/stress"
export NO_AT_BRIDGE=1

[ -x "$host" ] || { echo "stress: build the dev preset first (no $host)"; exit 1; }
[ -f "$root/ui/dist/index.html" ] || { echo "stress: build the pages first (scripts/test_ui.sh --pages-only)"; exit 1; }
mkdir -p "$logs"

# The load: the whole project compiled again and again, in a process group of its own so that it
# ends with this script, the compilers it started included.
load_dir="$root/build/stress-load"
cmake -S "$root" -B "$load_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAPP_BUILD_BENCHMARKS=OFF >/dev/null ||
    { echo "stress: cannot configure the loading build"; exit 1; }
load_pin=()
[ -z "$load_cpus" ] || load_pin=(taskset -c "$load_cpus")
setsid "${load_pin[@]}" bash -c "while :; do CCACHE_DISABLE=1 cmake --build '$load_dir' -j $load_jobs --clean-first >/dev/null 2>&1; done" &
load_pid=$!
stop_load() {
    kill -- "-$load_pid" 2>/dev/null
    wait "$load_pid" 2>/dev/null
}
trap stop_load EXIT
trap 'exit 130' INT TERM

loadavg() { cut -d' ' -f1-3 /proc/loadavg; }

# One run: the two ctest labels and every browser test file. The files that need only Chromium and
# tolv-host run one after another in a lane beside the rest, as scripts/test_ui.sh runs them; the
# ctest labels and then the desktop program's files run in the other lane, as scripts/test.sh
# orders them. Returns non-zero when any failed and names them in the run's log.
e2e_lane() {
    local log=$1 spec
    shift
    for spec in "$@"; do
        if ! (cd "$root/ui" && TOLV_HOST="$host" node "$spec") >"$log.$(basename "$spec")" 2>&1; then
            echo "e2e: $(basename "$spec")" >>"$log.failed"
        fi
    done
}
one_run() {
    local log=$1 spec browser_specs=() lanes=()
    for spec in "$root"/ui/e2e/*.mjs; do
        case "$spec" in */desktop_*) ;; *) browser_specs+=("$spec") ;; esac
    done
    e2e_lane "$log" "${browser_specs[@]}" &
    lanes+=($!)
    if ! ctest --preset dev -j "$test_jobs" -L 'platform|integration' >>"$log" 2>&1; then
        echo "ctest: $(grep -E '^\s+[0-9]+ - ' "$log" | sed -E 's/^\s+[0-9]+ - //' | tr '\n' ';')" >>"$log.failed"
    fi
    e2e_lane "$log" "$root"/ui/e2e/desktop_*.mjs
    wait "${lanes[@]}"
    for spec in "$root"/ui/e2e/*.mjs; do
        cat "$log.$(basename "$spec")" >>"$log" 2>/dev/null
        rm -f "$log.$(basename "$spec")"
    done
    [ ! -s "$log.failed" ]
}

echo "stress: $runs runs; loading build with $load_jobs jobs${load_cpus:+ on cores $load_cpus}; ctest -j $test_jobs; $(nproc) cores for the tests"
sleep 20 # The loading build's compilers under way before the first run (not a test wait).
failed_runs=0
for run in $(seq 1 "$runs"); do
    log="$logs/run-$run.log"
    rm -f "$log" "$log.failed"
    before=$(loadavg)
    started=$SECONDS
    if one_run "$log"; then
        result=ok
        rm -f "$log"
    else
        result="FAILED ($(tr '\n' ' ' <"$log.failed"); log: $log)"
        failed_runs=$((failed_runs + 1))
    fi
    took=$((SECONDS - started))
    printf 'run %2d: %d:%02d  load %s -> %s  %s\n' "$run" $((took / 60)) $((took % 60)) "$before" "$(loadavg)" "$result"
done
echo "stress: $((runs - failed_runs)) of $runs runs passed"
[ "$failed_runs" -eq 0 ]
