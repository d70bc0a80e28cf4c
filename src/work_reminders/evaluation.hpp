#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "domain/schedule.hpp"
#include "work_reminders/work_reminder_records.hpp"
#include "work_reminders/work_reminders.hpp"

namespace app::work_reminders {

// Today as the main store sees it at the current time: the local date in the zone of the settings in
// force, and that date's schedule under those settings. The ticker builds it under the store lock and
// releases that lock before evaluating, so the two locks are never held together.
struct WorkDayContext {
    std::string date; // "YYYY-MM-DD", the date part of the reminder ids
    domain::DaySchedule schedule;

    friend bool operator==(const WorkDayContext&, const WorkDayContext&) = default;
};

// The context of a schedule built for today's local date.
WorkDayContext work_day_context_of(domain::DaySchedule schedule);

// Whether the reminder window may take a card right now (it may not while the pet is hidden or dragged,
// or the hover panel is open).
enum class ReminderWindow { MayShow, MayNotShow };

// The longest pause between two evaluations over which reminders are still produced. After a longer
// one (sleep, a stalled ticker, a clock jump) the reminders of the pause are stale and are dropped.
inline constexpr std::int64_t kMaxEvaluationGapSeconds = 8;

// One evaluation at `now`: produces the lunch or end-of-work reminder whose scheduled time lies after
// the previous evaluation and at or before `now`, unless it was shown before. At most one per call, the
// lunch reminder first. Every call that gets past reading the switches closes the window up to `now`,
// so a reminder not produced by the evaluation that covers its time (window busy, no context, a pause
// over 8 s, another reminder produced instead) is never produced. Nothing is produced without a
// context or on a day without work time; the lunch reminder needs a break that lasts. Fails with the
// poisoned text, "作息提醒设置无效。" (the clock then stays) or "作息提醒记录不可用。".
[[nodiscard]] Result<std::optional<WorkReminderEvent>> tick_work_reminders(
    WorkReminders& reminders, const std::optional<WorkDayContext>& context, Instant now, ReminderWindow window);

} // namespace app::work_reminders
