/*
 * Builds today's task view from the effective rule calendar, the schedule in force and today's
 * stored occurrences. The calendar's zone fixes today's date and work intervals. Each occurrence
 * is matched to its template and texts, and its action flags are derived from adoption, the
 * working day, the work intervals, the clock and its own window. The tasks are then ordered by due
 * instant and template, one notice is chosen, and the day's growth, reward sum and statistics are
 * attached.
 */
#include "task_statistics/daily_task_view.hpp"

#include <algorithm>

#include "base/time/local_text.hpp"
#include "base/time/rfc3339.hpp"
#include "base/time/time_zone.hpp"
#include "domain/schedule.hpp"
#include "domain/settings.hpp"
#include "store/rule_calendar.hpp"
#include "store/wallet_ledger.hpp"
#include "task_statistics/daily_statistics.hpp"
#include "task_statistics/statistics_evidence.hpp"
#include "task_statistics/task_lookups.hpp"
#include "task_statistics/task_schedule.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::task_statistics {

namespace {

// Open means not completed, skipped or expired; any other status counts as open.
bool is_open(const TaskOccurrence& occurrence)
{
    return occurrence.status != kStatusCompleted && occurrence.status != kStatusSkipped
        && occurrence.status != kStatusExpired;
}

// Intervals are half open, so an instant equal to an interval's end lies outside it.
bool inside_any(const std::vector<domain::WorkInterval>& intervals, Instant t)
{
    return std::any_of(intervals.begin(), intervals.end(),
        [t](const domain::WorkInterval& interval) { return interval.start <= t && t < interval.end; });
}

// Whether the reminder card may show the task now, beyond its being open and in its window. Under the
// current rules a task is reminded once per availability: a snooze opens a new one. The older rules
// reminded again only once a snooze had run out.
bool reminder_condition(const TaskOccurrence& occurrence, Instant opening, Instant now)
{
    // Current rules: the task is due a reminder if it was never reminded, or if it was last
    // reminded before its present opening instant.
    if (occurrence.rule_version >= kCurrentTaskRuleVersion)
        return !occurrence.reminded_at || *occurrence.reminded_at < opening;
    // Older rules: the task is due a reminder if it was never reminded, or if it has a snooze that
    // has run out by now.
    return !occurrence.reminded_at || (occurrence.snoozed_until && !(now < *occurrence.snoozed_until));
}

} // namespace

Result<DailyTasks> evaluate_daily_tasks(sql::Connection& connection, const store::State& state, Instant now)
{
    APP_ASSIGN_OR_RETURN(store::RuleCalendar calendar, store::effective_rule_calendar(state, now));
    // An unknown zone name fails the whole view, because today's date cannot be fixed without a
    // zone.
    std::optional<TimeZone> zone = find_time_zone(calendar.settings.timezone);
    if (!zone)
        return fail(domain::timezone_invalid_error());
    const LocalDate today_date = zone->local_date(now);
    const std::string today = format_local_date(today_date);
    APP_ASSIGN_OR_RETURN(domain::DaySchedule day, domain::work_day_for_date(calendar.settings, today_date));
    const bool adopted = state.adopted_at.has_value();
    // Before adoption no day counts as a working day, so no task can be acted on.
    const bool working_day = adopted && day.has_work_time();
    // A clock that has gone back behind the last recorded one blocks every action and reminder
    // below.
    const bool clock_behind = state.last_clock && now < *state.last_clock;
    APP_ASSIGN_OR_RETURN(TaskSchedule schedule, schedule_in_force(connection, state.settings));

    DailyTasks view;
    view.date = today;
    view.now = format_rfc3339_offset(now);
    view.working_day = working_day;
    // Reminders need the schedule on, a clock that is not behind, a working day, and now inside
    // one of today's work intervals.
    view.reminders_allowed = schedule.enabled && !clock_behind && working_day && inside_any(day.intervals, now);

    APP_ASSIGN_OR_RETURN(std::vector<TaskOccurrence> occurrences, list_task_occurrences_of_date(connection, today));
    bool outside_work = false;
    std::int64_t reward_sum = 0;
    view.tasks.reserve(occurrences.size());
    for (const TaskOccurrence& o : occurrences) {
        const TaskTemplate* task_template = find_template_entry(schedule.templates, o.template_id);
        // Every occurrence must have its template in the schedule in force; a single missing
        // template fails the whole view.
        if (!task_template)
            return fail(kTemplateMissing);
        APP_ASSIGN_OR_RETURN(TaskTemplateInfo info, task_template_info(o.template_id));
        const bool in_interval = due_within_intervals(day.intervals, o);
        bool enabled = false;
        if (schedule.enabled) {
            // Only an enabled template on a working day with its due time outside the work
            // intervals raises the outside-work notice. When the schedule is off, every task stays
            // disabled.
            if (!in_interval && task_template->enabled && working_day)
                outside_work = true;
            enabled = adopted && task_template->enabled;
        }
        const Instant opening = o.opening_instant();
        const bool active = in_interval && enabled && is_open(o) && working_day && !clock_behind;
        // The window is half open, so at the deadline instant the task can no longer be completed.
        const bool in_window = opening <= now && now < o.deadline;

        DailyTask task;
        task.id = o.id;
        task.template_id = o.template_id;
        task.slot_key = o.slot_key;
        task.title = std::string(info.title);
        task.description = std::string(info.description);
        task.snooze_count = o.snooze_count;
        task.rule_version = o.rule_version;
        task.status = o.status;
        task.enabled = enabled;
        task.can_complete = active && in_window;
        // A snooze is offered only under the current rules and only to an occurrence that has not
        // been snoozed yet.
        task.can_snooze = task.can_complete && o.rule_version == kCurrentTaskRuleVersion && o.snooze_count == 0;
        task.reward_available = task.can_complete && o.reward_eligible;
        // A reminder also needs a reward-eligible occurrence and a snooze that has run out by now.
        task.reminder_eligible = active && view.reminders_allowed && o.reward_eligible && in_window
            && (!o.snoozed_until || !(now < *o.snoozed_until)) && reminder_condition(o, opening, now);
        task.reward_growth = o.reward_growth;
        task.reward_minor = minor_text(o.reward_minor);
        task.awarded_growth = o.awarded_growth;
        task.awarded_minor = minor_text(o.awarded_minor);
        // The day's sum stays inside the wallet's range like every total of amounts.
        APP_ASSIGN_OR_RETURN(reward_sum, store::add_amount(reward_sum, o.awarded_minor));
        if (o.status == kStatusCompleted)
            ++view.completed_count;

        std::optional<TimeZone> task_zone = find_time_zone(o.timezone);
        if (!task_zone)
            return fail(kTaskZoneInvalid);
        // The shown time uses the occurrence's own stored zone, which can differ from the calendar
        // zone that fixed today.
        task.time = format_time_hm(task_zone->to_local(o.due_at).time);
        task.due_at = format_rfc3339_offset(o.due_at);
        task.reward_deadline = format_rfc3339_offset(o.deadline);
        // The expiry and the reward deadline are the same instant.
        task.expires_at = task.reward_deadline;
        task.available_at = format_rfc3339_offset(opening);
        if (o.snoozed_until)
            task.snoozed_until = format_rfc3339_offset(*o.snoozed_until);
        view.tasks.push_back(std::move(task));
    }
    // The comparison uses the formatted texts. The sort is stable, so tasks with equal due text
    // and template keep their stored order.
    std::stable_sort(view.tasks.begin(), view.tasks.end(), [](const DailyTask& a, const DailyTask& b) {
        if (a.due_at != b.due_at)
            return a.due_at < b.due_at;
        return a.template_id < b.template_id;
    });

    // Only one notice is shown: a clock behind outranks a rest day, which outranks outside work.
    if (clock_behind)
        view.notice = kNoticeClockBehind;
    else if (!working_day)
        view.notice = kNoticeRestDay;
    else if (schedule.enabled && outside_work)
        view.notice = kNoticeOutsideWork;

    // A date with no recorded growth shows 0.
    auto growth = state.task_growth.find(today);
    view.today_growth = growth == state.task_growth.end() ? 0 : growth->second;
    view.today_reward_minor = minor_text(reward_sum);
    view.schedule = std::move(schedule);
    // The calendar zone is used only when today has no stored plan.
    APP_ASSIGN_OR_RETURN(view.statistics, daily_task_statistics(connection, today, calendar.settings.timezone));
    return view;
}

} // namespace app::task_statistics
