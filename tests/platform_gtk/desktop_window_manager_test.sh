#!/usr/bin/env bash
# The real program on a desktop with a window manager (openbox), driven by the pointer as a user
# drives it: a click on the pet opens the main window and the hover panel still hides once the
# pointer has left the pet; the window manager keeps the pet at the size it announces, so a drag, a
# quit and a restart put it back on the same pixel; and a press on the pet right after a drag of it
# counts, for a click and for another drag.
set -uo pipefail
. "$(dirname "$0")/desktop_lib.sh"
desktop_init "$1"
command -v openbox >/dev/null || fail "openbox is missing (scripts/setup.sh installs it)"
wm_log="$home/openbox.log"
start_wm() {
    openbox --sm-disable >>"$wm_log" 2>&1 &
    wm=$!
}
# A window manager that ended as it started (on a busy machine) is started again; a run that fails
# shows what it said.
wm_runs() {
    grep -q 'window id' <<<"$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)" && return 0
    kill -0 "$wm" 2>/dev/null || start_wm
    return 1
}
start_wm
trap 'status=$?
[ $status -ne 0 ] && [ -s "$wm_log" ] && sed "s/^/  openbox: /" "$wm_log" | head -20
desktop_stop; kill "$wm" 2>/dev/null; rm -rf "$home" 2>/dev/null' EXIT
wait_for "the window manager to start" wm_runs

desktop_start
adopt
quit_with '{"invoke":"quit_app","args":{},"window":"main"}'

# Adopted: the main window stays hidden until the pet is clicked.
desktop_start
pet=$(x11_id pet)
hover=$(x11_id hover)
main=$(x11_id main)
all_pages_loaded
# Input now, so that the pet does not set off on an idle walk while the test looks at it.
xdotool mousemove 5 5
wait_for "the pet at 1349,751: $(geometry "$pet")" is_at "$pet" 1349 751
[ "$(size_of "$pet")" = 180x210 ] || fail "the window manager made the pet $(size_of "$pet")"

# The pointer rests on the pet, clicks it (the main window opens for the first time in this run)
# and moves away.
xdotool mousemove $((1349 + 90)) $((751 + 100))
wait_for "the hover panel beside the pet" is_shown "$hover"
xdotool click 1
wait_for "the click on the pet to open the main window" is_shown "$main"
shot clicked
xdotool mousemove 5 5
wait_for "the hover panel to hide once the pointer left the pet" is_hidden "$hover"

# A drag: the button goes down beside the pet and the window manager moves the pet with the pointer.
xdotool mousemove $((1349 - 100)) $((751 + 105)) mousedown 1
invoke start_pet_drag '{}' pet >/dev/null
for step in 1 2 3 4; do
    xdotool mousemove $((1349 - 100 - 75 * step)) $((751 + 105 - 50 * step))
done
# The window manager takes the move over when it reads the program's request, which on a busy
# machine may come after the last step: the pointer keeps stirring at its end, as a hand does, so a
# move that starts late still brings the pet along.
pet_follows() {
    xdotool mousemove 950 656 mousemove 949 656
    is_at "$pet" 1049 551
}
wait_for "the pet to follow the pointer to 1049,551: $(geometry "$pet")" pet_follows
xdotool mouseup 1 mousemove 5 5
saved() { [ -f "$data/window-preferences.json" ] && grep -q '"xFraction": 0.7' "$data/window-preferences.json"; }
wait_for "the placement saved after the drag" saved
shot dragged
quit_with '{"invoke":"quit_app","args":{},"window":"main"}'

desktop_start
pet=$(x11_id pet)
hover=$(x11_id hover)
main=$(x11_id main)
xdotool mousemove 6 6
wait_for "the pet back on 1049,551 after a restart: $(geometry "$pet")" is_at "$pet" 1049 551
all_pages_loaded

# The pet pressed and pulled by its drawing, as a user does: the page hands the window to the window
# manager once the pointer has gone 7 px, and the window manager takes the button's release. Still,
# the next press on the pet counts: a click right after a drag opens the main window, and a drag
# right after a drag moves the pet again.
# pull DX DY: the pointer rests on the pet (its panel shows), presses, goes 20 px left and 15 px up
# and waits there until the page has started the drag (the panel hides as it starts), then goes on
# by DX DY from there, and lets go once the pet has come the same way.
pull() {
    local x y
    read -r x y _ <<<"$(geometry "$pet")"
    xdotool mousemove $((x + 90)) $((y + 100))
    wait_for "the hover panel beside the pet at $x,$y" is_shown "$hover"
    xdotool mousedown 1 mousemove $((x + 70)) $((y + 85))
    wait_for "the page to hand the pet at $x,$y to the window manager" is_hidden "$hover"
    for step in 1 2 3 4; do
        xdotool mousemove $((x + 70 + $1 * step / 4)) $((y + 85 + $2 * step / 4))
    done
    pulled_along() {
        xdotool mousemove $((x + 71 + $1)) $((y + 85 + $2)) mousemove $((x + 70 + $1)) $((y + 85 + $2))
        is_at "$pet" $((x + $1)) $((y + $2))
    }
    wait_for "the pet pulled from $x,$y to $((x + $1)),$((y + $2)): $(geometry "$pet")" pulled_along "$1" "$2"
    xdotool mouseup 1
}
pull -300 -150
xdotool click 1
wait_for "a click right after the drag to open the main window" window_visible main
pull -300 0
pull -300 0
shot pulled
quit_with '{"invoke":"quit_app","args":{},"window":"main"}'
echo "desktop under a window manager: all checks passed"
