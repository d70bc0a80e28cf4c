/*
 * Declares how each care-task record maps to JSON fields through the `j` library's record
 * declarations. Each `json_record` overload, chosen by its `Tag`, builds its declaration once as a
 * function-local static and returns it. The write, to-value and read functions are one-line
 * wrappers that hand a record or text to the generic `j` routines, which find the declaration
 * through that overload. Two local codecs write work intervals as nested arrays of instant pairs.
 * A custom field leaves a plan's empty revision list out of the output. Reading an action result
 * tries the compact stored form before the whole form.
 */
#include "task_statistics/task_records.hpp"

#include "base/json/errors.hpp"
#include "base/time/instant_json.hpp"
#include "task_statistics/compact_action_result.hpp"
#include "task_statistics/task_records_json.hpp"

namespace app::task_statistics {

namespace j = app::json;

namespace {

// A work interval as the array [start, end] of two instants.
struct PlanIntervalCodec {
    // This text is the expectation reported in both length errors, so a short array names the same
    // expected shape whichever element is missing.
    static constexpr std::string_view kExpected = "a tuple of size 2";

    static Result<PlanInterval> read(j::Reader& r)
    {
        // The array is read element by element. A missing first element reports length 0, and a
        // missing second element reports length 1. Each instant is then read by `InstantCodec`.
        APP_TRY(r.begin_sequence(kExpected));
        PlanInterval out;
        APP_ASSIGN_OR_RETURN(bool has_start, r.next_element());
        if (!has_start)
            return fail(r.error(j::invalid_length_error(0, kExpected)));
        APP_ASSIGN_OR_RETURN(out.start, InstantCodec::read(r));
        APP_ASSIGN_OR_RETURN(bool has_end, r.next_element());
        if (!has_end)
            return fail(r.error(j::invalid_length_error(1, kExpected)));
        APP_ASSIGN_OR_RETURN(out.end, InstantCodec::read(r));
        APP_TRY(r.end_sequence_exact());
        return out;
    }
    // Writing and `to_value` both put `start` before `end`, the order that `read` expects back.
    static void write(j::JsonWriter& w, const PlanInterval& v)
    {
        w.begin_array();
        InstantCodec::write(w, v.start);
        InstantCodec::write(w, v.end);
        w.end_array();
    }
    static nlohmann::json to_value(const PlanInterval& v)
    {
        return nlohmann::json::array({ InstantCodec::to_value(v.start), InstantCodec::to_value(v.end) });
    }
    // The pair of instants as an array of their texts.
    static j::ValueShape shape() { return j::array_shape(InstantCodec::shape()); }
};

struct PlanIntervalsCodec {
    // Any number of intervals is accepted, including none. The loop ends only when `next_element`
    // reports no more. An error inside one interval is returned at once and the partly built list
    // is dropped.
    static Result<std::vector<PlanInterval>> read(j::Reader& r)
    {
        std::vector<PlanInterval> out;
        APP_TRY(r.begin_sequence(j::kExpectSequence));
        for (;;) {
            APP_ASSIGN_OR_RETURN(bool more, r.next_element());
            if (!more)
                return out;
            APP_ASSIGN_OR_RETURN(PlanInterval interval, PlanIntervalCodec::read(r));
            // Intervals are kept in the order they appear in the text. This reader neither sorts
            // them nor checks them against each other.
            out.push_back(interval);
        }
    }
    static void write(j::JsonWriter& w, const std::vector<PlanInterval>& v)
    {
        w.begin_array();
        for (const PlanInterval& interval : v)
            PlanIntervalCodec::write(w, interval);
        w.end_array();
    }
    static nlohmann::json to_value(const std::vector<PlanInterval>& v)
    {
        // Starting from `json::array()` makes an empty vector come out as `[]` rather than as
        // null.
        nlohmann::json out = nlohmann::json::array();
        for (const PlanInterval& interval : v)
            out.push_back(PlanIntervalCodec::to_value(interval));
        return out;
    }
    static j::ValueShape shape() { return j::array_shape(PlanIntervalCodec::shape()); }
};

// The revisions of a plan: an ordinary list, except that an empty one is left out when written.
j::FieldDecl<TaskDayPlan> revisions_field()
{
    // Reading defaults a missing "revisions" key to an empty list. Writing leaves the key out when
    // the list is empty, so a plan without revisions keeps the key absent on a round trip.
    j::FieldDecl<TaskDayPlan> field
        = j::defaulted("revisions", &TaskDayPlan::revisions, std::vector<TaskPlanRevision> {});
    field.omit_when_none = true;
    field.is_none = [](const TaskDayPlan& plan) { return plan.revisions.empty(); };
    return field;
}

} // namespace

const j::RecordDecl<TaskTemplate>& json_record(j::Tag<TaskTemplate>)
{
    // The static is built on the first call and shared by every call after it. Only
    // "intervalMinutes" may be absent in a template.
    static const j::RecordDecl<TaskTemplate> decl { "TaskTemplate",
        {
            j::required("id", &TaskTemplate::id),
            j::required("enabled", &TaskTemplate::enabled),
            j::required("time", &TaskTemplate::time),
            j::optional_trailing("intervalMinutes", &TaskTemplate::interval_minutes),
        } };
    return decl;
}

const j::RecordDecl<TaskSchedule>& json_record(j::Tag<TaskSchedule>)
{
    static const j::RecordDecl<TaskSchedule> decl { "TaskSchedule",
        {
            j::required("enabled", &TaskSchedule::enabled),
            j::required("templates", &TaskSchedule::templates),
        } };
    return decl;
}

const j::RecordDecl<TaskSchedulePatch>& json_record(j::Tag<TaskSchedulePatch>)
{
    // Both patch fields may be absent and are left out when empty. A patch that carries only
    // "enabled" is therefore written with just that key.
    static const j::RecordDecl<TaskSchedulePatch> decl { "TaskSchedulePatch",
        {
            j::optional_trailing("enabled", &TaskSchedulePatch::enabled).omitted_when_none(),
            j::optional_trailing("template", &TaskSchedulePatch::template_).omitted_when_none(),
        } };
    return decl;
}

const j::RecordDecl<TaskSchedulePreview>& json_record(j::Tag<TaskSchedulePreview>)
{
    static const j::RecordDecl<TaskSchedulePreview> decl { "TaskSchedulePreview",
        {
            j::required("schedule", &TaskSchedulePreview::schedule),
            j::required("notice", &TaskSchedulePreview::notice),
        } };
    return decl;
}

const j::RecordDecl<TaskStatisticsEvidence>& json_record(j::Tag<TaskStatisticsEvidence>)
{
    using E = TaskStatisticsEvidence;
    // Every instant field goes through `InstantCodec`. The optional ones, such as "resolvedAt",
    // may be missing while the evidence is unresolved.
    static const j::RecordDecl<E> decl { "TaskStatisticsEvidence",
        {
            j::required("version", &E::version),
            j::required("startedAt", &E::started_at, InstantCodec {}),
            j::required("date", &E::date),
            j::required("timeZone", &E::time_zone),
            j::required("expiryEligible", &E::expiry_eligible),
            j::optional("eligibleSince", &E::eligible_since, InstantCodec {}),
            j::optional("interruptedAt", &E::interrupted_at, InstantCodec {}),
            j::optional("exclusionReason", &E::exclusion_reason),
            j::required("outcome", &E::outcome),
            j::optional("resolvedAt", &E::resolved_at, InstantCodec {}),
            j::required("legacy", &E::legacy),
        } };
    return decl;
}

const j::RecordDecl<TaskOccurrence>& json_record(j::Tag<TaskOccurrence>)
{
    using O = TaskOccurrence;
    // The defaulted fields let stored occurrences that lack newer keys still be read. In that case
    // "slotKey" becomes `kLegacySlotKey`, "rewardEligible" becomes true, and the counters become
    // 0. "ruleVersion" then reads as 0, not `kCurrentTaskRuleVersion`. "statisticsEvidence" is
    // left out when absent, so an occurrence without evidence is written with no such key.
    static const j::RecordDecl<O> decl { "TaskOccurrence",
        {
            j::required("id", &O::id),
            j::required("templateId", &O::template_id),
            j::defaulted("slotKey", &O::slot_key, std::string(kLegacySlotKey)),
            j::required("localDate", &O::local_date),
            j::required("timezone", &O::timezone),
            j::required("ruleId", &O::rule_id),
            j::required("dueAt", &O::due_at, InstantCodec {}),
            j::required("deadline", &O::deadline, InstantCodec {}),
            j::required("createdAt", &O::created_at, InstantCodec {}),
            j::required("status", &O::status),
            j::optional("snoozedUntil", &O::snoozed_until, InstantCodec {}),
            j::optional("remindedAt", &O::reminded_at, InstantCodec {}),
            j::required("rewardGrowth", &O::reward_growth),
            j::required("rewardMinor", &O::reward_minor),
            j::required("awardedGrowth", &O::awarded_growth),
            j::required("awardedMinor", &O::awarded_minor),
            j::optional("completedAt", &O::completed_at, InstantCodec {}),
            j::optional("requestId", &O::request_id),
            j::defaulted("rewardEligible", &O::reward_eligible, true),
            j::defaulted("completedSeq", &O::completed_seq, std::uint64_t { 0 }),
            j::defaulted("ruleVersion", &O::rule_version, std::uint32_t { 0 }),
            j::optional_trailing("availableAt", &O::available_at, InstantCodec {}),
            j::defaulted("snoozeCount", &O::snooze_count, std::uint32_t { 0 }),
            j::optional_trailing("snoozedAt", &O::snoozed_at, InstantCodec {}),
            j::optional_trailing("migratedAt", &O::migrated_at, InstantCodec {}),
            j::optional_trailing("snoozeRequestId", &O::snooze_request_id),
            j::optional_trailing("statisticsEvidence", &O::statistics_evidence).omitted_when_none(),
        } };
    return decl;
}

const j::RecordDecl<TaskPlanRevision>& json_record(j::Tag<TaskPlanRevision>)
{
    using R = TaskPlanRevision;
    // A revision must carry its request id, effective instant, template and retained slots.
    // "protectedUntil" may be missing.
    static const j::RecordDecl<R> decl { "TaskPlanRevision",
        {
            j::required("requestId", &R::request_id),
            j::required("effectiveAt", &R::effective_at, InstantCodec {}),
            j::required("template", &R::template_),
            j::required("retainedSlots", &R::retained_slots),
            j::optional("protectedUntil", &R::protected_until, InstantCodec {}),
        } };
    return decl;
}

const j::RecordDecl<TaskDayPlan>& json_record(j::Tag<TaskDayPlan>)
{
    using P = TaskDayPlan;
    // "intervals" uses `PlanIntervalsCodec`, so each interval is an array of two instants. A plan
    // missing "legacy" reads as not legacy. Revisions come from the custom field above.
    static const j::RecordDecl<P> decl { "TaskDayPlan",
        {
            j::required("localDate", &P::local_date),
            j::required("timezone", &P::timezone),
            j::required("ruleId", &P::rule_id),
            j::required("createdAt", &P::created_at, InstantCodec {}),
            j::required("intervals", &P::intervals, PlanIntervalsCodec {}),
            j::required("templates", &P::templates),
            j::defaulted("legacy", &P::legacy, false),
            revisions_field(),
        } };
    return decl;
}

const j::RecordDecl<DailyTaskStatistics>& json_record(j::Tag<DailyTaskStatistics>)
{
    using S = DailyTaskStatistics;
    // Every count is required, while "completionRate" may be missing from a stored or written
    // statistics record.
    static const j::RecordDecl<S> decl { "DailyTaskStatistics",
        {
            j::required("date", &S::date),
            j::required("timeZone", &S::time_zone),
            j::required("completedCount", &S::completed_count),
            j::required("expiredCount", &S::expired_count),
            j::required("settledCount", &S::settled_count),
            j::optional("completionRate", &S::completion_rate),
            j::required("hasLegacyExclusions", &S::has_legacy_exclusions),
        } };
    return decl;
}

const j::RecordDecl<DailyTask>& json_record(j::Tag<DailyTask>)
{
    using D = DailyTask;
    // In a daily task, times such as "dueAt" and "rewardDeadline" are kept as text, not as
    // instants. A missing "slotKey" reads as an empty string here, unlike an occurrence's legacy
    // slot key.
    static const j::RecordDecl<D> decl { "DailyTask",
        {
            j::required("id", &D::id),
            j::required("templateId", &D::template_id),
            j::defaulted("slotKey", &D::slot_key, std::string()),
            j::required("title", &D::title),
            j::required("description", &D::description),
            j::required("time", &D::time),
            j::required("dueAt", &D::due_at),
            j::required("rewardDeadline", &D::reward_deadline),
            j::defaulted("availableAt", &D::available_at, std::string()),
            j::defaulted("expiresAt", &D::expires_at, std::string()),
            j::defaulted("snoozeCount", &D::snooze_count, std::uint32_t { 0 }),
            j::defaulted("canSnooze", &D::can_snooze, false),
            j::defaulted("ruleVersion", &D::rule_version, std::uint32_t { 0 }),
            j::required("status", &D::status),
            j::required("enabled", &D::enabled),
            j::required("canComplete", &D::can_complete),
            j::required("rewardAvailable", &D::reward_available),
            j::required("reminderEligible", &D::reminder_eligible),
            j::optional("snoozedUntil", &D::snoozed_until),
            j::required("rewardGrowth", &D::reward_growth),
            j::required("rewardMinor", &D::reward_minor),
            j::required("awardedGrowth", &D::awarded_growth),
            j::required("awardedMinor", &D::awarded_minor),
        } };
    return decl;
}

const j::RecordDecl<DailyTasks>& json_record(j::Tag<DailyTasks>)
{
    using D = DailyTasks;
    // A stored task list without "statistics" reads with a default-built statistics record instead
    // of failing.
    static const j::RecordDecl<D> decl { "DailyTasks",
        {
            j::required("date", &D::date),
            j::required("now", &D::now),
            j::required("schedule", &D::schedule),
            j::required("tasks", &D::tasks),
            j::required("workingDay", &D::working_day),
            j::required("remindersAllowed", &D::reminders_allowed),
            j::required("todayGrowth", &D::today_growth),
            j::required("todayRewardMinor", &D::today_reward_minor),
            j::required("completedCount", &D::completed_count),
            j::defaulted("statistics", &D::statistics, DailyTaskStatistics {}),
            j::optional("notice", &D::notice),
        } };
    return decl;
}

const j::RecordDecl<TaskActionResult>& json_record(j::Tag<TaskActionResult>)
{
    using A = TaskActionResult;
    // The snapshot is read and written by `domain::SnapshotCodec`. The awards and the notice are
    // required.
    static const j::RecordDecl<A> decl { "TaskActionResult",
        {
            j::required("snapshot", &A::snapshot, domain::SnapshotCodec {}),
            j::required("tasks", &A::tasks),
            j::required("awardedGrowth", &A::awarded_growth),
            j::required("awardedMinor", &A::awarded_minor),
            j::required("notice", &A::notice),
        } };
    return decl;
}

std::string write_task_template_json(const TaskTemplate& record)
{
    // Each writer is one call to the generic writer, which serialises the record through the
    // declaration of its type above.
    return j::write_record(record);
}
std::string write_task_schedule_json(const TaskSchedule& record)
{
    return j::write_record(record);
}
std::string write_schedule_preview_json(const TaskSchedulePreview& record)
{
    return j::write_record(record);
}
std::string write_task_occurrence_json(const TaskOccurrence& record)
{
    return j::write_record(record);
}
std::string write_day_plan_json(const TaskDayPlan& record)
{
    return j::write_record(record);
}
std::string write_plan_revision_json(const TaskPlanRevision& record)
{
    return j::write_record(record);
}
std::string write_daily_task_json(const DailyTask& record)
{
    return j::write_record(record);
}
std::string write_daily_tasks_json(const DailyTasks& record)
{
    return j::write_record(record);
}
std::string write_task_statistics_json(const DailyTaskStatistics& record)
{
    return j::write_record(record);
}
std::string write_statistics_evidence_json(const TaskStatisticsEvidence& record)
{
    return j::write_record(record);
}
std::string write_task_action_result_json(const TaskActionResult& record)
{
    return j::write_record(record);
}

nlohmann::json task_template_to_json_value(const TaskTemplate& record)
{
    // These give a JSON value tree instead of text, built from the same declarations as the text
    // writers.
    return j::record_to_value(record);
}
nlohmann::json task_schedule_to_json_value(const TaskSchedule& record)
{
    return j::record_to_value(record);
}
nlohmann::json task_schedule_patch_to_json_value(const TaskSchedulePatch& record)
{
    return j::record_to_value(record);
}
nlohmann::json task_occurrence_to_json_value(const TaskOccurrence& record)
{
    return j::record_to_value(record);
}
nlohmann::json day_plan_to_json_value(const TaskDayPlan& record)
{
    return j::record_to_value(record);
}
nlohmann::json plan_revision_to_json_value(const TaskPlanRevision& record)
{
    return j::record_to_value(record);
}
nlohmann::json daily_task_to_json_value(const DailyTask& record)
{
    return j::record_to_value(record);
}
nlohmann::json daily_tasks_to_json_value(const DailyTasks& record)
{
    return j::record_to_value(record);
}
nlohmann::json task_statistics_to_json_value(const DailyTaskStatistics& record)
{
    return j::record_to_value(record);
}
nlohmann::json statistics_evidence_to_json_value(const TaskStatisticsEvidence& record)
{
    return j::record_to_value(record);
}
nlohmann::json task_action_result_to_json_value(const TaskActionResult& record)
{
    return j::record_to_value(record);
}

Result<TaskTemplate> read_task_template(std::string_view text)
{
    // Each reader parses text against the declaration of its type and returns any parse or field
    // error as a failed `Result`.
    return j::read_record<TaskTemplate>(text);
}
Result<TaskSchedule> read_task_schedule(std::string_view text)
{
    return j::read_record<TaskSchedule>(text);
}
Result<TaskOccurrence> read_task_occurrence(std::string_view text)
{
    return j::read_record<TaskOccurrence>(text);
}
Result<TaskDayPlan> read_day_plan(std::string_view text)
{
    return j::read_record<TaskDayPlan>(text);
}
Result<TaskPlanRevision> read_plan_revision(std::string_view text)
{
    return j::read_record<TaskPlanRevision>(text);
}
Result<DailyTask> read_daily_task(std::string_view text)
{
    return j::read_record<DailyTask>(text);
}
Result<DailyTasks> read_daily_tasks(std::string_view text)
{
    return j::read_record<DailyTasks>(text);
}
Result<DailyTaskStatistics> read_task_statistics(std::string_view text)
{
    return j::read_record<DailyTaskStatistics>(text);
}
Result<TaskStatisticsEvidence> read_statistics_evidence(std::string_view text)
{
    return j::read_record<TaskStatisticsEvidence>(text);
}
Result<TaskActionResult> read_task_action_result(std::string_view text)
{
    // Most stored results are compact (every one whose day is over), and a whole one is told from a
    // compact one at its first snapshot key; a text that is neither gets the whole form's message.
    if (Result<CompactTaskActionResult> compact = read_compact_task_action_result(text))
        return expand_compact_result(*compact);
    return j::read_record<TaskActionResult>(text);
}

Result<TaskTemplate> task_template_from_json_value(const nlohmann::json& value)
{
    // These read from an already parsed JSON value instead of text, using the same declarations.
    return j::read_record<TaskTemplate>(value);
}
Result<TaskSchedule> task_schedule_from_json_value(const nlohmann::json& value)
{
    return j::read_record<TaskSchedule>(value);
}
Result<TaskSchedulePatch> task_schedule_patch_from_json_value(const nlohmann::json& value)
{
    return j::read_record<TaskSchedulePatch>(value);
}
// Stored schedules and patches are read with the same declarations as the value readers above, so
// both accept exactly the same keys.
Result<TaskSchedule> task_schedule_from_stored_value(const nlohmann::json& value)
{
    return j::read_record<TaskSchedule>(value);
}
Result<TaskSchedulePatch> task_schedule_patch_from_stored_value(const nlohmann::json& value)
{
    return j::read_record<TaskSchedulePatch>(value);
}

} // namespace app::task_statistics
