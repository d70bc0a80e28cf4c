# Helpers of the desktop program's tests: source it, then `desktop_init PROGRAM`. Each test runs the
# real program (a development build, which takes --test-control) on an Xvfb server of its own, in a
# data folder of its own, and drives it through the control socket as its pages and tray would.

desktop_init() {
    program=$1
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    # Debian's own interpreter: a version manager's shim earlier on PATH costs seconds per call.
    py=/usr/bin/python3
    home=$(mktemp -d)
    pid=""
    trap 'desktop_stop; rm -rf "$home" 2>/dev/null' EXIT
    export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" NO_AT_BRIDGE=1
    data="$XDG_DATA_HOME/cn.tolvane/assistant"
    socket="$home/control"
}

fail() {
    echo "FAIL: $*"
    # A copy that ended (a second launch hands over and ends at once, with nothing to say) is told.
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        echo "  the program had ended, with status $?"
    fi
    [ -f "$home/stderr" ] && sed 's/^/  program: /' "$home/stderr" | grep -v 'session lock is not followed' | head -20
    shot "failure"
    exit 1
}

# shot NAME: a screenshot of the whole display into $TOLVANE_SCREENSHOT_DIR, when it is set.
shot() {
    [ -n "${TOLVANE_SCREENSHOT_DIR:-}" ] || return 0
    mkdir -p "$TOLVANE_SCREENSHOT_DIR"
    import -window root "$TOLVANE_SCREENSHOT_DIR/$(basename "$0" .sh)-$1.png" 2>/dev/null || true
}

# Starts the program and returns at once; the control socket answers once setup is done and the
# main loop runs.
desktop_launch() {
    rm -f "$socket"
    "$program" --test-control="$socket" "$@" 2>>"$home/stderr" &
    pid=$!
}

# Starts the program and goes on once the pet's page has loaded.
desktop_start() {
    desktop_launch "$@"
    wait_for "the pet page to load" page_loaded pet
}

# Waits for every page that loads: until then the main thread is busy loading them, and the pet's
# motion, which takes a stall of its ticks for a sleeping machine, would wait another three minutes.
# The main window's page loads when the window is first shown, so a hidden one is not waited for.
all_pages_loaded() {
    local label
    for label in main pet hover reminder; do
        # The main window and the reminder cards load their pages when first shown.
        case "$label" in main | reminder) window_visible "$label" || continue ;; esac
        wait_for "the $label page to load" page_loaded "$label"
    done
}

page_loaded() { [ "$(field "$(ctl "{\"window\":\"$1\"}")" loaded)" = true ]; }
window_visible() { [ "$(field "$(ctl "{\"window\":\"$1\"}")" visible)" = true ]; }

# Sets up the view password (which unlocks the amounts) and adopts the pet, as the first run does.
adopt() {
    invoke setup_privacy '{"password":"tolv2468","confirmation":"tolv2468"}' >/dev/null
    invoke adopt_pet "$(adoption_args)" >/dev/null
}

# Ends the program if it still runs (the test's own quit paths are checked where they are used).
desktop_stop() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    pid=""
}

# ctl JSON: one request; prints the reply's "ok" value as JSON and fails the test on an error.
ctl() {
    local reply
    reply=$("$py" "$here/control.py" "$socket" "$1") || fail "request $1 answered: $reply"
    "$py" -c 'import json,sys; print(json.dumps(json.loads(sys.argv[1])["ok"]))' "$reply"
}

# invoke COMMAND [ARGS_JSON [WINDOW]]
invoke() {
    local args=${2:-"{}"} window=${3:-main}
    ctl "{\"invoke\":\"$1\",\"args\":$args,\"window\":\"$window\"}"
}

# field JSON KEY: one key of a JSON object.
field() {
    "$py" -c 'import json,sys; v=json.loads(sys.argv[1])[sys.argv[2]]; print(json.dumps(v) if not isinstance(v,str) else v)' "$1" "$2"
}

x11_id() { field "$(ctl "{\"window\":\"$1\"}")" x11; }

# The window's place and whether X shows it: "X Y viewable|unmapped".
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Map State/ {m=$3}
        END {print x, y, (m == "IsViewable" ? "viewable" : "unmapped")}'
}

# wait_for DESCRIPTION COMMAND...: polls the command every 50 ms for up to WAIT_SECONDS (default
# 180 s: a shared machine may be very busy; a passing check returns at once). A failure names what
# it waited for and how long.
wait_for() {
    local what=$1
    shift
    local limit=${WAIT_SECONDS:-180}
    local deadline=$((SECONDS + limit))
    while [ $SECONDS -lt $deadline ]; do
        "$@" && return 0
        sleep 0.05
    done
    "$@" && return 0
    fail "timed out after $limit s waiting for $what"
}

is_at() { [ "$(geometry "$1" | cut -d' ' -f1-2)" = "$2 $3" ]; }
# The window's size as X has it, "WxH".
size_of() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
is_shown() { grep -q ' viewable$' <<<"$(geometry "$1")"; }
is_hidden() { grep -q ' unmapped$' <<<"$(geometry "$1")"; }
program_ended() { ! kill -0 "$pid" 2>/dev/null; }

# Quits through `how` (a command or tray request) and checks the exit status 0.
quit_with() {
    ctl "$1" >/dev/null
    wait_for "the program to end after $1" program_ended
    wait "$pid"
    local status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "$1 ended the program with $status"
}

# The adoption settings, on weekdays that leave out today and tomorrow (Shanghai time): no care
# task or work reminder can come up during the test and hold the pet still.
adoption_args() {
    local today tomorrow days=""
    today=$(TZ=Asia/Shanghai date +%u)
    tomorrow=$(TZ=Asia/Shanghai date -d tomorrow +%u)
    for d in 1 2 3 4 5 6 7; do
        [ "$d" = "$today" ] || [ "$d" = "$tomorrow" ] || days="$days${days:+,}$d"
    done
    echo "{\"settings\":{\"petName\":\"小禾\",\"salaryMinor\":\"1200000\",\"salaryBasis\":\"gross\",\"workStart\":\"09:00\",\"breakStart\":\"12:00\",\"breakEnd\":\"13:30\",\"workEnd\":\"18:00\",\"weekdays\":[$days],\"timezone\":\"Asia/Shanghai\",\"confirmedMonths\":[],\"overrides\":[],\"privacyMode\":false,\"alwaysOnTop\":true,\"reduceMotion\":false},\"requestId\":\"test-adopt\"}"
}
