#!/usr/bin/env bash
# The pet's own movements in the real program: a drag with the mouse moves it by exactly the
# pointer's way and the place survives a restart; a drag half off the screen snaps back onto it; a
# saved monitor that is gone puts the pet on the one there is, at the same fractions; and after the
# idle time without input the pet wanders, and stops at the first input.
set -uo pipefail
. "$(dirname "$0")/desktop_lib.sh"
desktop_init "$1"
# The 1600 × 1000 screen less the 180 × 210 pet.
free_width=1420
free_height=790

# The placement saved in the preferences file, as a point: "X Y monitor".
saved_place() {
    "$py" - "$data/window-preferences.json" "$free_width" "$free_height" <<'PY'
import json, sys
p = json.load(open(sys.argv[1]))
print(round(p["xFraction"] * int(sys.argv[2])), round(p["yFraction"] * int(sys.argv[3])), p["monitor"])
PY
}
saved_at() { [ "$(saved_place 2>/dev/null)" = "$1 $2 $3" ]; }

# drag DX DY [follow]: with the left button down, starts the drag as the pet page does when it is
# pressed and pulled, moves the pointer in steps and lets go; with "follow" it first waits for the
# pet to have come the pointer's way. The button goes down beside the pet, not on it, so that the
# page's own gesture handling (which the page tests cover) cannot start a second drag under load.
# The pet window has its place before it is shown (it maps once its page has drawn, which a loaded
# machine takes a while for), and a window that is not shown cannot be dragged: that is waited for.
drag() {
    local x y
    wait_for "the pet shown: $(geometry "$pet")" is_shown "$pet"
    read -r x y _ <<<"$(geometry "$pet")"
    xdotool mousemove $((x - 100)) $((y + 105)) mousedown 1
    invoke start_pet_drag '{}' pet >/dev/null
    for step in 1 2 3 4; do
        xdotool mousemove $((x - 100 + $1 * step / 4)) $((y + 105 + $2 * step / 4))
    done
    if [ "${3:-}" = follow ]; then
        wait_for "the pet to follow the pointer to $((x + $1)),$((y + $2))" is_at "$pet" $((x + $1)) $((y + $2))
    fi
    xdotool mouseup 1 mousemove 5 5
}

desktop_start
adopt
quit_with '{"invoke":"quit_app","args":{},"window":"main"}'

desktop_start
pet=$(x11_id pet)
wait_for "the pet at its first place" is_at "$pet" 1349 751
drag -300 -200 follow
# Recorded on the monitor it was dropped on, and saved once the drag has settled.
wait_for "the placement 1049,551 on \"screen\" saved: $(saved_place)" saved_at 1049 551 screen
shot dragged
# Half off the right edge: let go, and it comes back so that its right edge meets the screen's.
# (A pet held still off the edge for 650 ms is put back even before it is let go, when its place is
# saved, so this drag does not wait for it to arrive.)
drag 450 0
wait_for "the pet snapped back to 1420,551: $(geometry "$pet")" is_at "$pet" 1420 551
wait_for "the snapped placement saved: $(saved_place)" saved_at 1420 551 screen
quit_with '{"invoke":"quit_app","args":{},"window":"main"}'

desktop_start
pet=$(x11_id pet)
wait_for "the pet back at 1420,551 after a restart: $(geometry "$pet")" is_at "$pet" 1420 551
quit_with '{"invoke":"quit_app","args":{},"window":"main"}'

# The monitor the pet was saved on is no longer attached (a virtual display cannot unplug one while
# the program runs): the pet lands on the remaining monitor at the saved fractions.
printf '{\n  "monitor": "DP-9",\n  "monitorX": 1600,\n  "monitorY": 0,\n  "xFraction": 0.25,\n  "yFraction": 0.5,\n  "visible": true\n}' \
    >"$data/window-preferences.json"
desktop_start
pet=$(x11_id pet)
wait_for "the pet on the remaining monitor at 355,395: $(geometry "$pet")" is_at "$pet" 355 395

# Wandering: the idle time read from the X server is moved up to 2 s short of the threshold, so the
# pet sets off after 2 s without input, and input still resets the count.
all_pages_loaded
xdotool mousemove 5 5
ctl '{"idleOffsetMs":178000}' >/dev/null
moved() { ! is_at "$pet" 355 395; }
wait_for "the pet to wander after the idle time" moved
first=$(geometry "$pet")
walked_on() { moved && [ "$(geometry "$pet")" != "$first" ]; }
wait_for "the pet to walk on from $first" walked_on
shot wandering
# Input, kept up while the test waits: the walk ends and the pet is put back where it started.
pointer_x=20
back_under_input() {
    pointer_x=$((pointer_x == 20 ? 21 : 20))
    xdotool mousemove "$pointer_x" 20
    is_at "$pet" 355 395
}
wait_for "the pet back at 355,395 after input: $(geometry "$pet")" back_under_input
ctl '{"idleOffsetMs":0}' >/dev/null
for _ in $(seq 1 10); do
    sleep 0.1
    is_at "$pet" 355 395 || fail "the pet moved again after input: $(geometry "$pet")"
done
quit_with '{"invoke":"quit_app","args":{},"window":"main"}'
echo "pet motion: all checks passed"
