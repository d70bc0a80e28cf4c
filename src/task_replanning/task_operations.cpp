/*
 * Runs the care-task actions, reminder marks, listings and schedule saves, each inside one store
 * transaction. Every entry point first truncates `now` to whole seconds. Actions and saves go
 * through run_operation under a request id, with the payload built from their inputs; listings and
 * reminder marks run without a request. Each one settles salary, brings the day's tasks up to
 * date, and evaluates today's view before changing anything. A schedule save also replans today's
 * plan through added in-day revisions, deletes untouched occurrences that lost their slot, and
 * marks as reminded the already-due occurrences of templates it turns back on.
 */
#include "task_replanning/task_operations.hpp"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "achievement_store/health_refresh.hpp"
#include "base/time/local_text.hpp"
#include "base/time/time_zone.hpp"
#include "domain/amount.hpp"
#include "domain/settings.hpp"
#include "store/operation_frame.hpp"
#include "store/rule_calendar.hpp"
#include "store/settlement.hpp"
#include "store/snapshot_builder.hpp"
#include "store/wallet_ledger.hpp"
#include "task_replanning/slot_layout.hpp"
#include "task_replanning/task_refresh.hpp"
#include "task_replanning/task_table_health_inputs.hpp"
#include "task_statistics/daily_task_view.hpp"
#include "task_statistics/statistics_evidence.hpp"
#include "task_statistics/task_lookups.hpp"
#include "task_statistics/task_records_json.hpp"
#include "task_statistics/task_schedule.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::task_replanning {

namespace ts = task_statistics;

namespace {

using ActionFamily
    = store::StoredRecordFamily<TaskActionResult, ts::read_task_action_result, ts::write_task_action_result_json>;
using ScheduleFamily = store::StoredRecordFamily<DailyTasks, ts::read_daily_tasks, ts::write_daily_tasks_json>;

// True only when a previous clock is recorded and `now` is before it. An action then fails, and
// replanning leaves today's plan alone.
bool clock_behind(const store::State& state, Instant now)
{
    return state.last_clock && now < *state.last_clock;
}

// The salary settlement at `now` with its ledger rows. The caller's transaction drops the state on
// any failure, so the settlement works on it in place.
Result<void> settle(sql::Transaction& transaction, store::State& state, Instant now)
{
    APP_ASSIGN_OR_RETURN(std::vector<store::Entry> entries, store::settle_state_in_place(state, now));
    return store::append_wallet_entries(transaction, entries);
}

Result<void> refresh_health_days(sql::Connection& connection, store::State& state, Instant now)
{
    TaskTableHealthInputs inputs(connection);
    return achievement_store::refresh_health_days(state, now, inputs, store::HealthWalk::recent);
}

Result<std::string> today_text(const store::State& state, Instant now)
{
    // The local date, as text, in the zone of the rule calendar in force at `now`. This text keys
    // today's plan and occurrences; an unknown zone fails.
    APP_ASSIGN_OR_RETURN(store::RuleCalendar calendar, store::effective_rule_calendar(state, now));
    std::optional<TimeZone> zone = find_time_zone(calendar.settings.timezone);
    if (!zone)
        return fail(domain::timezone_invalid_error());
    return format_local_date(zone->local_date(now));
}

// What one completion actually grants; both stay zero when the task offers no reward.
struct Grant {
    std::uint64_t growth = 0;
    std::int64_t minor = 0;
};

// The completion of step "task_complete": the rule and zone in force, the rewards within the two
// daily caps, the day's completion number, and the totals and ledger row of the coins granted.
Result<Grant> complete(sql::Transaction& transaction, store::State& state, const DailyTasks& view,
    const ts::DailyTask& task, ts::TaskOccurrence& occurrence, std::string_view request_id, Instant now)
{
    if (!task.can_complete)
        return fail(kNotYetCompletable);
    APP_ASSIGN_OR_RETURN(store::RuleCalendar calendar, store::effective_rule_calendar(state, now));
    occurrence.rule_id = calendar.rule_id;
    occurrence.timezone = calendar.settings.timezone;

    Grant grant;
    if (task.reward_available) {
        // Room left under the growth cap, never negative. Example: with a cap of 80, 70 already
        // earned today and an occurrence reward of 15, the room is 10 and 10 is granted.
        const std::uint64_t growth_room
            = view.today_growth >= kDailyGrowthCap ? 0 : kDailyGrowthCap - view.today_growth;
        grant.growth = std::min(occurrence.reward_growth, growth_room);
        // Today's paid coins come as amount text; text that does not parse fails the completion.
        APP_ASSIGN_OR_RETURN(std::uint64_t paid_today, domain::parse_minor_amount(view.today_reward_minor));
        // The comparison is made unsigned before subtracting, so the room is zero rather than
        // negative once the cap is reached. The max with 0 keeps a negative occurrence reward from
        // producing a negative grant.
        const std::int64_t coin_room = paid_today >= static_cast<std::uint64_t>(kDailyCoinCapMinor)
            ? 0
            : kDailyCoinCapMinor - static_cast<std::int64_t>(paid_today);
        grant.minor = std::max<std::int64_t>(0, std::min(occurrence.reward_minor, coin_room));
    }
    occurrence.status = ts::kStatusCompleted;
    occurrence.completed_at = now;

    APP_ASSIGN_OR_RETURN(
        std::vector<ts::TaskOccurrence> day, ts::list_task_occurrences_of_date(transaction.connection(), view.date));
    // The completion number is one more than the highest on that date; the loop also sees this
    // occurrence as stored. When no occurrence of the day has one yet, the first completion gets
    // 1.
    std::uint64_t last_seq = 0;
    for (const ts::TaskOccurrence& other : day)
        last_seq = std::max(last_seq, other.completed_seq);
    occurrence.completed_seq = last_seq + 1;
    occurrence.request_id = std::string(request_id);
    occurrence.awarded_growth = grant.growth;
    occurrence.awarded_minor = grant.minor;

    // Growth is booked under the occurrence's own local date, not under today's text.
    if (grant.growth != 0)
        state.task_growth[occurrence.local_date] += grant.growth;
    // Only a positive coin grant touches the three totals and writes a ledger row; its source key
    // "task:" plus the occurrence id ties the row to the occurrence.
    if (grant.minor > 0) {
        APP_ASSIGN_OR_RETURN(state.balance, store::add_amount(state.balance, grant.minor));
        APP_ASSIGN_OR_RETURN(state.earned, store::add_amount(state.earned, grant.minor));
        APP_ASSIGN_OR_RETURN(state.task_earned, store::add_amount(state.task_earned, grant.minor));
        store::Entry entry;
        entry.source_key = "task:" + occurrence.id;
        entry.kind = store::kTaskRewardKind;
        entry.amount = grant.minor;
        entry.description = "日常陪伴 · " + task.title;
        entry.created_at = now;
        entry.request_id = std::string(request_id);
        entry.day_key = occurrence.local_date;
        APP_TRY(store::append_wallet_entries(transaction, { entry }));
    }
    return grant;
}

Result<TaskActionResult> act(sql::Transaction& transaction, store::State& state, std::string_view kind,
    std::string_view occurrence_id, std::string_view request_id, Instant now)
{
    sql::Connection& connection = transaction.connection();
    // The order matters: settle, bring the tasks up to date, then evaluate. The task must appear
    // in that fresh view and have a stored occurrence before any state is read.
    if (clock_behind(state, now))
        return fail(kClockBehindAction);
    APP_TRY(settle(transaction, state, now));
    APP_TRY(refresh_daily_tasks(transaction, state, now));
    APP_ASSIGN_OR_RETURN(DailyTasks view, ts::evaluate_daily_tasks(connection, state, now));
    const ts::DailyTask* task = ts::find_task_by_id(view.tasks, occurrence_id);
    if (!task)
        return fail(kTaskNotToday);
    APP_ASSIGN_OR_RETURN(std::optional<ts::TaskOccurrence> stored, ts::load_task_occurrence(connection, occurrence_id));
    if (!stored)
        return fail(kOccurrenceMissing);
    ts::TaskOccurrence& occurrence = *stored;

    Grant grant;
    std::string notice;
    // An expired occurrence fails even when the action repeats, while completed or skipped ones
    // answer with a notice.
    if (occurrence.status == ts::kStatusExpired)
        return fail(kTaskExpired);
    if (occurrence.status == ts::kStatusCompleted || occurrence.status == ts::kStatusSkipped) {
        // Final states answer again without changing anything, so a page that repeats an action under
        // a new request id never earns twice.
        notice = kNoticeAlreadyDone;
    } else {
        // Skipping, snoozing and completing all need an enabled task on a working day.
        if (!task->enabled || !view.working_day)
            return fail(kTaskNotScheduled);
        if (kind == store::tag::kTaskSkip) {
            occurrence.status = ts::kStatusSkipped;
            notice = kNoticeSkipped;
        } else if (kind == store::tag::kTaskSnooze) {
            if (!task->can_snooze)
                return fail(kCannotSnooze);
            occurrence.status = ts::kStatusSnoozed;
            // A snooze makes the task available again after the snooze delay and sets a separate
            // answer deadline. It records when and under which request it happened, which the
            // backup check needs to prove it.
            occurrence.snoozed_until = now.plus_seconds(kSnoozeDelaySeconds);
            occurrence.available_at = occurrence.snoozed_until;
            occurrence.deadline = now.plus_seconds(kSnoozeAnswerSeconds);
            occurrence.snoozed_at = now;
            occurrence.snooze_count = 1;
            occurrence.snooze_request_id = std::string(request_id);
            notice = kNoticeSnoozed;
        } else if (kind == store::tag::kTaskComplete) {
            APP_ASSIGN_OR_RETURN(grant, complete(transaction, state, view, *task, occurrence, request_id, now));
            notice = grant.growth != 0 || grant.minor > 0 ? kNoticeRewarded : kNoticeNoReward;
        } else {
            return fail(kUnknownTaskAction);
        }
        // For occurrences of an older rule version, any action other than a snooze clears the
        // snooze time.
        if (kind != store::tag::kTaskSnooze && occurrence.rule_version < ts::kCurrentTaskRuleVersion)
            occurrence.snoozed_until.reset();
        // The evidence is updated before the occurrence is saved, so both are stored together.
        ts::apply_action_to_evidence(occurrence, kind, now);
        APP_TRY(ts::save_task_occurrence(connection, occurrence));
    }

    // A completion counts for today's health day in this very reply.
    APP_TRY(refresh_health_days(connection, state, now));
    // The reply is built after the health refresh, so its snapshot and task list already reflect
    // this action.
    TaskActionResult result;
    APP_ASSIGN_OR_RETURN(const store::StoreSteps* steps, store::store_steps(connection));
    APP_ASSIGN_OR_RETURN(result.snapshot, store::build_snapshot(state, now, steps->snapshot));
    APP_ASSIGN_OR_RETURN(result.tasks, ts::evaluate_daily_tasks(connection, state, now));
    result.awarded_growth = grant.growth;
    result.awarded_minor = ts::minor_text(grant.minor);
    result.notice = std::move(notice);
    return result;
}

// The template today's plan lays out for `id`: that of its newest revision, else its own.
const ts::TaskTemplate* plan_template(const ts::TaskDayPlan& plan, std::string_view id)
{
    // Walking the revisions from the back makes the newest one win. The result is null when
    // neither the revisions nor the plan's own templates have the id.
    for (auto it = plan.revisions.rbegin(); it != plan.revisions.rend(); ++it)
        if (it->template_.id == id)
            return &it->template_;
    return ts::find_template_entry(plan.templates, id);
}

bool switched_off(const TaskSchedule& schedule, std::string_view template_id)
{
    const ts::TaskTemplate* entry = ts::find_template_entry(schedule.templates, template_id);
    // Off when the whole schedule is off, when the template is absent, or when the template itself
    // is disabled.
    return !schedule.enabled || !entry || !entry->enabled;
}

// The steps both saves share once the new schedule is known.
Result<DailyTasks> store_schedule(sql::Transaction& transaction, store::State& state, const TaskSchedule& old_schedule,
    const TaskSchedule& new_schedule, std::string_view request_id, Instant now)
{
    sql::Connection& connection = transaction.connection();
    // New times are checked against the work hours before anything is written.
    APP_TRY(ts::check_task_times_in_work_hours(new_schedule, state.settings));
    // Today's plan, when it does not exist yet, is laid out from the schedule the day began with.
    APP_TRY(refresh_daily_tasks(transaction, state, now));
    // The new rows are saved before replanning and before the second refresh, so both of those see
    // the new schedule, while replanning still compares against the old one passed in.
    APP_TRY(ts::save_task_schedule_rows(transaction, new_schedule));
    APP_TRY(replan_today(connection, state, old_schedule, new_schedule, request_id, now));
    APP_TRY(refresh_daily_tasks(transaction, state, now));
    APP_TRY(quiet_reenabled_templates(connection, state, old_schedule, new_schedule, now));
    return ts::evaluate_daily_tasks(connection, state, now);
}

// The reply to a repeated action whose day is over. Its stored result kept only the awards and the
// notice, so the reply carries them beside the present snapshot and today's tasks: the action is not
// run again, and only what any read may save (the catch-up up to now) is written.
Result<TaskActionResult> answer_past_action(sql::Connection& connection, const TaskActionResult& stored, Instant now)
{
    return store::run_without_request<TaskActionResult>(
        connection, [&](sql::Transaction& transaction, store::State& state) -> Result<TaskActionResult> {
            // Catching up is the only write here; the reply's awards and notice come from the
            // stored result, not from a new run.
            APP_TRY(store::catch_up(transaction, state, now));
            TaskActionResult reply;
            APP_ASSIGN_OR_RETURN(const store::StoreSteps* steps, store::store_steps(transaction.connection()));
            APP_ASSIGN_OR_RETURN(reply.snapshot, store::build_snapshot(state, now, steps->snapshot));
            APP_ASSIGN_OR_RETURN(reply.tasks, ts::evaluate_daily_tasks(transaction.connection(), state, now));
            reply.awarded_growth = stored.awarded_growth;
            reply.awarded_minor = stored.awarded_minor;
            reply.notice = stored.notice;
            return reply;
        });
}

} // namespace

Result<DailyTasks> list_daily_tasks(sql::Connection& connection, Instant now)
{
    // Listing writes what the catch-up needs (settlement, today's tasks and health days), without
    // a request id.
    const Instant t = now.whole_seconds();
    return store::run_without_request<DailyTasks>(
        connection, [t](sql::Transaction& transaction, store::State& state) -> Result<DailyTasks> {
            APP_TRY(settle(transaction, state, t));
            APP_TRY(refresh_daily_tasks(transaction, state, t));
            APP_TRY(refresh_health_days(transaction.connection(), state, t));
            return ts::evaluate_daily_tasks(transaction.connection(), state, t);
        });
}

// Returns false, changing no occurrence, when the id is not a reminder task in today's fresh view
// or has no stored occurrence. Otherwise it records the reminder at `t` and puts the occurrence
// back to pending, which also ends a snooze; for older rule versions the snooze time is cleared as
// well.
Result<bool> mark_task_reminded(sql::Connection& connection, std::string_view id, Instant now)
{
    const Instant t = now.whole_seconds();
    return store::run_without_request<bool>(
        connection, [t, id](sql::Transaction& transaction, store::State& state) -> Result<bool> {
            sql::Connection& db = transaction.connection();
            APP_TRY(settle(transaction, state, t));
            APP_TRY(refresh_daily_tasks(transaction, state, t));
            APP_ASSIGN_OR_RETURN(DailyTasks view, ts::evaluate_daily_tasks(db, state, t));
            if (!ts::find_reminder_task(view.tasks, id))
                return false;
            APP_ASSIGN_OR_RETURN(std::optional<ts::TaskOccurrence> occurrence, ts::load_task_occurrence(db, id));
            if (!occurrence)
                return false;
            occurrence->reminded_at = t;
            if (occurrence->rule_version < ts::kCurrentTaskRuleVersion)
                occurrence->snoozed_until.reset();
            occurrence->status = ts::kStatusPending;
            APP_TRY(ts::save_task_occurrence(db, *occurrence));
            return true;
        });
}

Result<TaskActionResult> apply_task_action(sql::Connection& connection, std::string_view kind,
    std::string_view occurrence_id, std::string_view request_id, Instant now)
{
    const Instant t = now.whole_seconds();
    store::Operation<TaskActionResult> operation;
    operation.request_id = request_id;
    // The payload holds the action kind and occurrence id. A stored result that kept only awards
    // and notice is answered through answer_past_action instead of being returned as is.
    operation.payload = store::make_payload(kind, { std::string(occurrence_id) });
    operation.work = [&](sql::Transaction& transaction, store::State& state) {
        return act(transaction, state, kind, occurrence_id, request_id, t);
    };
    APP_ASSIGN_OR_RETURN(TaskActionResult result, store::run_operation<ActionFamily>(connection, operation));
    if (result.compact)
        return answer_past_action(connection, result, t);
    return result;
}

Result<DailyTasks> save_task_schedule(
    sql::Connection& connection, const TaskSchedule& schedule, std::string_view request_id, Instant now)
{
    const Instant t = now.whole_seconds();
    store::Operation<DailyTasks> operation;
    operation.request_id = request_id;
    operation.payload = store::make_payload(store::tag::kTaskSchedule, { ts::task_schedule_to_json_value(schedule) });
    operation.work = [&](sql::Transaction& transaction, store::State& state) -> Result<DailyTasks> {
        // Settlement runs before the old schedule is read, so the schedule in force is taken from
        // the settled settings. Its ledger rows are appended only after that read succeeds.
        APP_ASSIGN_OR_RETURN(std::vector<store::Entry> entries, store::settle_state_in_place(state, t));
        APP_ASSIGN_OR_RETURN(
            TaskSchedule old_schedule, ts::schedule_in_force(transaction.connection(), state.settings));
        APP_TRY(store::append_wallet_entries(transaction, entries));
        return store_schedule(transaction, state, old_schedule, schedule, request_id, t);
    };
    return store::run_operation<ScheduleFamily>(connection, operation);
}

Result<DailyTasks> save_task_schedule_patch(sql::Connection& connection, const TaskSchedulePatch& patch,
    const TaskSchedule& expected, std::string_view request_id, Instant now)
{
    const Instant t = now.whole_seconds();
    store::Operation<DailyTasks> operation;
    operation.request_id = request_id;
    operation.payload = store::make_payload(store::tag::kTaskSchedulePatch,
        { ts::task_schedule_patch_to_json_value(patch), ts::task_schedule_to_json_value(expected) });
    operation.work = [&](sql::Transaction& transaction, store::State& state) -> Result<DailyTasks> {
        APP_ASSIGN_OR_RETURN(std::vector<store::Entry> entries, store::settle_state_in_place(state, t));
        APP_ASSIGN_OR_RETURN(
            TaskSchedule old_schedule, ts::schedule_in_force(transaction.connection(), state.settings));
        // The patch applies only if the caller's expected schedule still equals the one in force;
        // otherwise the save fails before any ledger row is written.
        APP_ASSIGN_OR_RETURN(TaskSchedule new_schedule, check_expected_schedule(expected, patch, old_schedule));
        APP_TRY(store::append_wallet_entries(transaction, entries));
        return store_schedule(transaction, state, old_schedule, new_schedule, request_id, t);
    };
    return store::run_operation<ScheduleFamily>(connection, operation);
}

Result<TaskSchedule> check_expected_schedule(
    const TaskSchedule& expected, const TaskSchedulePatch& patch, const TaskSchedule& current)
{
    // Enabled flag, template count and the templates themselves must all agree with the schedule
    // in force.
    if (expected.enabled != current.enabled || expected.templates.size() != current.templates.size()
        || !ts::task_templates_equal(expected.templates, current.templates))
        return fail(kScheduleChangedElsewhere);
    return ts::apply_task_schedule_patch(patch, current);
}

Result<void> replan_today(sql::Connection& connection, const store::State& state, const TaskSchedule& old_schedule,
    const TaskSchedule& new_schedule, std::string_view request_id, Instant now)
{
    // Nothing is replanned when the clock is behind or when today has no stored plan yet; the
    // later refresh lays that plan out from the saved schedule.
    if (clock_behind(state, now))
        return {};
    APP_ASSIGN_OR_RETURN(std::string today, today_text(state, now));
    APP_ASSIGN_OR_RETURN(std::optional<ts::TaskDayPlan> stored_plan, ts::load_task_day_plan(connection, today));
    if (!stored_plan)
        return {};
    ts::TaskDayPlan& plan = *stored_plan;
    APP_ASSIGN_OR_RETURN(
        std::vector<ts::TaskOccurrence> occurrences, ts::list_task_occurrences_of_date(connection, today));
    // A new schedule with templates fails when the old one had none, as does any new template
    // missing from the old schedule.
    if (!new_schedule.templates.empty() && old_schedule.templates.empty())
        return fail(kConfigTemplateMissing);

    bool revised = false;
    for (const ts::TaskTemplate& next : new_schedule.templates) {
        const ts::TaskTemplate* old_template = ts::find_template_entry(old_schedule.templates, next.id);
        if (!old_template)
            return fail(kConfigTemplateMissing);
        // A template is revised only when its layout differs both from the old schedule and from
        // what today's plan already lays out for it, so a save repeating the current layout adds
        // no revision.
        if (!template_layout_differs(*old_template, next))
            continue;
        const ts::TaskTemplate* planned = plan_template(plan, next.id);
        if (!planned)
            return fail(kPlanTemplateMissing);
        if (!template_layout_differs(*planned, next))
            continue;
        ts::TaskPlanRevision revision;
        revision.request_id = std::string(request_id);
        revision.effective_at = now;
        revision.template_ = next;
        // Retained slots come from collect_retained_occurrences. protected_until is the latest
        // deadline still ahead among the open (pending or snoozed) ones. Example: open deadlines
        // 10:30 and 11:00 at now 10:00 give 11:00, so apply_plan_revision adds no new slot of this
        // template due before 11:00.
        for (const ts::TaskOccurrence* kept : ts::collect_retained_occurrences(occurrences, next.id, now)) {
            revision.retained_slots.push_back(kept->slot_key);
            const bool open = kept->status == ts::kStatusPending || kept->status == ts::kStatusSnoozed;
            if (open && now < kept->deadline
                && (!revision.protected_until || *revision.protected_until < kept->deadline))
                revision.protected_until = kept->deadline;
        }
        // The pointer into the plan's revisions is not used past this point, so growing them is safe.
        plan.revisions.push_back(std::move(revision));
        revised = true;
    }
    if (!revised)
        return {};

    // Slots are recomputed with the new revisions in place. An occurrence left without a slot is
    // deleted only if it is untouched: still in the future, pending, never snoozed and never
    // reminded. Any other such occurrence fails the whole save.
    APP_ASSIGN_OR_RETURN(std::vector<PlanSlot> slots, plan_day_slots(plan));
    for (const ts::TaskOccurrence& o : occurrences) {
        if (slot_matches_occurrence(slots, o))
            continue;
        const bool untouched
            = now < o.due_at && o.status == ts::kStatusPending && o.snooze_count == 0 && !o.reminded_at;
        if (!untouched)
            return fail(kTouchedTaskMoved);
        APP_TRY(ts::delete_task_occurrence(connection, o.id));
    }
    // The plan with its new revisions is saved only after every orphaned occurrence has been
    // checked.
    return ts::save_task_day_plan(connection, plan);
}

Result<void> quiet_reenabled_templates(sql::Connection& connection, const store::State& state,
    const TaskSchedule& old_schedule, const TaskSchedule& new_schedule, Instant now)
{
    APP_ASSIGN_OR_RETURN(std::string today, today_text(state, now));
    APP_ASSIGN_OR_RETURN(
        std::vector<ts::TaskOccurrence> occurrences, ts::list_task_occurrences_of_date(connection, today));
    for (ts::TaskOccurrence& o : occurrences) {
        // Only templates off in the old schedule and on in the new one are considered. Their
        // occurrences already due and neither completed nor skipped are marked reminded at `now`,
        // and a snoozed one goes back to pending; for older rule versions the snooze time is
        // cleared.
        if (switched_off(new_schedule, o.template_id) || !switched_off(old_schedule, o.template_id))
            continue;
        if (!(o.due_at < now) || o.status == ts::kStatusCompleted || o.status == ts::kStatusSkipped)
            continue;
        o.reminded_at = now;
        if (o.rule_version < ts::kCurrentTaskRuleVersion)
            o.snoozed_until.reset();
        if (o.status == ts::kStatusSnoozed)
            o.status = ts::kStatusPending;
        APP_TRY(ts::save_task_occurrence(connection, o));
    }
    return {};
}

} // namespace app::task_replanning
