#!/usr/bin/env bash
# Runs a command on an Xvfb server of its own and ends the server with it.
#
#   scripts/on_own_display.sh [-s "SERVER ARGS"] COMMAND [ARGS...]     (default: -screen 0 1600x1000x24)
#
# The server takes a free display number itself (-displayfd), by creating its lock file, so two runs
# started at the same moment never share one. xvfb-run -a picks the number by looking for lock files
# first, and two runs at once, or one started while another's server was still going down, could end
# on the same display: the command then met a server with another cookie ("cannot open the display").
# The server listens on no TCP port, takes only clients that hold its cookie, and is waited for at
# the end, so the next run never meets it going down. The command starts once a client (xdpyinfo,
# from x11-utils) has been taken. Exits with the command's status.
set -uo pipefail
server_args="-screen 0 1600x1000x24"
if [ "${1:-}" = "-s" ]; then
    server_args=${2:?usage: on_own_display.sh [-s "SERVER ARGS"] COMMAND [ARGS...]}
    shift 2
fi
[ $# -gt 0 ] || { echo "usage: on_own_display.sh [-s \"SERVER ARGS\"] COMMAND [ARGS...]" >&2; exit 2; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-display.XXXXXX") || exit 1
auth="$dir/authority"
: >"$auth"
: >"$dir/number"
cookie=$(mcookie)
server=""
end_server() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$dir"
}
trap end_server EXIT
trap 'exit 143' TERM INT HUP

# The server reads its cookies once, at start, whatever display they name; the client looks its
# cookie up by display number, which is known only once the server has chosen it.
xauth -q -f "$auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie" || exit 1
# shellcheck disable=SC2086 # the server's arguments are words of their own
Xvfb -displayfd 3 -auth "$auth" -nolisten tcp $server_args 3>"$dir/number" 2>"$dir/server.log" &
server=$!

# The number is written once the server takes connections; a loaded machine may take a while.
number=""
deadline=$((SECONDS + 180))
while [ $SECONDS -lt $deadline ]; do
    read -r number <"$dir/number" && break
    number=""
    if ! kill -0 "$server" 2>/dev/null; then
        echo "on_own_display: Xvfb ended as it started:" >&2
        cat "$dir/server.log" >&2
        exit 1
    fi
    sleep 0.05
done
if [ -z "$number" ]; then
    echo "on_own_display: Xvfb chose no display within 180 s:" >&2
    cat "$dir/server.log" >&2
    exit 1
fi
xauth -q -f "$auth" add ":$number" MIT-MAGIC-COOKIE-1 "$cookie" || exit 1

# The number comes once the server listens, which may be before it takes clients with the cookie: a
# program started at once on a loaded machine has been refused ("cannot open the display") by a
# server that answered a moment later. So the display is tried as a client until it answers.
until DISPLAY=":$number" XAUTHORITY="$auth" xdpyinfo >/dev/null 2>&1; do
    if ! kill -0 "$server" 2>/dev/null; then
        echo "on_own_display: Xvfb ended as it started:" >&2
        cat "$dir/server.log" >&2
        exit 1
    fi
    if [ $SECONDS -ge $deadline ]; then
        echo "on_own_display: the display :$number took no client within 180 s:" >&2
        cat "$dir/server.log" >&2
        exit 1
    fi
    sleep 0.05
done

DISPLAY=":$number" XAUTHORITY="$auth" "$@"
status=$?
# After a failure, what the server said, less the lines of its search for a free display.
said=$(grep -v -e 'SocketCreateListener() failed' -e 'server already running' "$dir/server.log")
if [ $status -ne 0 ] && [ -n "$said" ]; then
    echo "on_own_display: what the X server of :$number said:" >&2
    echo "$said" >&2
fi
exit $status
