#!/usr/bin/env bash
# The reminder window of the real program: a reminder of the user's that falls due brings the
# window up beside the pet, its page reads the card and confirms it, and dismissing the card takes
# the window down again.
set -uo pipefail
. "$(dirname "$0")/desktop_lib.sh"
desktop_init "$1"

desktop_start
adopt
all_pages_loaded
pet=$(x11_id pet)
reminder=$(x11_id reminder)
# The pointer off the pet: a pet under the pointer holds every card back.
xdotool mousemove 5 5
is_hidden "$reminder" || fail "the reminder window shows before anything is due"

# The earliest due time a reminder may have is any moment after the command: a few seconds ahead.
# A loaded machine may take longer than that to bring the command to the store, which then refuses
# a time already past: the same request again, further ahead each time.
created=""
for ahead in 3 15 60; do
    due=$(date -u -d "+$ahead seconds" +%Y-%m-%dT%H:%M:%SZ)
    request="{\"invoke\":\"create_manual_reminder\",\"args\":{\"input\":{\"title\":\"交周报\",\"mode\":\"absolute\",\"dueAt\":\"$due\",\"timeZone\":\"Asia/Shanghai\"},\"requestId\":\"test-remind-$ahead\"},\"window\":\"main\"}"
    created=$("$py" "$here/control.py" "$socket" "$request") && break
    created="refused: $created"
done
case "$created" in refused:* | "") fail "creating the reminder: $created" ;; esac
wait_for "the reminder window to come up for the reminder due at $due" is_shown "$reminder"

# Size and place: 360 × 290 at scale 1, 10 pixels to the left of the pet (there is room there),
# bottom edges level.
size() { xwininfo -id "$1" | awk '/^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w, h}'; }
read -r pet_x pet_y _ <<<"$(geometry "$pet")"
read -r pet_w pet_h <<<"$(size "$pet")"
[ "$(size "$reminder")" = "360 290" ] || fail "the reminder window measures $(size "$reminder")"
expected_x=$((pet_x - 370))
expected_y=$((pet_y + pet_h - 290))
is_at "$reminder" "$expected_x" "$expected_y" ||
    fail "reminder window at $(geometry "$reminder"), pet at $pet_x,$pet_y ($pet_w × $pet_h)"
# The page loads with the first card and reads it as it starts; give it a moment after it has loaded
# so the picture shows the card.
wait_for "the reminder page to load" page_loaded reminder
sleep 2
shot card

# The reminder window's page reads its card: the one due reminder, claimed for this window.
card=$(field "$(invoke get_reminder_delivery '{}' reminder)" data)
"$py" - "$card" <<'PY' || fail "the delivery read by the reminder window: $card"
import json, sys
card = json.loads(sys.argv[1])
manual = card["manual"]
assert card["task"] is None and card["work"] is None and card["resolution"] is None
assert manual["totalCount"] == 1 and [r["title"] for r in manual["reminders"]] == ["交周报"]
PY
generation=$(field "$card" generation)
delivery_id=$("$py" -c 'import json,sys; print(json.loads(sys.argv[1])["manual"]["id"])' "$card")
acked=$(invoke ack_manual_reminder_delivery "{\"generation\":$generation,\"deliveryId\":\"$delivery_id\"}" reminder)
[ "$acked" = true ] || fail "confirming the shown delivery answered $acked"

# A dismissal of an older generation matches nothing; the current one takes the window down.
invoke dismiss_reminder_delivery "{\"generation\":$((generation - 1))}" reminder >/dev/null
is_shown "$reminder" || fail "a stale dismissal hid the reminder window"
[ "$(invoke dismiss_reminder_delivery "{\"generation\":$generation}" reminder)" = null ] || fail "dismissal reply"
wait_for "the reminder window to go after the dismissal" is_hidden "$reminder"
after=$(field "$(invoke get_reminder_delivery '{}' reminder)" data)
if [ "$(field "$after" manual)" != null ] || [ "$(field "$after" generation)" != $((generation + 1)) ]; then
    fail "the delivery after the dismissal: $after"
fi
quit_with '{"invoke":"quit_app","args":{},"window":"main"}'
echo "desktop reminder: all checks passed"
