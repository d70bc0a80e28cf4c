#!/usr/bin/env bash
# Builds the pages and tests them: the production build (type check and bundle), the check of the
# built file set, ESLint and the formatter's check, Vitest, and the browser tests in Debian's
# Chromium against tolv-host --serve.
#
#   scripts/test_ui.sh [path/to/tolv-host]     (default: the dev build's)
#   scripts/test_ui.sh --pages-only            (only installs the packages and builds ui/dist)
#
# The browser tests include the real desktop program (e2e/desktop_program.mjs, and the closet in
# it: e2e/desktop_closet.mjs), found next to tolv-host in the same build; it shows the pages that
# ui/dist held when its build was configured. e2e/layout.mjs photographs every page of the main window
# at the window's four reference sizes and checks the computed layout (ui/test-results/layout/);
# e2e/keyboard_walk.mjs walks the main window with the keyboard alone and checks that the focus shows.
#
# Installs the pages' packages with npm ci when node_modules is missing or older than the lock file.
# Ends with "N passed, N failed" for its own part.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root=$(repo_root)
ui="$root/ui"
host=${1:-${TOLV_HOST:-$root/build/dev/src/tools/tolv-host}}
passed=0
failed=0
cd "$ui" || exit 1

# count <ok> <what>: one pass or failure for a step without a runner of its own.
count() {
    if [ "$1" -eq 0 ]; then
        passed=$((passed + 1))
    else
        echo "== ui: $2 failed"
        failed=$((failed + 1))
    fi
}

# add_summary <log> <what>: adds the "N passed, N failed" line of a runner's log to the totals.
add_summary() {
    local summary
    summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$1" | tail -1)
    rm -f "$1"
    if [ -z "$summary" ]; then
        count 1 "$2 (no summary)"
    else
        passed=$((passed + $(echo "$summary" | cut -d' ' -f1)))
        failed=$((failed + $(echo "$summary" | cut -d' ' -f3)))
    fi
}

finish() {
    [ "$host" = "--pages-only" ] || stage_report "test_ui.sh"
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}

lock_sum=$(sha256sum package-lock.json | cut -d' ' -f1)
stamp=node_modules/.tolvane-lock.sha256
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$lock_sum" ]; then
    stage "ui: npm ci"
    echo "== ui: npm ci"
    if npm ci --no-audit --no-fund; then
        echo "$lock_sum" > "$stamp"
    else
        count 1 "npm ci"
        finish
    fi
fi

stage "ui: build"
echo "== ui: build"
npm run --silent build
build_status=$?
if [ "$host" = "--pages-only" ]; then
    exit $build_status
fi
count $build_status "build"
if [ $build_status -ne 0 ]; then
    finish
fi

stage "ui: check_dist, eslint, prettier"
echo "== ui: check the built file set"
node scripts/check_dist.mjs
count $? "check_dist"

# The lint rules hold the folder boundaries (pages, the bridge, three.js) and the rules of hooks.
echo "== ui: eslint"
npx eslint --max-warnings 0 .
count $? "eslint"

echo "== ui: prettier --check"
npx prettier --check --log-level warn .
count $? "prettier"

stage "ui: vitest"
echo "== ui: vitest"
# The command map is compared with the back end's own description when the host can give one.
if [ -x "$host" ] && "$host" --describe >/dev/null 2>&1; then
    export TOLV_HOST="$host"
else
    echo "== ui: warning: $host gives no --describe; the command map is compared with the sample"
    unset TOLV_HOST
fi
report=$(mktemp)
npx vitest run --reporter=default --reporter=json --outputFile.json="$report"
vitest_status=$?
vp=0
vf=0
if [ -s "$report" ]; then
    read -r vp vf < <(node -e 'const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
        console.log(r.numPassedTests, r.numFailedTests)' "$report")
fi
passed=$((passed + vp))
failed=$((failed + vf))
# A suite that failed to load counts no test of its own: count the run as one failure then.
if [ "$vitest_status" -ne 0 ] && [ "$vf" -eq 0 ]; then
    count 1 "vitest"
fi
rm -f "$report"

# The browser checks: the generated character package and icons (structure, clips, poses, posters
# re-rendered in Chromium, the contact sheets in ui/tools/assets/out/), the gallery of shared
# controls and pet art (screenshots in ui/test-results/gallery/ and the computed-style checks:
# reduced motion, transparent small windows, no scrollbars) and every browser test file. They spend
# most of their time waiting on a browser or a window, so they run two at a time from one queue,
# the longest first so that both ends come together; the desktop program's files take a lock, so
# that only one of them runs at a time, each on a display of its own. Each check's output is shown
# whole, in a fixed order, once all are done; each ends with its own "N passed, N failed" line,
# the gallery with its exit status alone.
stage "ui: browser checks, two at a time"
checks=(assets gallery)
if [ -x "$host" ]; then
    # The files known to take longest come first; the rest (new files too) follow by name.
    for spec in pet_hover keyboard_walk layout desktop_program closet; do
        [ -f "e2e/$spec.mjs" ] && checks+=("e2e/$spec.mjs")
    done
    for spec in e2e/*.mjs; do
        case " ${checks[*]} " in *" $spec "*) ;; *) checks+=("$spec") ;; esac
    done
else
    count 1 "e2e (no tolv-host at $host)"
fi
check_logs=$(mktemp -d)
echo 0 >"$check_logs/next"
# log_name CHECK: the file name its log and time are kept under.
log_name() { echo "${1//\//_}"; }
# run_check CHECK: runs one check into its log, with its time in seconds beside it.
run_check() {
    local check=$1 began=$SECONDS log
    log="$check_logs/$(log_name "$check")"
    case "$check" in
        assets) node tools/assets/check.mjs ;;
        gallery) node gallery/screenshots.mjs ;;
        e2e/desktop_*) TOLV_HOST="$host" flock "$check_logs/desktop.lock" node "$check" ;;
        *) TOLV_HOST="$host" node "$check" ;;
    esac >"$log.log" 2>&1
    echo $? >"$log.status"
    echo $((SECONDS - began)) >"$log.seconds"
}
# worker: takes the next check from the queue until none is left.
worker() {
    local i
    while i=$(flock "$check_logs/queue.lock" bash -c 'n=$(cat "$1"); echo $((n + 1)) >"$1"; echo "$n"' _ "$check_logs/next") &&
        [ "$i" -lt "${#checks[@]}" ]; do
        run_check "${checks[$i]}"
    done
}
worker &
other_worker=$!
worker
wait "$other_worker"
for check in "${checks[@]}"; do
    log="$check_logs/$(log_name "$check")"
    case "$check" in
        assets) echo "== ui: generated assets ($(cat "$log.seconds") s)" ;;
        gallery) echo "== ui: gallery ($(cat "$log.seconds") s)" ;;
        *) echo "== ui: $check ($(cat "$log.seconds") s)" ;;
    esac
    cat "$log.log"
    case "$check" in
        gallery) count "$(cat "$log.status")" "gallery" ;;
        assets) add_summary "$log.log" "assets check" ;;
        *) add_summary "$log.log" "e2e $check" ;;
    esac
done
rm -rf "$check_logs"
finish
