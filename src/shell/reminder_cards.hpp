#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "shell/shell_state.hpp"

namespace app::shell {

// The reminder window beside the pet: at most one card at a time, a care task, a lunch or
// end-of-work reminder, or a batch of the user's own reminders. Everything here runs on the main
// thread, except `reminder_window_allowed` and `load_today_tasks_for_card`, which the ticker also
// calls on its own thread. The reminder lock is always taken alone: it is released before a store
// step runs, a window is touched or an event is sent, so what was read under it is checked again
// right before a card goes up.

namespace event {
inline constexpr std::string_view kTaskReminderChanged = "task_reminder_changed";
inline constexpr std::string_view kWorkReminderChanged = "work_reminder_changed";
inline constexpr std::string_view kReminderDeliveryChanged = "reminder_delivery_changed";
} // namespace event

// An evaluation that reaches the main thread later than this shows nothing.
inline constexpr std::chrono::seconds kEvaluationFreshness { 5 };
// A work reminder this old (since it came due) is neither queued nor shown.
inline constexpr std::chrono::seconds kWorkReminderMaxAge { 600 };
inline constexpr std::size_t kWorkQueueLength = 2;
// A new care-task or manual card needs this many whole seconds since the last card went up.
inline constexpr std::chrono::seconds kCardPacing { 60 };

// Logical size of the reminder window and its gap to the pet.
inline constexpr double kReminderWidth = 360;
inline constexpr double kReminderHeight = 290;
inline constexpr double kReminderGap = 10;

// Whether a card (of any kind) is up; the hover panel stays hidden and the pet does not wander
// while one is.
[[nodiscard]] Result<bool> reminder_card_held(ShellState& shell);

// Whether the desktop may show a card now: not quitting, the session at the desktop, no drag, the
// hover panel neither wanted nor shown, and the pet shown.
[[nodiscard]] bool reminder_window_allowed(ShellState& shell);

// The ticker's evaluation, applied on the main thread: the work reminder first, then the user's own
// reminders, then the care tasks. Dropped when the cards changed since it was computed.
void evaluate_reminder_cards(ShellState& shell, const ReminderEvaluation& evaluation);

// Queues a work reminder (at most two wait, each for under 600 s) and puts the oldest up when no
// card is held.
void present_work_reminder(ShellState& shell, const WorkCard& card, platform::MonoTime evaluated_at);
// Puts a work card up and records it as shown; a reminder recorded before is taken down at once.
void show_work_reminder_card(ShellState& shell, const WorkCard& card);
// Every half second: closes a held card once the session is gone, drops stale queued reminders
// and puts the next one up when the desktop is free.
void pump_work_reminder_queue(ShellState& shell);

// Puts the most urgent due care task up (or refreshes a held care-task card) and records it as
// reminded.
void present_task_reminder(
    ShellState& shell, const TaskCardList& list, std::uint64_t generation, platform::MonoTime evaluated_at);
// The task a new card shows: among the enabled, eligible tasks due at `now`, the one with the
// smallest `expiresAt` text, then the smallest id, then the first listed.
[[nodiscard]] std::optional<TaskCard> pick_task_for_card(const TaskCardList& list, Instant now);

// Claims the user's due reminders and puts them up; the claim is handed back on every failure.
void present_manual_delivery(ShellState& shell, platform::MonoTime evaluated_at);

// Replaces the held care-task card by its version in `list`, or gives it its closing note. Answers
// the card held afterwards.
[[nodiscard]] Result<std::optional<TaskCard>> refresh_task_card(ShellState& shell, const TaskCardList& list);
// Reloads the held manual card, or gives it its closing note. Answers whether a manual card is held.
[[nodiscard]] Result<bool> refresh_manual_card(ShellState& shell);
[[nodiscard]] ReminderResolution manual_card_resolution(
    const ManualCard& delivery, const std::vector<ManualCardReminder>& reminders);

// Today's care tasks from the store.
[[nodiscard]] Result<TaskCardList> load_today_tasks_for_card(ShellState& shell);

// Sizes the window for the pet's monitor and puts it beside the pet, bottoms aligned: left of the
// pet, or right of it where the left side leaves the work area; kept inside the work area.
[[nodiscard]] Result<void> place_reminder_window(ShellState& shell);

// Under the reminder lock: empties the cards (the generation rises even when nothing was held).
// Answers whether a card was held.
bool withdraw_reminder_cards(ReminderRecord& reminder);
// Withdraws the cards, hands a manual claim back, hides the window and tells the pages.
void close_reminder_window(ShellState& shell);
// Drops the queued work reminders and closes the window (session loss, suspend, backup import).
void clear_work_reminder_queue(ShellState& shell);
void release_delivery_claim(ShellState& shell, const std::optional<std::string>& delivery_id);
// After a change of the work-reminder switches: drops queued reminders of a kind now off and gives a
// shown one of such a kind its closing note.
void apply_work_reminder_settings(ShellState& shell, bool lunch_enabled, bool off_enabled);
// After a backup import: on the main thread, restarts the work reminders' clock and clears the queue.
void post_reminder_reset(ShellState& shell);
void emit_reminder_events(ShellState& shell);

// The reminder window's commands.

// The held care-task card, refreshed first; none while another kind is up.
[[nodiscard]] Result<std::optional<TaskCard>> get_task_reminder(ShellState& shell);
[[nodiscard]] Result<std::optional<WorkCard>> get_work_reminder(ShellState& shell);
[[nodiscard]] Result<void> task_reminder_interacting(ShellState& shell, bool active);
[[nodiscard]] Result<void> reminder_delivery_interacting(ShellState& shell, std::uint64_t generation, bool active);

// Everything the window shows, the manual and then the care-task card refreshed first.
struct ReminderDelivery {
    std::uint64_t generation = 0;
    std::optional<TaskCard> task;
    std::optional<WorkCard> work;
    std::optional<ManualCard> manual;
    std::optional<ReminderResolution> resolution;
};
[[nodiscard]] Result<ReminderDelivery> load_reminder_delivery_on_main_thread(ShellState& shell);

// Confirms that the shown manual card reached the user; false (nothing marked) for a stale
// generation or delivery, a hidden window or a desktop that is not free.
[[nodiscard]] Result<bool> ack_delivery_on_main_thread(
    ShellState& shell, std::uint64_t generation, std::string_view delivery_id);

// A dismissal from the page: the task card with this id, the work card with this id, or whatever is
// held at this generation.
struct ReminderDismissal {
    enum class Kind { Task, Work, Delivery };
    Kind kind = Kind::Delivery;
    std::string id;
    std::uint64_t generation = 0;
};
// Withdraws the cards when the dismissal matches what is held; otherwise changes nothing.
[[nodiscard]] Result<void> dismiss_reminder_card(ShellState& shell, const ReminderDismissal& dismissal);

} // namespace app::shell
