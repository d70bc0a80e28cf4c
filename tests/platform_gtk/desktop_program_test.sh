#!/usr/bin/env bash
# The desktop program as a user starts it, on an Xvfb server of its own: the main window exists
# hidden, centred, at 1120 × 820 with a minimum of 720 × 620; a second launch hands over its
# arguments and ends with 0 while the first keeps running.
set -uo pipefail
program=$1
home=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$home"' EXIT
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" NO_AT_BRIDGE=1

fail() { echo "FAIL: $*"; exit 1; }
# Text is matched through here-strings, never `echo | grep -q`: under pipefail, grep -q leaving before
# echo has written fails the pipe now and then (4 in 5,000 on a busy machine).

"$program" 2>"$home/stderr" &
pid=$!

# The main window: the program's toplevel of the configured size (other program windows are helpers).
# Waits are bounded generously (a loaded machine starts the program in minutes) and end as soon as
# their condition holds.
patience=180
window=""
deadline=$((SECONDS + patience))
while [ $SECONDS -lt $deadline ]; do
    window=$(xwininfo -root -tree 2>/dev/null | grep '"Tolvane-desktop-assistant")' | grep ' 1120x820+' | awk '{print $1}' | head -1)
    [ -n "$window" ] && break
    if ! kill -0 "$pid" 2>/dev/null; then
        answers=$(xdpyinfo >/dev/null 2>&1 && echo answers || echo "does not answer")
        fail "the program ended early: $(cat "$home/stderr") (the display $DISPLAY $answers)"
    fi
    sleep 0.1
done
[ -n "$window" ] || fail "no main window of 1120x820 appeared within $patience s"

# The window is made at the origin and then moved to the centre; wait for the move to land.
deadline=$((SECONDS + patience))
while [ $SECONDS -lt $deadline ]; do
    grep -q 'Absolute upper-left X:  240' <<<"$(xwininfo -id "$window")" && break
    sleep 0.1
done
info=$(xwininfo -id "$window")
# The window is created hidden; on a fresh data folder the shell then opens it for the adoption.
grep -q 'Absolute upper-left X:  240' <<<"$info" || fail "not centred within $patience s: $info"
grep -q 'Absolute upper-left Y:  90' <<<"$info" || fail "not centred: $info"
grep -q 'program specified minimum size: 720 by 620' <<<"$(xprop -id "$window")" || fail "minimum size: $(xprop -id "$window" WM_NORMAL_HINTS)"
grep -q '禾朔桌宠' <<<"$(xprop -id "$window" _NET_WM_NAME)" || fail "title: $(xprop -id "$window" _NET_WM_NAME)"
[ -f "$XDG_DATA_HOME/cn.tolvane/assistant/tolv-assistant.sqlite3" ] || fail "setup did not open the main store"

# The shell builds the pet, hover and reminder windows after the main window: wait until the count of
# the program's windows settles before the second launch.
count_windows() { xwininfo -root -tree | grep -c '"Tolvane-desktop-assistant")'; }
windows_before=$(count_windows)
for _ in $(seq 1 40); do
    sleep 0.25
    now=$(count_windows)
    [ "$now" -eq "$windows_before" ] && break
    windows_before=$now
done
"$program" --autostart 2>/dev/null
status=$?
[ "$status" -eq 0 ] || fail "the second launch ended with $status"
[ "$(count_windows)" -eq "$windows_before" ] || fail "the second launch left windows behind"
kill -0 "$pid" 2>/dev/null || fail "the first copy ended after the second launch"
echo "desktop program: all checks passed"
