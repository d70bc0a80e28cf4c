/*
 * Turns one manual reminder command into the next reminder record, without touching storage.
 * Creates are handled by `apply_create`. Every other kind passes the existence, id/revision,
 * status, clock and revision checks in `apply_manual_command`. It then gets a copy of the current
 * reminder with its revision raised and `updated_at` set to `now`, which `snooze`, `update` or the
 * resolve branch fill in. A helper that fails returns only the error, and the partly changed copy
 * is dropped.
 */
#include "manual_reminders/manual_transition.hpp"

#include "manual_reminders/manual_input.hpp"
#include "manual_reminders/manual_time.hpp"

namespace app::manual_reminders {

namespace {

Result<ManualReminder> apply_create(
    const ManualCommand& command, const std::optional<ManualReminder>& current, Instant now, const std::string& new_id)
{
    if (current || command.id || command.expected_revision)
        return fail(kInvalidCreate);
    if (!command.input)
        return fail(kMissingInput);
    APP_ASSIGN_OR_RETURN(ManualReminderInput input, normalize_manual_input(*command.input));
    APP_ASSIGN_OR_RETURN(Instant due, manual_due_time(input, now));
    ManualReminder reminder;
    reminder.id = new_id;
    reminder.title = std::move(input.title);
    reminder.mode = std::move(input.mode);
    reminder.minutes = input.minutes;
    reminder.due_at = manual_time_text(due);
    reminder.time_zone = std::move(input.time_zone);
    reminder.status = kStatusPending;
    // The first revision is 1, so the first later command must carry expected revision 1;
    // `created_at` and `updated_at` start as the same text.
    reminder.revision = 1;
    reminder.created_at = manual_time_text(now);
    reminder.updated_at = reminder.created_at;
    return reminder;
}

Result<void> snooze(ManualReminder& next, Instant now)
{
    APP_ASSIGN_OR_RETURN(Instant due, parse_manual_time(next.due_at));
    // A reminder due exactly at `now` counts as due, so it may be snoozed.
    if (due > now)
        return fail(kSnoozeTooEarly);
    // Widened before multiplying. For example, with `now` at 10:00 the new due time is 10:10.
    const Instant snoozed = now.plus_seconds(static_cast<std::int64_t>(kSnoozeMinutes) * 60);
    if (!is_writable_instant(snoozed))
        return fail(kSnoozeOutOfRange);
    // Mode and minutes are rewritten so the stored record agrees with its new due time.
    next.mode = kModeRelative;
    next.minutes = kSnoozeMinutes;
    next.due_at = manual_time_text(snoozed);
    return {};
}

Result<void> update(ManualReminder& next, const std::optional<ManualReminderInput>& given, Instant now)
{
    if (!given)
        return fail(kMissingInput);
    APP_ASSIGN_OR_RETURN(ManualReminderInput input, normalize_manual_input(*given));
    APP_ASSIGN_OR_RETURN(Instant due, manual_due_time(input, now));
    next.title = std::move(input.title);
    next.mode = std::move(input.mode);
    next.minutes = input.minutes;
    next.time_zone = std::move(input.time_zone);
    next.due_at = manual_time_text(due);
    return {};
}

} // namespace

Result<ManualReminder> apply_manual_command(
    const ManualCommand& command, const std::optional<ManualReminder>& current, Instant now, const std::string& new_id)
{
    if (command.kind == kKindCreate)
        return apply_create(command, current, now, new_id);

    if (!current)
        return fail(kReminderMissing);
    // A wrong id and a wrong revision both give the same "stale" error.
    if (!command.id || *command.id != current->id || !command.expected_revision
        || *command.expected_revision != current->revision)
        return fail(kReminderStale);
    if (current->status != kStatusPending)
        return fail(kReminderResolved);
    // A stored `updated_at` that does not parse fails the command with the invalid-time text.
    APP_ASSIGN_OR_RETURN(Instant last_change, parse_manual_time(current->updated_at));
    // A clock set back would otherwise let a later change carry an earlier time than the one before it.
    if (now < last_change)
        return fail(kClockBehind);
    // Keeps `revision + 1` at or below 9223372036854775807.
    if (current->revision >= kMaxManualRevision)
        return fail(kRevisionOutOfRange);

    ManualReminder next = *current;
    next.revision = current->revision + 1;
    next.updated_at = manual_time_text(now);

    const bool resolves = command.kind == kKindComplete || command.kind == kKindCancel;
    // An input on complete, cancel or snooze skips this branch and, not being an update, ends at
    // `kInvalidOperation`.
    if ((resolves || command.kind == kKindSnooze) && !command.input) {
        if (command.kind == kKindSnooze) {
            APP_TRY(snooze(next, now));
        } else {
            next.status = command.kind == kKindComplete ? kStatusCompleted : kStatusCancelled;
            // Resolution time and last-change time are the same instant.
            next.resolved_at = next.updated_at;
        }
        return next;
    }
    if (command.kind == kKindUpdate) {
        APP_TRY(update(next, command.input, now));
        return next;
    }
    return fail(kInvalidOperation);
}

} // namespace app::manual_reminders
