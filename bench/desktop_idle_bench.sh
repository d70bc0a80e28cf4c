#!/usr/bin/env bash
# desktop_idle_bench: what the desktop program costs while the user works and leaves it alone, with
# the pet shown. Run it by hand on an X display (it takes about 11 minutes), e.g.
#
#   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bench/desktop_idle_bench.sh \
#       build/release/src/tolvane-desktop-assistant build/release/src/tools/tolv-host
#
# (The session bus of its own keeps this copy from taking the per-user lock of a copy elsewhere.)
#
# The data folder is a fresh one with an adopted pet (through tolv-host, before the program starts).
# After a minute of settling it prints:
#   - CPU over 60 s idle, as a share of one core, for the program's own process and for the program
#     with every process it started (the web and network processes), from /proc/<pid>/stat;
#   - memory (PSS of the whole process tree, and the program's own RSS) at 1 minute and at 10 minutes;
#   - the bytes written to disk (write_bytes of /proc/<pid>/io over the process tree) between the
#     1st and the 11th minute, extrapolated to an idle hour and a working day of 9 hours, beside the
#     size of the State document, so the count of whole-document rewrites can be read off.
# BENCH_MINUTES (default 10) shortens the long measurement for a trial run.
set -euo pipefail
program=${1:?usage: desktop_idle_bench.sh PROGRAM TOLV_HOST}
host=${2:?usage: desktop_idle_bench.sh PROGRAM TOLV_HOST}
minutes=${BENCH_MINUTES:-10}
[ -n "${DISPLAY:-}" ] || { echo "desktop_idle_bench: needs an X display" >&2; exit 1; }

home=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$home" 2>/dev/null || true
}
trap cleanup EXIT
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" NO_AT_BRIDGE=1
data="$XDG_DATA_HOME/cn.tolvane/assistant"
mkdir -p "$data"

# Working hours in BENCH_TIMEZONE (default Europe/London, i.e. UTC in winter): run it between 09:00
# and 18:00 there, outside the lunch break, so the salary settles as on a working day.
zone=${BENCH_TIMEZONE:-Europe/London}
settings='{"petName":"小禾","salaryMinor":"1200000","salaryBasis":"gross","workStart":"09:00","breakStart":"12:00","breakEnd":"13:30","workEnd":"18:00","weekdays":[1,2,3,4,5,6,7],"timezone":"'"$zone"'","confirmedMonths":[],"overrides":[],"privacyMode":false,"alwaysOnTop":true,"reduceMotion":false}'
printf '%s\n' '{"cmd":"setup_privacy","args":{"password":"bench2468","confirmation":"bench2468"}}' \
    "{\"cmd\":\"adopt_pet\",\"args\":{\"settings\":$settings,\"requestId\":\"bench-adopt\"}}" \
    | "$host" --data "$data" | tail -1 | grep -q '"adopted":true' \
    || { echo "desktop_idle_bench: adoption failed" >&2; exit 1; }

# The process and every process below it.
tree() {
    local all=("$1") i=0
    while [ $i -lt ${#all[@]} ]; do
        for child in $(cat /proc/"${all[$i]}"/task/*/children 2>/dev/null); do all+=("$child"); done
        i=$((i + 1))
    done
    echo "${all[@]}"
}
# utime + stime in clock ticks.
cpu_ticks() {
    local total=0
    for p in "$@"; do
        [ -r /proc/"$p"/stat ] || continue
        # Fields after the command name, which may hold spaces: utime is the 12th, stime the 13th.
        read -r -a f <<<"$(sed 's/^.*) //' /proc/"$p"/stat)"
        total=$((total + f[11] + f[12]))
    done
    echo $total
}
pss_kib() {
    local total=0
    for p in "$@"; do
        local v
        v=$(awk '/^Pss:/ {print $2}' /proc/"$p"/smaps_rollup 2>/dev/null || echo 0)
        total=$((total + ${v:-0}))
    done
    echo $total
}
write_bytes() {
    local total=0
    for p in "$@"; do
        local v
        v=$(awk '/^write_bytes:/ {print $2}' /proc/"$p"/io 2>/dev/null || echo 0)
        total=$((total + ${v:-0}))
    done
    echo $total
}
rss_kib() { awk '/^VmRSS:/ {print $2}' /proc/"$1"/status; }

"$program" 2>"$home/stderr" &
pid=$!

# The pet window shown at its size.
for _ in $(seq 1 300); do
    xwininfo -root -tree 2>/dev/null | grep '"Tolvane-desktop-assistant")' | grep -q ' 180x210+' && break
    kill -0 "$pid" 2>/dev/null || { echo "the program ended: $(cat "$home/stderr")" >&2; exit 1; }
    sleep 0.2
done
hz=$(getconf CLK_TCK)

echo "settling for 60 s ..."
sleep 60
procs=$(tree "$pid")
# shellcheck disable=SC2086
{
    mem1=$(pss_kib $procs)
    rss1=$(rss_kib "$pid")
    write1=$(write_bytes $procs)
    own1=$(cpu_ticks "$pid")
    all1=$(cpu_ticks $procs)
}
declare -A ticks_at writes_at
for p in $procs; do
    ticks_at[$p]=$(cpu_ticks "$p")
    writes_at[$p]=$(write_bytes "$p")
done
start=$(date +%s.%N)
sleep 60
end=$(date +%s.%N)
# Each process's share, to tell the program's own work from the pages' rendering.
for p in $procs; do
    [ -r /proc/"$p"/stat ] || continue
    awk -v a="${ticks_at[$p]}" -v b="$(cpu_ticks "$p")" -v w="$(($(write_bytes "$p") - ${writes_at[$p]}))" -v hz="$hz" \
        -v name="$(tr '\0' ' ' </proc/"$p"/cmdline | cut -c1-60)" \
        'BEGIN { printf "  %-60s %6.2f %% cpu, %8d bytes written\n", name, (b - a) / hz / 60 * 100, w }'
done
procs=$(tree "$pid")
# shellcheck disable=SC2086
{
    own2=$(cpu_ticks "$pid")
    all2=$(cpu_ticks $procs)
}
awk -v a="$own1" -v b="$own2" -v c="$all1" -v d="$all2" -v hz="$hz" -v s="$start" -v e="$end" -v n="$(echo "$procs" | wc -w)" 'BEGIN {
    t = e - s
    printf "cpu over %.0f s idle: program %.2f %% of one core; with its %d processes %.2f %%\n", t, (b - a) / hz / t * 100, n, (d - c) / hz / t * 100
}'

echo "waiting until minute $((minutes + 1)) ..."
sleep $((minutes * 60 - 60))
procs=$(tree "$pid")
# shellcheck disable=SC2086
{
    mem2=$(pss_kib $procs)
    rss2=$(rss_kib "$pid")
    write2=$(write_bytes $procs)
}
document=$(/usr/bin/python3 -c 'import sqlite3,sys; c=sqlite3.connect("file:"+sys.argv[1]+"?mode=ro", uri=True); print(c.execute("select length(CAST(json AS BLOB)) from app_state").fetchone()[0])' "$data/tolv-assistant.sqlite3")
awk -v m1="$mem1" -v m2="$mem2" -v r1="$rss1" -v r2="$rss2" -v w1="$write1" -v w2="$write2" -v min="$minutes" -v doc="$document" 'BEGIN {
    printf "memory (PSS of the process tree): %.1f MiB at 1 min, %.1f MiB at %d min (%+.1f MiB); program RSS %.1f -> %.1f MiB\n", m1/1024, m2/1024, min + 1, (m2-m1)/1024, r1/1024, r2/1024
    per_hour = (w2 - w1) * 60 / min
    printf "disk writes: %d bytes in %d min -> %.0f KiB per idle hour, %.1f MiB per 9-hour working day\n", w2 - w1, min, per_hour/1024, per_hour*9/1024/1024
    printf "State document: %d bytes (one idle hour writes %.1f times its size)\n", doc, per_hour / doc
}'
