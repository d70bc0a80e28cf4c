/*
 * Decides, once per tick, whether today's lunch or end-of-work reminder has come due since the
 * previous tick. tick_work_reminders reads the switches, then under the state lock swaps
 * evaluated_until for `now` and walks the candidates from candidates_of in order. It returns the
 * first candidate whose time lies in the window and that was_presented does not find in the
 * presented table. work_day_context_of supplies the date text that, joined with the kind, makes
 * each reminder's id.
 */
#include "work_reminders/evaluation.hpp"

#include <string_view>
#include <utility>
#include <vector>

#include "base/time/local_text.hpp"
#include "work_reminders/work_reminder_texts.hpp"

namespace app::work_reminders {

namespace {

// EXISTS yields exactly one row holding 1 or 0, so a step that gives no row is treated as a
// failure below.
constexpr char kPresentedSql[] = "SELECT EXISTS(SELECT 1 FROM presented WHERE id=?1)";

struct Candidate {
    std::string_view kind;
    Instant at;
    std::string_view title;
    std::string_view message;
};

// The reminders switched on for the day, in the order they are offered.
std::vector<Candidate> candidates_of(const domain::DaySchedule& day, const WorkReminderSettings& settings)
{
    // Lunch is pushed before off, so when both fall in one window the lunch reminder is the one
    // returned.
    std::vector<Candidate> out;
    // A break that starts where it ends is a day without lunch break: nothing to remind of.
    if (settings.lunch_enabled && day.break_start && day.break_end && *day.break_start < *day.break_end)
        out.push_back({ "lunch", *day.break_start, kLunchTitle, kLunchMessage });
    if (settings.off_enabled && day.work_end)
        out.push_back({ "off", *day.work_end, kOffTitle, kOffMessage });
    return out;
}

Result<bool> was_presented(sql::Connection& connection, const std::string& id)
{
    auto statement = connection.prepare_cached(kPresentedSql);
    if (!statement)
        return fail(std::string(kPresentedUnavailableText));
    (*statement)->bind(1, std::string_view(id));
    auto has_row = (*statement)->step();
    if (!has_row || !*has_row)
        return fail(std::string(kPresentedUnavailableText));
    return (*statement)->column_int64(0) != 0;
}

} // namespace

WorkDayContext work_day_context_of(domain::DaySchedule schedule)
{
    std::string date = format_local_date(schedule.date);
    return WorkDayContext { std::move(date), std::move(schedule) };
}

Result<std::optional<WorkReminderEvent>> tick_work_reminders(
    WorkReminders& reminders, const std::optional<WorkDayContext>& context, Instant now, ReminderWindow window)
{
    // Reading the switches takes and releases the same lock, so it comes before the guard; a
    // failure here returns with the clock untouched.
    APP_ASSIGN_OR_RETURN(WorkReminderSettings settings, load_work_reminder_settings(reminders));
    APP_ASSIGN_OR_RETURN(auto guard, reminders.state().lock());
    const Instant previous = std::exchange(guard->evaluated_until, now);

    // Example: previous 10:00:00 and now 10:00:05 is open; now 10:00:09 (a 9 s gap) or a clock
    // gone back to 09:59:59 is closed.
    const bool window_open = previous < now && now <= previous.plus_seconds(kMaxEvaluationGapSeconds);
    if (window != ReminderWindow::MayShow || !window_open || !context || !context->schedule.has_work_time())
        return std::optional<WorkReminderEvent> {};

    for (const Candidate& candidate : candidates_of(context->schedule, settings)) {
        // The window is half-open, (previous, now]: a time equal to previous was already covered
        // by the last call.
        if (!(previous < candidate.at && candidate.at <= now))
            continue;
        // For the lunch of 2026-03-09 this is "work:2026-03-09:lunch", the key looked up in the
        // presented table.
        std::string id = "work:" + context->date + ":" + std::string(candidate.kind);
        APP_ASSIGN_OR_RETURN(bool presented, was_presented(guard->connection, id));
        if (presented)
            continue;
        return std::optional<WorkReminderEvent>(WorkReminderEvent { std::move(id), candidate.at,
            std::string(candidate.kind), std::string(candidate.title), std::string(candidate.message) });
    }
    return std::optional<WorkReminderEvent> {};
}

} // namespace app::work_reminders
