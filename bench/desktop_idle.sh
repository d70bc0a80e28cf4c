#!/usr/bin/env bash
# desktop_idle: what the desktop program costs while the user works and leaves it alone. Run it by hand
# on a display of its own, with nothing else of yours running (it takes about 20 minutes):
#
#   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bench/desktop_idle.sh \
#       build/release/src/tolvane-desktop-assistant build/release/src/tools/tolv-host \
#       build/release/bench/static_page_view
#
# (The session bus of its own keeps this copy from taking the per-user lock of a copy elsewhere, and
# lets a second launch hand over to the first, which is how the main window is opened.)
#
# Every figure is printed beside its ratio to a baseline measured in the same run, so runs on a busy
# or a quiet machine compare: the baseline of CPU is STATIC_VIEW (one bare WebKitGTK view in one
# window showing a static page), of memory the same view's process tree.
#   - CPU, as % of one core, of the program and every process it started (web, network and GPU
#     processes), over BENCH_SECONDS (default 120) after BENCH_SETTLE seconds (default 60) of settling:
#       standing    the pet standing, main window closed (idle wandering off)
#       dashboard   the main window open on the dashboard (a second launch opens it)
#       wandering   the pet wandering (the X server has seen no input for over 3 minutes)
#       card        a care-reminder card up (the first care task of the day falls due)
#       3-D pet     moonbud standing, when BENCH_3D=1 (bench/earn_moonbud.mjs lives a week of care in
#                   March 2026 through tolv-host to earn it; its zone is Asia/Shanghai, so a care
#                   card may come up in the working hours there)
#   - disk at rest, during "standing": write transactions per minute (commits seen by polling the
#     main database's data_version five times a second) and MiB written per hour (write_bytes of
#     /proc/<pid>/io over the tree);
#   - PSS of the process tree at rest, during "standing".
# The busiest processes of each configuration are listed under it.
#
# Each configuration runs the program afresh on a new data folder with an adopted pet. The zone of
# its settings (Etc/GMT±N) puts the local time near noon and the work day starts 45 minutes before
# now, so the salary settles as on a working day and the next care task is a quarter of an hour away;
# for "card" the work day starts so that the first care task is due in 90 seconds.
set -euo pipefail
usage="usage: desktop_idle.sh PROGRAM TOLV_HOST STATIC_VIEW"
program=$(realpath "${1:?$usage}")
host=$(realpath "${2:?$usage}")
static_view=$(realpath "${3:?$usage}")
seconds=${BENCH_SECONDS:-120}
settle=${BENCH_SETTLE:-60}
[ -n "${DISPLAY:-}" ] || { echo "desktop_idle: needs an X display" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
    rm -rf "$work" 2>/dev/null || true
}
trap cleanup EXIT
export NO_AT_BRIDGE=1
hz=$(getconf CLK_TCK)

# --- /proc readings of a process tree -------------------------------------------------------------
tree() {
    local all=("$1") i=0
    while [ $i -lt ${#all[@]} ]; do
        for child in $(cat /proc/"${all[$i]}"/task/*/children 2>/dev/null); do all+=("$child"); done
        i=$((i + 1))
    done
    echo "${all[@]}"
}
ticks_of() { # utime + stime of one process, in clock ticks (0 once it is gone)
    [ -r /proc/"$1"/stat ] || { echo 0; return; }
    local f
    read -r -a f <<<"$(sed 's/^.*) //' /proc/"$1"/stat)"
    echo $((f[11] + f[12]))
}
sum_of() { # FIELD-READER PIDS...: the sum over the processes
    local reader=$1 total=0 p v
    shift
    for p in "$@"; do
        v=$($reader "$p")
        total=$((total + ${v:-0}))
    done
    echo $total
}
pss_of() { awk '/^Pss:/ {print $2}' /proc/"$1"/smaps_rollup 2>/dev/null || echo 0; }
written_of() { awk '/^write_bytes:/ {print $2}' /proc/"$1"/io 2>/dev/null || echo 0; }
name_of() { tr '\0' ' ' </proc/"$1"/cmdline 2>/dev/null | awk '{ n = split($1, p, "/"); print p[n] }'; }

declare -A result
# measure LABEL ROOT: CPU of ROOT's tree over $seconds as % of one core into result[LABEL]; lists the
# three busiest processes. Processes that start meanwhile count from their start.
measure() {
    local label=$1 root=$2 p
    declare -A at_start
    for p in $(tree "$root"); do at_start[$p]=$(ticks_of "$p"); done
    local start end
    start=$(date +%s.%N)
    sleep "$seconds"
    end=$(date +%s.%N)
    local total=0 lines=""
    for p in $(tree "$root"); do
        local spent=$(($(ticks_of "$p") - ${at_start[$p]:-0}))
        total=$((total + spent))
        lines+="$spent $(name_of "$p")"$'\n'
    done
    result[$label]=$(awk -v t="$total" -v hz="$hz" -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", t / hz / (e - s) * 100 }')
    echo "  $label: ${result[$label]} % of one core; busiest:"
    printf '%s' "$lines" | sort -rn | head -3 | awk -v hz="$hz" -v s="$seconds" '{ printf "      %-22s %6.2f %%\n", $2, $1 / hz / s * 100 }'
}

# --- the data folder -------------------------------------------------------------------------------
# prepare NAME FIRST_TASK_IN_SECONDS [IDLE_WANDERING]: a fresh home with an adopted pet whose work day
# started 30 minutes before the first care task (care tasks come every 30 minutes from work start).
prepare() {
    local home="$work/$1" first=$2 wandering=${3:-false}
    local data="$home/data/cn.tolvane/assistant"
    mkdir -p "$data"
    local utc_hour offset zone start_epoch
    utc_hour=$((10#$(date -u +%H)))
    offset=$(((12 - utc_hour + 24) % 24))
    [ $offset -gt 14 ] && offset=$((offset - 24))
    if [ $offset -ge 0 ]; then zone="Etc/GMT-$offset"; else zone="Etc/GMT+$((-offset))"; fi
    start_epoch=$(($(date +%s) + first - 1800))
    local start_hm mid_hm end_hm
    start_hm=$(TZ="$zone" date -d "@$start_epoch" +%H:%M)
    mid_hm=$(TZ="$zone" date -d "@$((start_epoch + 4 * 3600))" +%H:%M)
    end_hm=$(TZ="$zone" date -d "@$((start_epoch + 8 * 3600))" +%H:%M)
    # A lunch break of no length (its start equal to its end), so every minute of the run is work.
    local settings='{"petName":"小禾","salaryMinor":"1200000","salaryBasis":"gross","workStart":"'$start_hm'","breakStart":"'$mid_hm'","breakEnd":"'$mid_hm'","workEnd":"'$end_hm'","weekdays":[1,2,3,4,5,6,7],"timezone":"'$zone'","confirmedMonths":[],"overrides":[],"privacyMode":false,"alwaysOnTop":true,"reduceMotion":false}'
    printf '%s\n' '{"cmd":"setup_privacy","args":{"password":"bench2468","confirmation":"bench2468"}}' \
        "{\"cmd\":\"adopt_pet\",\"args\":{\"settings\":$settings,\"requestId\":\"bench-adopt\"}}" \
        | "$host" --data "$data" | tail -1 | grep -q '"adopted":true' \
        || { echo "desktop_idle: adoption failed ($settings)" >&2; exit 1; }
    echo "{\"enabled\":$wandering}" >"$data/idle-activity.json"
    echo "$home"
}

# start HOME: the program on HOME's data; waits until the pet window is shown. Sets $pid.
start() {
    local home=$1
    XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
        "$program" 2>"$home/stderr" &
    pid=$!
    pids+=("$pid")
    for _ in $(seq 1 300); do
        xwininfo -root -tree 2>/dev/null | grep '"Tolvane-desktop-assistant")' | grep -q ' 180x210+' && return
        kill -0 "$pid" 2>/dev/null || { echo "the program ended: $(cat "$home/stderr")" >&2; exit 1; }
        sleep 0.2
    done
    echo "desktop_idle: the pet window did not show" >&2
    exit 1
}
stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
shown_windows() { xdotool search --onlyvisible --classname tolvane-desktop-assistant 2>/dev/null | wc -l; }
wait_for_windows() { # COUNT: until that many of the program's windows are shown (up to 10 minutes)
    for _ in $(seq 1 3000); do
        [ "$(shown_windows)" -ge "$1" ] && return 0
        sleep 0.2
    done
    echo "desktop_idle: fewer than $1 windows shown" >&2
    exit 1
}

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); measuring ${seconds} s after ${settle} s of settling"

# --- the baseline ----------------------------------------------------------------------------------
echo "baseline: a static page in one bare WebKitGTK view"
"$static_view" >"$work/static.out" 2>/dev/null &
pid=$!
pids+=("$pid")
for _ in $(seq 1 300); do grep -q loaded "$work/static.out" && break; sleep 0.2; done
sleep "$settle"
result[base_pss]=$(sum_of pss_of $(tree "$pid"))
measure baseline "$pid"
stop

# --- the pet standing, then the dashboard ----------------------------------------------------------
echo "the pet standing, main window closed"
home=$(prepare standing 900)
data="$home/data/cn.tolvane/assistant"
start "$home"
sleep "$settle"
written_before=$(sum_of written_of $(tree "$pid"))
program_written_before=$(written_of "$pid")
python3 - "$data/tolv-assistant.sqlite3" "$seconds" >"$work/commits" <<'EOF' &
import sqlite3, sys, time
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
end = time.monotonic() + float(sys.argv[2])
last, commits = db.execute("PRAGMA data_version").fetchone()[0], 0
while time.monotonic() < end:
    time.sleep(0.2)
    version = db.execute("PRAGMA data_version").fetchone()[0]
    commits += version != last
    last = version
print(commits)
EOF
poller=$!
measure standing "$pid"
wait "$poller"
result[pss]=$(sum_of pss_of $(tree "$pid"))
result[commits_per_minute]=$(awk -v c="$(cat "$work/commits")" -v s="$seconds" 'BEGIN { printf "%.1f", c * 60 / s }')
result[mib_per_hour]=$(awk -v w="$(($(sum_of written_of $(tree "$pid")) - written_before))" -v s="$seconds" \
    'BEGIN { printf "%.2f", w * 3600 / s / 1048576 }')
result[program_mib_per_hour]=$(awk -v w="$(($(written_of "$pid") - program_written_before))" -v s="$seconds" \
    'BEGIN { printf "%.2f", w * 3600 / s / 1048576 }')
echo "  disk: ${result[commits_per_minute]} write transactions a minute, ${result[mib_per_hour]} MiB an hour" \
    "(the program's own process ${result[program_mib_per_hour]});" \
    "PSS $(awk -v k="${result[pss]}" 'BEGIN { printf "%.1f", k / 1024 }') MiB"

echo "the main window open on the dashboard"
XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" "$program" 2>/dev/null || true
wait_for_windows 2
sleep $((settle / 3))
measure dashboard "$pid"
stop

# --- the pet wandering -----------------------------------------------------------------------------
echo "the pet wandering"
home=$(prepare wandering 900 true)
start "$home"
sleep "$settle"
measure wandering "$pid"
stop

# --- a care-reminder card --------------------------------------------------------------------------
echo "a care-reminder card up"
home=$(prepare card 90)
start "$home"
wait_for_windows 2
sleep 10
measure card "$pid"
stop

# --- moonbud, the 3-D pet --------------------------------------------------------------------------
if [ "${BENCH_3D:-0}" = 1 ]; then
    echo "moonbud, the 3-D pet, standing"
    home="$work/moonbud"
    mkdir -p "$home/data/cn.tolvane/assistant"
    node "$(dirname "$0")/earn_moonbud.mjs" "$host" "$home/data/cn.tolvane/assistant"
    echo '{"enabled":false}' >"$home/data/cn.tolvane/assistant/idle-activity.json"
    start "$home"
    sleep "$settle"
    measure moonbud "$pid"
    stop
fi

# --- the figures -----------------------------------------------------------------------------------
echo
echo "figure                                   value      ratio to the baseline"
row() { awk -v n="$1" -v v="$2" -v b="$3" -v u="$4" 'BEGIN { r = b > 0 ? sprintf("%.1f×", v / b) : "-"; printf "%-40s %7.2f %-4s %s\n", n, v, u, r }'; }
row "static page (baseline)" "${result[baseline]}" "${result[baseline]}" "%"
row "pet standing, main window closed" "${result[standing]}" "${result[baseline]}" "%"
row "main window on the dashboard" "${result[dashboard]}" "${result[baseline]}" "%"
row "pet wandering" "${result[wandering]}" "${result[baseline]}" "%"
row "care-reminder card up" "${result[card]}" "${result[baseline]}" "%"
[ -n "${result[moonbud]:-}" ] && row "moonbud (3-D) standing" "${result[moonbud]}" "${result[baseline]}" "%"
row "PSS at rest (MiB)" "$(awk -v k="${result[pss]}" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="${result[base_pss]}" 'BEGIN { print k / 1024 }')" "MiB"
echo "write transactions a minute at rest     ${result[commits_per_minute]}"
echo "MiB written an hour at rest             ${result[mib_per_hour]} (the program's own process ${result[program_mib_per_hour]})"
echo "machine load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
