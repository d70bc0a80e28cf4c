/*
 * Brings the stored care tasks up to a given instant: it settles statistics, expires overdue
 * occurrences of any date, creates today's day plan on the first look of the day, and adds an
 * occurrence for every planned slot that lacks one. refresh_daily_tasks only forwards to
 * refresh_daily_tasks_of, which does all its writing through the transaction's connection.
 * new_day_plan and new_occurrence build the records that pass saves, and apply_overdue_rule holds
 * the one expiry test, used on stored and freshly made occurrences alike.
 * compact_finished_action_results is a separate pass over the whole request log, keyed by the same
 * local date of the rule in force.
 */
#include "task_replanning/task_refresh.hpp"

#include "base/time/local_text.hpp"
#include "base/time/time_zone.hpp"
#include "base/uuid.hpp"
#include "domain/schedule.hpp"
#include "domain/settings.hpp"
#include "store/rule_calendar.hpp"
#include "task_replanning/slot_layout.hpp"
#include "task_statistics/action_result_compaction.hpp"
#include "task_statistics/statistics_evidence.hpp"
#include "task_statistics/task_lookups.hpp"
#include "task_statistics/task_schedule.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::task_replanning {

namespace ts = task_statistics;

namespace {

// Freezes the day's shape: the plan copies the work intervals and the schedule's templates as of
// `now`, and today's slots are later derived from this stored plan, not from the current settings.
ts::TaskDayPlan new_day_plan(const std::string& today, const store::RuleCalendar& calendar,
    const domain::DaySchedule& day, const ts::TaskSchedule& schedule, Instant now)
{
    ts::TaskDayPlan plan;
    plan.local_date = today;
    plan.timezone = calendar.settings.timezone;
    plan.rule_id = calendar.rule_id;
    plan.created_at = now;
    for (const domain::WorkInterval& interval : day.intervals)
        plan.intervals.push_back(ts::PlanInterval { interval.start, interval.end });
    plan.templates = schedule.templates;
    return plan;
}

// An occurrence whose due time lies before the moment its slot was planned starts expired and not
// reward-eligible; otherwise it starts pending. Its deadline is the due time plus
// kTaskWindowSeconds, so a task due at 10:00:00 has its deadline at 10:10:00. created_at takes the
// slot's planned time, not the moment of creation.
ts::TaskOccurrence new_occurrence(const PlanSlot& slot, const ts::TaskDayPlan& plan, const ts::TaskTemplateInfo& info)
{
    const bool on_time = !(slot.due_at < slot.planned_at);
    ts::TaskOccurrence o;
    o.id = new_uuid_v4();
    o.template_id = slot.template_id;
    o.slot_key = slot.slot_key;
    o.local_date = plan.local_date;
    o.timezone = plan.timezone;
    o.rule_id = plan.rule_id;
    o.due_at = slot.due_at;
    o.deadline = slot.due_at.plus_seconds(kTaskWindowSeconds);
    o.created_at = slot.planned_at;
    o.status = on_time ? ts::kStatusPending : ts::kStatusExpired;
    o.reward_eligible = on_time;
    o.reward_growth = info.reward_growth;
    o.reward_minor = info.reward_minor;
    o.rule_version = ts::kCurrentTaskRuleVersion;
    o.available_at = slot.due_at;
    return o;
}

} // namespace

bool apply_overdue_rule(ts::TaskOccurrence& occurrence, Instant now)
{
    // Only pending and snoozed occurrences can expire; any other status is left as it is and the
    // function reports no change.
    bool open = occurrence.status == ts::kStatusPending || occurrence.status == ts::kStatusSnoozed;
    // The deadline itself counts as overdue: `now` equal to the deadline expires the occurrence,
    // one nanosecond earlier does not.
    if (!open || now < occurrence.deadline)
        return false;
    occurrence.status = ts::kStatusExpired;
    // Only occurrences written under an older rule version lose their snooze end; current ones
    // keep snoozed_until after they expire.
    if (occurrence.rule_version < ts::kCurrentTaskRuleVersion)
        occurrence.snoozed_until.reset();
    return true;
}

// Nothing is compacted before adoption. The cut-off is the local date of `now` in the zone of the
// rule calendar in force, so an action counts as finished once that local date has moved past its
// task list's date.
Result<void> compact_finished_action_results(sql::Connection& connection, const store::State& state, Instant now)
{
    if (!state.adopted_at)
        return {};
    APP_ASSIGN_OR_RETURN(store::RuleCalendar calendar, store::effective_rule_calendar(state, now));
    std::optional<TimeZone> zone = find_time_zone(calendar.settings.timezone);
    // An unknown zone name fails with the timezone error instead of falling back to some other
    // zone.
    if (!zone)
        return fail(domain::timezone_invalid_error());
    return ts::compact_past_action_results(connection, format_local_date(zone->local_date(now)), store::LogPart::Whole);
}

Result<void> refresh_daily_tasks(sql::Transaction& transaction, store::State& state, Instant now)
{
    return refresh_daily_tasks_of(transaction, state, now);
}

Result<void> refresh_daily_tasks_of(sql::Transaction& transaction, const store::State& state, Instant now)
{
    if (!state.adopted_at)
        return {};
    // A clock behind the last recorded one writes nothing, not even the statistics settlement, so
    // no task is expired or created on a time that has gone backwards.
    if (state.last_clock && now < *state.last_clock)
        return {};
    sql::Connection& connection = transaction.connection();
    // Statistics are settled first, before this pass expires or creates any occurrence.
    APP_TRY(ts::finalize_task_statistics(connection, state, now));

    // The statement's day count is only a prefilter: an occurrence is expired once `now` has reached
    // its deadline to the nanosecond.
    APP_ASSIGN_OR_RETURN(std::vector<ts::TaskOccurrence> overdue, ts::list_overdue_task_occurrences(connection, now));
    for (ts::TaskOccurrence& occurrence : overdue)
        if (apply_overdue_rule(occurrence, now))
            APP_TRY(ts::save_task_occurrence(connection, occurrence));

    APP_ASSIGN_OR_RETURN(store::RuleCalendar calendar, store::effective_rule_calendar(state, now));
    std::optional<TimeZone> zone = find_time_zone(calendar.settings.timezone);
    if (!zone)
        return fail(domain::timezone_invalid_error());
    // Today is the local date of `now` in the rule calendar's zone, formatted as the key under
    // which plans and occurrences are stored.
    const LocalDate today_date = zone->local_date(now);
    const std::string today = format_local_date(today_date);
    // The user's own settings decide the default schedule, not the rule's copy: the default follows
    // the break start the user has now.
    APP_ASSIGN_OR_RETURN(ts::TaskSchedule schedule, ts::schedule_in_force(connection, state.settings));

    APP_ASSIGN_OR_RETURN(std::optional<ts::TaskDayPlan> stored_plan, ts::load_task_day_plan(connection, today));
    // With no stored plan and the schedule switched off, the day stays without a plan. A plan
    // already made today is still followed even if the schedule has since been turned off.
    if (!stored_plan && !schedule.enabled)
        return {};
    APP_ASSIGN_OR_RETURN(
        std::vector<ts::TaskOccurrence> existing, ts::list_task_occurrences_of_date(connection, today));

    ts::TaskDayPlan plan;
    // A stored plan is used as it is, so later changes to the work day or the templates do not
    // reshape today's slots in this pass.
    if (stored_plan) {
        plan = std::move(*stored_plan);
    } else {
        // The work intervals come from the rule calendar's settings, while the templates come from
        // the schedule in force read above.
        APP_ASSIGN_OR_RETURN(domain::DaySchedule day, domain::work_day_for_date(calendar.settings, today_date));
        plan = new_day_plan(today, calendar, day, schedule, now);
        APP_TRY(ts::save_task_day_plan(connection, plan));
        // The day's first look: every earlier day is over, so nobody repeats its task actions to get
        // their replies back, and their results are kept compact from now on.
        APP_TRY(ts::compact_past_action_results(connection, today));
    }

    // Each slot is matched against today's stored occurrences by template id and slot key, so
    // running the refresh again creates no duplicates.
    APP_ASSIGN_OR_RETURN(std::vector<PlanSlot> slots, plan_day_slots(plan));
    for (const PlanSlot& slot : slots) {
        // The template lookup runs before the match, so a slot whose template lookup fails ends
        // the whole refresh even when its occurrence already exists.
        APP_ASSIGN_OR_RETURN(ts::TaskTemplateInfo info, ts::task_template_info(slot.template_id));
        if (const ts::TaskOccurrence* found = ts::find_occurrence_by_slot(existing, slot.template_id, slot.slot_key)) {
            // The found occurrence is copied because `existing` is only read here; only an expiry
            // is saved, and no other field is touched.
            ts::TaskOccurrence copy = *found;
            if (apply_overdue_rule(copy, now))
                APP_TRY(ts::save_task_occurrence(connection, copy));
            continue;
        }
        ts::TaskOccurrence occurrence = new_occurrence(slot, plan, info);
        // A new slot whose deadline has already passed is saved already expired, and its
        // statistics evidence is written before the occurrence itself.
        apply_overdue_rule(occurrence, now);
        APP_TRY(ts::init_statistics_evidence(connection, state, occurrence, now));
        APP_TRY(ts::save_task_occurrence(connection, occurrence));
    }
    return {};
}

} // namespace app::task_replanning
