/*
 * Supplies the task data that older databases lack, in one pass during the upgrade. All
 * occurrences are ordered by completion with the help of the wallet ledger's reward rows.
 * Completed ones without a number are then numbered and saved. Each date without a day plan then
 * gets a legacy plan built from that date's occurrences. Both steps skip what is already stored.
 */
#include "task_statistics/legacy_task_records.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/time/local_text.hpp"
#include "domain/schedule.hpp"
#include "store/rule_calendar.hpp"
#include "store/wallet_ledger.hpp"
#include "task_statistics/task_schedule.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::task_statistics {

namespace {

// A task reward's ledger source key is this prefix followed by the occurrence id.
constexpr char kRewardSourcePrefix[] = "task:";

// The occurrences ordered by completion instant (none first), ties by the ledger id of their reward
// row (none counting as 0); the sort is stable, so the stored order decides what is left.
std::vector<TaskOccurrence> in_completion_order(
    std::vector<TaskOccurrence> occurrences, const std::vector<store::Entry>& entries)
{
    // Maps each occurrence id to its reward's ledger row id. emplace keeps the first row seen for
    // a duplicate id.
    std::map<std::string, std::int64_t, std::less<>> reward_row;
    // sizeof counts the terminating zero, hence the minus one: with the five-byte prefix, the id
    // starts at offset 5.
    for (const store::Entry& entry : entries)
        if (entry.source_key.starts_with(kRewardSourcePrefix))
            reward_row.emplace(entry.source_key.substr(sizeof(kRewardSourcePrefix) - 1), entry.id);
    auto row_of = [&](const TaskOccurrence& o) {
        auto found = reward_row.find(o.id);
        return found == reward_row.end() ? std::int64_t { 0 } : found->second;
    };
    std::stable_sort(occurrences.begin(), occurrences.end(), [&](const TaskOccurrence& a, const TaskOccurrence& b) {
        // Two missing instants compare equal and fall through to the row tie-break; a missing
        // instant sorts before any present one.
        if (a.completed_at != b.completed_at)
            return !a.completed_at || (b.completed_at && *a.completed_at < *b.completed_at);
        return row_of(a) < row_of(b);
    });
    return occurrences;
}

Result<void> number_completions(sql::Connection& connection, std::vector<TaskOccurrence>& ordered)
{
    // Numbering continues after the largest number stored on any occurrence, so stored numbers are
    // never reused. Example: with 3 and 7 stored, two unnumbered completions get 8 and 9.
    std::uint64_t last = 0;
    for (const TaskOccurrence& o : ordered)
        last = std::max(last, o.completed_seq);
    for (TaskOccurrence& o : ordered) {
        // Only completed occurrences without a number are changed and saved.
        if (o.status != kStatusCompleted || o.completed_seq != 0)
            continue;
        o.completed_seq = ++last;
        APP_TRY(save_task_occurrence(connection, o));
    }
    return {};
}

// The plan the day was made with: the intervals of its rule's calendar, and every template at the local
// time of that day's first occurrence of it.
Result<TaskDayPlan> legacy_plan(const std::string& date, const LocalDate& local_date,
    const std::vector<const TaskOccurrence*>& of_date, const store::State& state,
    const std::vector<TaskTemplate>& templates)
{
    // Grouping never yields an empty date, so front() is valid; the plan follows the occurrence
    // created earliest.
    const TaskOccurrence* first = of_date.front();
    for (const TaskOccurrence* o : of_date)
        if (o->created_at < first->created_at)
            first = o;
    auto rule = std::find_if(
        state.rules.begin(), state.rules.end(), [&](const store::Rule& r) { return r.id == first->rule_id; });
    if (rule == state.rules.end())
        return fail(kOccurrenceRuleMissing);
    // The rule's calendar is chosen by the date's year-month prefix, its first seven bytes.
    const domain::Settings settings = store::day_calendar(*rule, std::string_view(date).substr(0, 7));

    TaskDayPlan plan;
    plan.local_date = date;
    plan.timezone = first->timezone;
    plan.rule_id = first->rule_id;
    plan.created_at = first->created_at;
    plan.legacy = true;
    plan.templates = templates;
    // A template with no occurrence on that day keeps the schedule's time.
    for (TaskTemplate& t : plan.templates) {
        // When several occurrences share the template, the first in completion order sets the
        // time.
        auto planned = std::find_if(
            of_date.begin(), of_date.end(), [&](const TaskOccurrence* o) { return o->template_id == t.id; });
        if (planned == of_date.end())
            continue;
        // The zone is parsed only when some template was planned that day, so a bad zone fails
        // only then.
        APP_ASSIGN_OR_RETURN(TimeZone zone, domain::parse_schedule_timezone(settings));
        t.time = format_time_hm(zone.to_local((*planned)->due_at).time);
    }
    APP_ASSIGN_OR_RETURN(domain::DaySchedule day, domain::work_day_for_date(settings, local_date));
    for (const domain::WorkInterval& interval : day.intervals)
        plan.intervals.push_back(PlanInterval { interval.start, interval.end });
    return plan;
}

Result<void> plan_legacy_days(
    sql::Connection& connection, const std::vector<TaskOccurrence>& ordered, const store::State& state)
{
    // Dates in ascending order, each with its occurrences in completion order.
    std::map<std::string, std::vector<const TaskOccurrence*>> dates;
    // The map holds pointers into `ordered`, which stays alive and unchanged for this whole call.
    for (const TaskOccurrence& o : ordered)
        dates[o.local_date].push_back(&o);
    // Templates are loaded at most once, and only when some date needs a plan. Without a stored
    // schedule, the defaults derived from the settings are used.
    std::optional<std::vector<TaskTemplate>> templates;
    for (const auto& [date, of_date] : dates) {
        // Checked before the plan lookup: a malformed date is refused even when a plan is kept under it.
        std::optional<LocalDate> local_date = date.size() == 10 ? parse_local_date(date) : std::nullopt;
        if (!local_date)
            return fail(kOccurrenceDateInvalid);
        APP_ASSIGN_OR_RETURN(std::optional<TaskDayPlan> stored, load_task_day_plan(connection, date));
        // A stored plan is kept as it is.
        if (stored)
            continue;
        if (!templates) {
            APP_ASSIGN_OR_RETURN(std::optional<TaskSchedule> schedule, load_task_schedule(connection));
            templates = schedule ? schedule->templates : default_task_schedule(state.settings).templates;
        }
        APP_ASSIGN_OR_RETURN(TaskDayPlan plan, legacy_plan(date, *local_date, of_date, state, *templates));
        APP_TRY(save_task_day_plan(connection, plan));
    }
    return {};
}

} // namespace

Result<void> migrate_task_records(sql::Connection& connection, const store::State& state)
{
    APP_ASSIGN_OR_RETURN(std::vector<TaskOccurrence> occurrences, list_task_occurrences(connection));
    APP_ASSIGN_OR_RETURN(std::vector<store::Entry> entries, store::load_wallet_entries(connection));
    // Numbering changes the occurrences in `ordered`. Planning reads the same vector, so each
    // date's occurrences arrive in completion order.
    std::vector<TaskOccurrence> ordered = in_completion_order(std::move(occurrences), entries);
    APP_TRY(number_completions(connection, ordered));
    return plan_legacy_days(connection, ordered, state);
}

} // namespace app::task_statistics
