#!/usr/bin/env bash
# The desktop shell of the real program: the main window shown only once its page has drawn; the
# pet window at its first placement and its own size, above the other windows and out of the
# taskbar; every window with the program's icon, which the tray shows too; the main window brought
# up by the tray's entry and by a second launch; hiding the pet; start at log-in; quitting with 0 and finding
# everything as it was saved on the next start.
set -uo pipefail
. "$(dirname "$0")/desktop_lib.sh"
desktop_init "$1"

# First start, on a fresh data folder: the main window opens for the adoption, but X maps it only
# once its page has drawn something into its document, and it stays fully transparent until the
# page's first picture is on the screen: never a blank window while the page's script runs.
desktop_launch
answers() { "$py" "$here/control.py" "$socket" '{"window":"main"}' >/dev/null 2>&1; }
wait_for "the program to answer its control socket" answers
main=$(x11_id main)
shown_once_painted() {
    is_shown "$main" || return 1
    local opacity page
    opacity=$(xprop -id "$main" _NET_WM_WINDOW_OPACITY)
    page=$(ctl '{"window":"main"}')
    [ "$(field "$page" rendered 2>/dev/null)" = true ] || fail "the main window was mapped before its page drew anything"
    grep -q ' = 0$' <<<"$opacity" && return 1
    [ "$(field "$page" painted)" = true ] || fail "the main window was shown before its page had painted: $opacity"
}
wait_for "the main window to open for the adoption" shown_once_painted
wait_for "the pet page to load" page_loaded pet
pet=$(x11_id pet)
# The default placement: fractions 0.95 of the free width and height of the 1600 × 1000 work area.
wait_for "the pet at 1349,751: $(geometry "$pet")" is_at "$pet" 1349 751
is_shown "$pet" || fail "the pet is not shown"
# Exactly its own size, and pinned to it, so that a window manager keeps it so.
[ "$(size_of "$pet")" = 180x210 ] || fail "the pet window is $(size_of "$pet")"
hints=$(xprop -id "$pet" WM_NORMAL_HINTS)
for limit in minimum maximum; do
    grep -q "program specified $limit size: 180 by 210" <<<"$hints" || fail "the pet's size hints: $hints"
done
state=$(xprop -id "$pet" _NET_WM_STATE)
for flag in ABOVE SKIP_TASKBAR; do
    grep -q "_NET_WM_STATE_$flag" <<<"$state" || fail "the pet lacks $flag: $state"
done
# Each of the four windows carries the program's own icon, pixel for pixel in both sizes it ships,
# for the window manager and the task switcher; the hover and reminder windows too, though hidden.
carries_app_icon() {
    local folder="$home/icon-$1" size
    mkdir -p "$folder"
    [ "$("$py" "$here/window_icon.py" "$(x11_id "$1")" "$folder")" = "32x32 128x128" ] || return 1
    for size in 32x32 128x128; do
        [ "$(compare -metric AE "$folder/$size.pam" "$here/../../ui/icons/$size.png" null: 2>&1)" = 0 ] || return 1
    done
}
for label in main pet hover reminder; do
    wait_for "the $label window to carry the program's icon (_NET_WM_ICON, 32x32 and 128x128)" carries_app_icon "$label"
done
# The tray icon is the program's own 32 × 32 icon, written where the indicator's host looks it up.
tray=$(ctl '{"trayIcon":true}')
tray_png="$(field "$tray" themePath)/$(field "$tray" name).png"
differing=$(compare -metric AE "$tray_png" "$here/../../ui/icons/32x32.png" null: 2>&1)
[ "$differing" = 0 ] || fail "the tray icon $tray_png is not the program's ($differing pixels differ): $tray"
shot adoption

adopt
invoke set_pet_visible '{"visible":false}' >/dev/null
wait_for "the pet to hide" is_hidden "$pet"
[ "$(invoke get_pet_visible)" = false ] || fail "get_pet_visible after hiding"
status=$(invoke set_startup_enabled '{"enabled":true}')
[ "$(field "$status" enabled)" = true ] || fail "set_startup_enabled: $status"
entry="$XDG_CONFIG_HOME/autostart/tolvane-desktop-assistant.desktop"
grep -qx "Exec=\"$(readlink -f "$program")\" --autostart" "$entry" || fail "autostart entry: $(cat "$entry" 2>&1)"
grep -q '^Hidden=true' "$entry" && fail "the autostart entry is hidden: $(cat "$entry")"
quit_with '{"invoke":"quit_app","args":{},"window":"main"}'

# Second start: adopted, so the main window stays hidden; the pet stays hidden as saved, and start
# at log-in still reads as enabled.
desktop_start
pet=$(x11_id pet)
main=$(x11_id main)
[ "$(invoke get_pet_visible)" = false ] || fail "the hidden pet came back after a restart"
is_hidden "$pet" || fail "the pet window shows after a restart: $(geometry "$pet")"
is_hidden "$main" || fail "the main window opened on an adopted start"
[ "$(field "$(invoke get_startup_status)" enabled)" = true ] || fail "get_startup_status after a restart"
# The tray: "toggle-pet" shows the pet again at its place; "control-panel" opens the main window.
ctl '{"tray":"toggle-pet"}' >/dev/null
wait_for "the tray to show the pet" is_shown "$pet"
wait_for "the pet back at its place" is_at "$pet" 1349 751
ctl '{"tray":"control-panel"}' >/dev/null
wait_for "the tray's entry to open the main window" is_shown "$main"
shot tray-opened-main
quit_with '{"tray":"quit"}'

# Third start: a second launch opens the main window of the copy that runs, and ends with 0.
desktop_start
main=$(x11_id main)
is_shown "$(x11_id pet)" || fail "the pet shown through the tray was not saved as shown"
is_hidden "$main" || fail "the main window opened on an adopted start"
"$program" 2>/dev/null
second=$?
[ "$second" -eq 0 ] || fail "the second launch ended with $second"
wait_for "a second launch to open the main window" is_shown "$main"
kill -0 "$pid" 2>/dev/null || fail "the first copy ended after the second launch"
quit_with '{"invoke":"quit_app","args":{},"window":"main"}'
echo "desktop shell: all checks passed"
