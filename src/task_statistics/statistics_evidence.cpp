/*
 * Keeps each task occurrence's statistics evidence, the record of whether it settles as completed,
 * expired or excluded. A new occurrence gets its first evidence from init_statistics_evidence, and
 * a skip or complete action resolves pending evidence directly. finalize_task_statistics revisits
 * every stored occurrence that is unsettled. It creates legacy evidence where none exists,
 * advances pending evidence under the schedule and rules in force, and saves only what changed.
 * Expiry counts only when the task stayed available from its eligibility until the deadline, and
 * completion only when the logged request proves it.
 */
#include "task_statistics/statistics_evidence.hpp"

#include <algorithm>
#include <vector>

#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "base/time/rfc3339.hpp"
#include "base/time/time_zone.hpp"
#include "domain/schedule.hpp"
#include "store/request_log.hpp"
#include "store/rule_calendar.hpp"
#include "task_statistics/task_lookups.hpp"
#include "task_statistics/task_records_json.hpp"
#include "task_statistics/task_schedule.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::task_statistics {

namespace {

// Fetches a logged request by id so that a completion can be proven.
constexpr char kSelectRequest[] = "SELECT payload,result FROM requests WHERE id=?1";
// Selects rows whose evidence is pending or absent; occurrences already settled are not revisited.
constexpr char kSelectUnsettled[]
    = "SELECT json FROM task_occurrences WHERE json_extract(json,'$.statisticsEvidence.outcome')='pending' OR "
      "json_extract(json,'$.statisticsEvidence.outcome') IS NULL";

// A refresh that finds the task inactive before its deadline.
void record_inactive(TaskStatisticsEvidence& e, Instant opening, Instant now)
{
    // A legacy unknown reason is kept; any other reason becomes disabled.
    if (e.exclusion_reason != kReasonLegacyUnknown)
        e.exclusion_reason = kReasonDisabled;
    // The interruption is recorded only once the window has opened, and the first one is kept.
    if (opening <= now && !e.interrupted_at)
        e.interrupted_at = now;
    e.expiry_eligible = false;
    e.eligible_since.reset();
}

Result<void> decide_pending(sql::Connection& connection, const store::State& state, const TaskSchedule& schedule,
    const TaskOccurrence& occurrence, TaskStatisticsEvidence& e, Instant now)
{
    const Instant opening = occurrence.opening_instant();
    // A skipped occurrence settles at once as cancelled, at the refresh instant.
    if (occurrence.status == kStatusSkipped) {
        e.outcome = kOutcomeExcluded;
        e.exclusion_reason = kReasonCancelled;
        e.resolved_at = now;
        return {};
    }
    if (occurrence.status == kStatusCompleted) {
        APP_ASSIGN_OR_RETURN(bool proven, completion_is_proven(connection, occurrence));
        e.outcome = proven ? kOutcomeCompleted : kOutcomeExcluded;
        // It resolves at the completion instant when one is stored, otherwise at the refresh.
        e.resolved_at = occurrence.completed_at.value_or(now);
        if (proven)
            e.exclusion_reason.reset();
        else
            e.exclusion_reason = kReasonUnprovenCompletion;
        return {};
    }
    // Before the deadline, and while not expired, only eligibility and interruption change; the
    // outcome stays pending.
    if (now < occurrence.deadline && occurrence.status != kStatusExpired) {
        APP_ASSIGN_OR_RETURN(bool active, template_active_at(state, schedule, occurrence, now));
        // Eligibility starts only while the window has not yet opened and nothing has interrupted
        // it; an earlier eligibility start is kept.
        if (!active) {
            record_inactive(e, opening, now);
        } else if (now <= opening && !e.interrupted_at && occurrence.reward_eligible) {
            e.expiry_eligible = true;
            if (!e.eligible_since)
                e.eligible_since = now;
            e.exclusion_reason.reset();
        } else if (!e.expiry_eligible) {
            // Evidence that is still active but never became eligible is marked interrupted once
            // the window is open; eligible evidence is left as it is.
            if (opening < now && !e.interrupted_at)
                e.interrupted_at = now;
        }
        return {};
    }
    // The deadline has come: the expiry resolution.
    bool expired = e.expiry_eligible && e.eligible_since && *e.eligible_since <= opening && !e.interrupted_at;
    // Expiry needs eligibility that began by the opening, no interruption, and availability over
    // the whole window. Example: eligible before the opening, but a rule starting mid-window drops
    // the work interval, so the window check fails and the outcome is excluded.
    if (expired) {
        APP_ASSIGN_OR_RETURN(expired, window_stayed_available(state, schedule, occurrence, occurrence.deadline));
    }
    if (expired) {
        e.outcome = kOutcomeExpired;
        e.expiry_eligible = true;
    } else {
        e.outcome = kOutcomeExcluded;
        e.expiry_eligible = false;
        // An earlier reason such as disabled is kept instead of the unavailable-window default.
        if (!e.exclusion_reason)
            e.exclusion_reason = kReasonUnavailableWindow;
    }
    // Both outcomes resolve at the deadline rather than at the refresh instant.
    e.resolved_at = occurrence.deadline;
    return {};
}

} // namespace

bool due_within_intervals(const std::vector<domain::WorkInterval>& intervals, const TaskOccurrence& occurrence)
{
    return std::any_of(intervals.begin(), intervals.end(), [&](const domain::WorkInterval& interval) {
        // The interval is half open, so a due instant at an interval's end lies outside it.
        return interval.start <= occurrence.due_at && occurrence.due_at < interval.end;
    });
}

Result<bool> template_active_at(
    const store::State& state, const TaskSchedule& schedule, const TaskOccurrence& occurrence, Instant t)
{
    // Active needs adoption, the schedule on, the template present and enabled, a rule in force at
    // t, t on the due instant's local day, and the due instant inside that day's work intervals.
    if (!state.adopted_at || !schedule.enabled)
        return false;
    bool template_on = std::any_of(schedule.templates.begin(), schedule.templates.end(),
        [&](const TaskTemplate& candidate) { return candidate.id == occurrence.template_id && candidate.enabled; });
    if (!template_on)
        return false;
    std::optional<std::size_t> rule_index = store::rule_index_at(state.rules, t);
    if (!rule_index)
        return false;
    const store::Rule& rule = state.rules[*rule_index];
    APP_ASSIGN_OR_RETURN(std::string month, domain::month_key_at(t, rule.settings));
    domain::Settings settings = store::day_calendar(rule, month);
    APP_ASSIGN_OR_RETURN(TimeZone zone, domain::parse_schedule_timezone(settings));
    LocalDate day = zone.local_date(t);
    // Both days are taken in the zone of the rule in force at t.
    if (day != zone.local_date(occurrence.due_at))
        return false;
    APP_ASSIGN_OR_RETURN(domain::DaySchedule schedule_of_day, domain::work_day_for_date(settings, day));
    return due_within_intervals(schedule_of_day.intervals, occurrence);
}

Result<bool> window_stayed_available(
    const store::State& state, const TaskSchedule& schedule, const TaskOccurrence& occurrence, Instant end)
{
    const Instant opening = occurrence.opening_instant();
    // An empty or reversed window is judged at the opening alone.
    if (end <= opening)
        return template_active_at(state, schedule, occurrence, opening);
    // Checks the opening, the last second before the end, and every rule start inside the window.
    // Example: opening 09:00, end 10:00 and a rule starting at 09:30 give checks at 09:00, 09:30
    // and 09:59:59.
    std::vector<Instant> points { opening, end.minus_seconds(1) };
    for (const store::Rule& rule : state.rules)
        if (opening < rule.starts_at && rule.starts_at < end)
            points.push_back(rule.starts_at);
    for (Instant point : points) {
        APP_ASSIGN_OR_RETURN(bool active, template_active_at(state, schedule, occurrence, point));
        if (!active)
            return false;
    }
    return true;
}

Result<bool> completion_is_proven(sql::Connection& connection, const TaskOccurrence& occurrence)
{
    // Only occurrences under the current rule version can be proven complete.
    if (!occurrence.completed_at || occurrence.rule_version < kCurrentTaskRuleVersion)
        return false;
    const Instant completed_at = *occurrence.completed_at;
    // The completion must fall inside the half-open window from opening to deadline.
    if (completed_at < occurrence.opening_instant() || !(completed_at < occurrence.deadline))
        return false;
    if (!occurrence.request_id)
        return false;
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kSelectRequest));
    APP_ASSIGN_OR_RETURN(
        std::optional<store::RequestRow> row, store::query_request_row(statement, *occurrence.request_id));
    if (!row)
        return false;
    APP_ASSIGN_OR_RETURN(nlohmann::json payload, json::read_from_text<nlohmann::json>(row->payload));
    APP_ASSIGN_OR_RETURN(TaskActionResult result, read_task_action_result(row->result));
    // The logged payload must be exactly the complete action naming this occurrence.
    if (payload != nlohmann::json::array({ store::tag::kTaskComplete, occurrence.id }))
        return false;
    // The reply's instant must equal the stored completion instant.
    APP_ASSIGN_OR_RETURN(Instant replied_at, parse_rfc3339(result.snapshot.now));
    if (replied_at != completed_at)
        return false;
    return completed_task_in_result(result.tasks.tasks, occurrence.id);
}

Result<TaskStatisticsEvidence> evaluate_statistics_evidence(
    sql::Connection& connection, const store::State& state, const TaskOccurrence& occurrence, Instant t, bool legacy)
{
    APP_ASSIGN_OR_RETURN(std::optional<TaskDayPlan> plan, load_task_day_plan(connection, occurrence.local_date));
    APP_ASSIGN_OR_RETURN(TaskSchedule schedule, schedule_in_force(connection, state.settings));
    const Instant opening = occurrence.opening_instant();
    // A legacy evaluation made after the due instant cannot know what happened before, so it
    // counts as late.
    const bool late = legacy && occurrence.due_at < t;
    // Eligibility needs a reward-eligible occurrence evaluated no later than its opening, and the
    // template active at t.
    bool eligible = occurrence.reward_eligible && !late && !(opening < t);
    if (eligible) {
        APP_ASSIGN_OR_RETURN(eligible, template_active_at(state, schedule, occurrence, t));
    }

    TaskStatisticsEvidence e;
    e.version = kEvidenceVersion;
    e.started_at = t;
    e.date = occurrence.local_date;
    e.time_zone = plan ? plan->timezone : occurrence.timezone;
    e.expiry_eligible = eligible;
    if (eligible)
        e.eligible_since = t;
    // Evidence that starts late or after the opening counts as interrupted from its start.
    if (late || opening < t)
        e.interrupted_at = t;
    // The reason is chosen in order: a late start gives legacy unknown, a reward-eligible
    // occurrence gives disabled, and any other gives before-enable.
    if (!eligible)
        e.exclusion_reason = late        ? kReasonLegacyUnknown
            : occurrence.reward_eligible ? kReasonDisabled
                                         : kReasonBeforeEnable;
    e.outcome = kOutcomePending;
    e.legacy = legacy;

    if (occurrence.status == kStatusSkipped || occurrence.status == kStatusExpired) {
        e.outcome = kOutcomeExcluded;
        e.expiry_eligible = false;
        e.resolved_at = t;
        // A legacy evaluation gives any final status the unknown reason; a fresh one gives
        // cancelled for a skip and before-enable for an expiry.
        e.exclusion_reason = legacy               ? kReasonLegacyUnknown
            : occurrence.status == kStatusSkipped ? kReasonCancelled
                                                  : kReasonBeforeEnable;
    } else if (occurrence.status == kStatusCompleted) {
        APP_ASSIGN_OR_RETURN(bool proven, completion_is_proven(connection, occurrence));
        if (proven) {
            e.outcome = kOutcomeCompleted;
            e.resolved_at = occurrence.completed_at;
            e.exclusion_reason.reset();
        } else {
            // A fresh occurrence is never completed, so only a legacy evaluation gets here; a
            // non-legacy one is treated alike, since no proof is no proof whoever asks.
            e.outcome = kOutcomeExcluded;
            e.expiry_eligible = false;
            e.resolved_at = t;
            e.exclusion_reason = kReasonLegacyUnknown;
        }
    }
    return e;
}

Result<void> init_statistics_evidence(
    sql::Connection& connection, const store::State& state, TaskOccurrence& occurrence, Instant now)
{
    APP_ASSIGN_OR_RETURN(
        TaskStatisticsEvidence evidence, evaluate_statistics_evidence(connection, state, occurrence, now, false));
    occurrence.statistics_evidence = std::move(evidence);
    return {};
}

void apply_action_to_evidence(TaskOccurrence& occurrence, std::string_view tag, Instant now)
{
    // Only pending evidence changes, and only on a skip or a complete tag. Settled evidence, an
    // occurrence without evidence and other tags are left as they are.
    if (!occurrence.statistics_evidence || occurrence.statistics_evidence->outcome != kOutcomePending)
        return;
    TaskStatisticsEvidence& e = *occurrence.statistics_evidence;
    if (tag == store::tag::kTaskSkip) {
        e.outcome = kOutcomeExcluded;
        e.exclusion_reason = kReasonCancelled;
        e.resolved_at = now;
    } else if (tag == store::tag::kTaskComplete) {
        e.outcome = kOutcomeCompleted;
        e.exclusion_reason.reset();
        e.resolved_at = now;
    }
}

Result<void> finalize_task_statistics(sql::Connection& connection, const store::State& state, Instant now)
{
    // Nothing is finalized before adoption or while the clock is behind the last recorded one.
    if (!state.adopted_at || (state.last_clock && now < *state.last_clock))
        return {};
    APP_ASSIGN_OR_RETURN(TaskSchedule schedule, schedule_in_force(connection, state.settings));
    // All rows are read and the statement is closed before any save, so the table is not written
    // while it is still being stepped.
    std::vector<std::string> texts;
    {
        APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kSelectUnsettled));
        for (;;) {
            APP_ASSIGN_OR_RETURN(bool has_row, statement.step());
            if (!has_row)
                break;
            texts.push_back(statement.column_text(0));
        }
    }
    for (const std::string& text : texts) {
        APP_ASSIGN_OR_RETURN(TaskOccurrence occurrence, read_task_occurrence(text));
        // The occurrence is serialized before any change, so only occurrences whose JSON text
        // changed are written.
        const std::string before = write_task_occurrence_json(occurrence);
        if (!occurrence.statistics_evidence) {
            APP_ASSIGN_OR_RETURN(TaskStatisticsEvidence evidence,
                evaluate_statistics_evidence(connection, state, occurrence, now, true));
            occurrence.statistics_evidence = std::move(evidence);
            // New legacy evidence that is already settled is saved and skipped; pending evidence
            // goes on to decide_pending in the same pass.
            if (occurrence.statistics_evidence->outcome != kOutcomePending) {
                APP_TRY(save_task_occurrence(connection, occurrence));
                continue;
            }
        }
        APP_TRY(decide_pending(connection, state, schedule, occurrence, *occurrence.statistics_evidence, now));
        std::string after = write_task_occurrence_json(occurrence);
        if (after != before)
            APP_TRY(save_task_occurrence_text(connection, occurrence, after));
    }
    return {};
}

void strip_statistics_keys(nlohmann::json& value)
{
    if (value.is_array()) {
        for (nlohmann::json& element : value)
            strip_statistics_keys(element);
        return;
    }
    if (!value.is_object())
        return;
    // The three keys are removed at every depth of the tree.
    for (const char* key : { "statistics", "statisticsEvidence", "statisticsStartedAt" })
        value.erase(key);
    for (auto& [key, member] : value.items()) {
        // A result member that holds JSON text is parsed, stripped and written back as text; text
        // that does not parse stays as it was.
        if (key == "result" && member.is_string()) {
            auto parsed = json::read_from_text<nlohmann::json>(member.get_ref<const std::string&>());
            if (parsed) {
                strip_statistics_keys(*parsed);
                json::JsonWriter writer;
                json::FieldCodec<nlohmann::json>::write(writer, *parsed);
                member = std::move(writer).take();
            }
        }
        strip_statistics_keys(member);
    }
}

} // namespace app::task_statistics
