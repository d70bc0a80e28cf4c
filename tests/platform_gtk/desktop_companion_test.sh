#!/usr/bin/env bash
# The 3-D character (moonbud) on the desktop, in the real program under a compositing manager with
# the pages painted on the CPU, as on a machine without a GPU: with no pointer anywhere near the pet,
# the pet window's pixels show the character once the 3-D view is up, right after a switch to it and
# after a restart with it active, and go on showing it.
#
#   desktop_companion_test.sh PROGRAM TOLV_HOST NODE
set -uo pipefail
. "$(dirname "$0")/desktop_lib.sh"
desktop_init "$1"
tolv_host=$2
node=$3
command -v xcompmgr >/dev/null || fail "xcompmgr is missing (scripts/setup.sh installs it)"
export LIBGL_ALWAYS_SOFTWARE=1

xcompmgr >"$home/xcompmgr.log" 2>&1 &
compositor=$!
trap 'desktop_stop; kill "$compositor" 2>/dev/null; wait "$compositor" 2>/dev/null; rm -rf "$home" 2>/dev/null' EXIT
compositing() { xwininfo -root -children | grep -q '"xcompmgr"'; }
wait_for "the compositing manager to start" compositing

# A pet that lived its first working week of care, which earns moonbud; moonbud is claimed, and the
# pet goes back to its first character so that the program can switch to moonbud while it runs.
mkdir -p -m 700 "$data"
"$node" "$here/../../bench/earn_moonbud.mjs" "$tolv_host" "$data" || fail "earning moonbud through tolv-host failed"
back=$(printf '%s\n' '{"cmd":"switch_character","args":{"characterId":"tolv","requestId":"test-back"}}' \
    | "$tolv_host" --data "$data")
grep -q '"activeCharacterId":"tolv"' <<<"$back" || fail "switching back to tolv answered $back"
echo '{"enabled":false}' >"$data/idle-activity.json"

# The pet's drawing on the screen: the part of the pet window above its label and below its task
# badge, against the desktop's colour in its corner, where the window is transparent. A drawn
# character covers well over a thousand of its pixels.
drawn_pixels() {
    local x y background
    read -r x y _ <<<"$(geometry "$pet")"
    import -window root -crop "150x140+$((x + 15))+$((y + 35))" +repage "$home/pet.png" 2>/dev/null || return 1
    background=$(convert "$home/pet.png" -format '%[pixel:p{0,0}]' info:) || return 1
    convert -size 150x140 "xc:$background" "$home/desktop.png" || return 1
    compare -metric AE -fuzz 6% "$home/desktop.png" "$home/pet.png" null: 2>&1
}
shows_character() {
    local drawn
    drawn=$(drawn_pixels)
    [ "${drawn%%.*}" -gt 1000 ] 2>/dev/null
}
# The 3-D view registers with the shell right before it takes its poster away; a registration
# starts a new generation of the presenter.
generation() { field "$(invoke get_pet_activity '{}' pet)" generation; }
registered_after() { [ "$(generation)" -gt "$1" ]; }
# The character shows, and still does over the next seconds, while the 3-D view draws in place of
# its poster.
keeps_showing_character() {
    wait_for "the pet window to show the character" shows_character
    for _ in $(seq 1 25); do
        sleep 0.2
        shows_character || fail "the pet window lost its character $1 (drawn pixels: $(drawn_pixels))"
    done
}

desktop_start
pet=$(x11_id pet)
all_pages_loaded
xdotool mousemove 5 5
wait_for "the two-dimensional pet on the screen" shows_character
before=$(generation)
invoke switch_character '{"characterId":"moonbud","requestId":"test-switch"}' >/dev/null
wait_for "the 3-D view to register after the switch" registered_after "$before"
keeps_showing_character "after the switch"
shot switched
quit_with '{"invoke":"quit_app","args":{},"window":"main"}'

desktop_start
pet=$(x11_id pet)
xdotool mousemove 5 5
wait_for "the 3-D view to register after the restart" registered_after 0
keeps_showing_character "after the restart"
shot restarted
quit_with '{"invoke":"quit_app","args":{},"window":"main"}'
echo "3-D companion on the desktop: all checks passed"
