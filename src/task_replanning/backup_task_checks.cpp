/*
 * Checks that the task part of a backup document agrees with itself: day plans and their
 * revisions, task occurrences, task reward rows in the ledger and the stored task action requests.
 * validate_backup_tasks is the entry point. It indexes the document once, in DocumentIndex and,
 * only when some plan has revisions, in ReplayInputs. It then checks each day plan against its
 * rule's work day and replays its revisions, and walks the occurrences in day-sequence order while
 * RewardReplay accumulates daily caps, paid ledger keys and the ids seen. At the end the
 * recomputed totals must equal the state's, every task reward row must have been paid, and every
 * completion request must agree with its occurrence; all failures come back as Result errors.
 */
#include "task_replanning/backup_task_checks.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include <nlohmann/json.hpp>

#include "achievement_store/backup_achievements.hpp"
#include "base/json/value_reader.hpp"
#include "base/time/local_text.hpp"
#include "base/time/rfc3339.hpp"
#include "base/time/time_zone.hpp"
#include "domain/amount.hpp"
#include "domain/schedule.hpp"
#include "store/rule_calendar.hpp"
#include "store/wallet_ledger.hpp"
#include "task_replanning/slot_layout.hpp"
#include "task_statistics/statistics_evidence.hpp"
#include "task_statistics/task_lookups.hpp"
#include "task_statistics/task_records_json.hpp"
#include "task_statistics/task_schedule.hpp"

namespace app::task_replanning {

namespace ts = task_statistics;

namespace {

// Recorded instants may lie up to 300 seconds after `now`; this bounds plan, revision, creation,
// reminder, completion and migration times.
constexpr std::int64_t kClockAllowanceSeconds = 300;
// The upper bound for `snoozed_until`: up to 900 seconds past `now`.
constexpr std::int64_t kSnoozeAllowanceSeconds = 900;
// For rule versions 2 and 3 the deadline is 600 seconds after availability, and an ordinary snooze
// must come less than 600 seconds after the due time.
constexpr std::int64_t kRewardWindowSeconds = 600;
// A snooze made at or before the occurrence's migration may come up to 1800 seconds after the due
// time, inclusive.
constexpr std::int64_t kMigratedSnoozeWindowSeconds = 1800;
// Occurrences of the first task rules: the deadline half an hour after the due time, and completion
// accepted from half an hour before it.
constexpr std::int64_t kFirstRulesWindowSeconds = 1800;
// A document with more occurrences than this is rejected before any indexing.
constexpr std::size_t kMaxOccurrences = 150000;
// The growth awarded across all completions of one local date never exceeds this; see
// check_occurrence.
constexpr std::uint64_t kDailyGrowthCap = 80;
// The minor-unit reward across all completions of one local date never exceeds this.
constexpr std::int64_t kDailyMinorCap = 12000;

// The common failure for inconsistencies outside plan revisions and occurrence evidence.
tl::unexpected<std::string> mismatch()
{
    return fail(std::string(kTaskBackupInvalid));
}

// The failure for any revision replay that does not reproduce what the document stores.
tl::unexpected<std::string> revision_mismatch()
{
    return fail(std::string(kPlanRevisionMismatch));
}

// The failure of the rule-version evidence checks in check_task_evidence.
tl::unexpected<std::string> evidence_invalid()
{
    return fail(std::string(kTaskEvidenceInvalid));
}

// The error appends the offending text to the shared date-invalid prefix, so the message names
// what failed to parse.
Result<LocalDate> parse_date(std::string_view text)
{
    const std::optional<LocalDate> date = parse_local_date(text);
    if (!date)
        return fail(achievement_store::kDateInvalidPrefix + std::string(text));
    return *date;
}

// Unknown zone names fail with the plan-timezone message, not with a lookup error.
Result<TimeZone> parse_zone(std::string_view name)
{
    std::optional<TimeZone> zone = find_time_zone(name);
    if (!zone)
        return fail(std::string(kBadPlanTimezone));
    return *std::move(zone);
}

// The hyphenated 8-4-4-4-12 form of hexadecimal digits, either case: the form this program writes.
bool is_uuid(std::string_view text)
{
    // 36 characters are 32 hex digits plus 4 hyphens.
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Hyphens belong only at offsets 8, 13, 18 and 23, and every other position must be a hex
        // digit; "123e4567-e89b-12d3-a456-426614174000" passes, and the same text with any hyphen
        // moved fails.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (hyphen ? c != '-' : !hex)
            return false;
    }
    return true;
}

// Any other shape gives false, including an empty array or a first element that is not a string.
bool has_tag(const nlohmann::json& payload, std::string_view tag)
{
    return payload.is_array() && !payload.empty() && payload[0].is_string()
        && payload[0].get_ref<const std::string&>() == tag;
}

// The payload must be exactly [tag, id]; a third element, or an id that is not text, gives false.
bool is_action_pair(const nlohmann::json& payload, std::string_view tag, std::string_view id)
{
    return payload.is_array() && payload.size() == 2 && has_tag(payload, tag) && payload[1].is_string()
        && payload[1].get_ref<const std::string&>() == id;
}

// Matches on template, slot key and the parsed due instant, so due texts with different offsets
// for the same instant still match. Due texts that don't parse are skipped, and the first match in
// list order wins.
const ts::DailyTask* find_slot_task(const std::vector<ts::DailyTask>& tasks, const PlanSlot& slot)
{
    for (const ts::DailyTask& task : tasks) {
        if (task.template_id != slot.template_id || task.slot_key != slot.slot_key)
            continue;
        const Result<Instant> due = parse_rfc3339(task.due_at);
        if (due && *due == slot.due_at)
            return &task;
    }
    return nullptr;
}

// One request of the log as the revision replay reads it, parsed once for every revision of every
// plan: a document may hold many revisions and many task actions, and parsing each stored reply again
// for each revision would make a large document take hours.
struct ParsedRequest {
    std::optional<std::string> payload_error; // the payload is no JSON
    bool action = false; // "task_skip", "task_snooze" or "task_complete"
    std::string tag;
    std::optional<std::string> id; // the payload's second element, when it is a text
    bool pair = false; // the payload holds exactly the tag and the id
    std::optional<std::string> result_error; // an action whose reply or reply time does not read
    // The reply's snapshot time; it is set only when neither error field is set and `action` is
    // true.
    Instant at;
    // The tasks listed in the reply, moved out of the parsed result.
    std::vector<ts::DailyTask> tasks;
};

// The output is in the same order as `requests`. A failure stops only that entry's parsing and is
// kept on the entry, so each later check decides whether the error matters.
std::vector<ParsedRequest> parse_requests(const std::vector<store::Request>& requests)
{
    std::vector<ParsedRequest> parsed(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        ParsedRequest& facts = parsed[i];
        Result<nlohmann::json> payload = json::parse_value(requests[i].payload);
        if (!payload) {
            facts.payload_error = std::move(payload.error());
            continue;
        }
        // Non-action requests keep only this flag; their remaining fields stay default.
        facts.action
            = has_tag(*payload, "task_skip") || has_tag(*payload, "task_snooze") || has_tag(*payload, "task_complete");
        if (!facts.action)
            continue;
        facts.tag = (*payload)[0].get<std::string>();
        // An id that is not text leaves `id` empty and `pair` false.
        if (payload->size() >= 2 && (*payload)[1].is_string()) {
            facts.id = (*payload)[1].get<std::string>();
            facts.pair = payload->size() == 2;
        }
        Result<ts::TaskActionResult> result = ts::read_task_action_result(requests[i].result);
        if (!result) {
            facts.result_error = std::move(result.error());
            continue;
        }
        Result<Instant> at = parse_rfc3339(result->snapshot.now);
        if (!at) {
            facts.result_error = std::move(at.error());
            continue;
        }
        facts.at = *at;
        facts.tasks = std::move(result->tasks.tasks);
    }
    return parsed;
}

// Whether a recorded completion or skip of the task, made by `effective_at`, shows it in `status`.
bool has_action_proof(const std::vector<ParsedRequest>& requests, const ts::DailyTask& task, Instant effective_at)
{
    // Only completed and skipped tasks reach this function, so any status but completed looks for
    // a skip.
    const std::string_view tag = task.status == ts::kStatusCompleted ? "task_complete" : "task_skip";
    for (const ParsedRequest& request : requests) {
        // Requests with any parse error, with the wrong shape or tag, or made after the revision
        // are ignored here rather than failing.
        if (request.payload_error || !request.action || !request.pair || request.tag != tag || request.id != task.id
            || request.result_error || request.at > effective_at)
            continue;
        // The proof is a reply that lists the same task id with the same status it has in the
        // saved result.
        for (const ts::DailyTask& listed : request.tasks) {
            if (listed.id == task.id && listed.status == task.status)
                return true;
        }
    }
    return false;
}

// The state of one plan's revision replay. The references point into the document and into
// ReplayInputs, which must outlive it. `templates` and `slots` start as the plan's own and are
// replaced revision by revision.
struct RevisionReplay {
    const TaskBackupView& backup;
    const std::vector<ParsedRequest>& requests;
    const std::multimap<std::string, const ts::TaskOccurrence*, std::less<>>& occurrences_by_id;
    const std::map<std::string, const store::Request*, std::less<>>& first_request;
    const ts::TaskDayPlan& plan;
    std::vector<ts::TaskTemplate> templates;
    std::vector<PlanSlot> slots;
};

// The retained-slot pass: every slot of the revised template due by the revision is kept, every kept
// slot due later has a reason, and the latest open expiry after the revision is returned.
Result<std::optional<Instant>> check_retained_slots(
    const RevisionReplay& replay, const ts::TaskPlanRevision& revision, const ts::DailyTasks& saved)
{
    const Instant effective_at = revision.effective_at;
    std::optional<Instant> protected_until;
    // Only slots of the revised template are checked; `replay.slots` still holds the layout from
    // before this revision.
    for (const PlanSlot& slot : replay.slots) {
        if (slot.template_id != revision.template_.id)
            continue;
        const bool retained = std::find(revision.retained_slots.begin(), revision.retained_slots.end(), slot.slot_key)
            != revision.retained_slots.end();
        // A dropped slot must not yet be due: dropping one due at or before effective_at fails.
        if (!retained) {
            if (slot.due_at <= effective_at)
                return revision_mismatch();
            continue;
        }
        // A retained slot must appear in the saved reply and have a stored occurrence with the
        // same template, slot key and due instant.
        const ts::DailyTask* task = find_slot_task(saved.tasks, slot);
        if (task == nullptr)
            return revision_mismatch();
        const ts::TaskOccurrence* occurrence = nullptr;
        // equal_range yields every occurrence with that id in insertion order, and the first one
        // matching the slot is used.
        for (auto [it, end] = replay.occurrences_by_id.equal_range(task->id); it != end && occurrence == nullptr;
             ++it) {
            const ts::TaskOccurrence& candidate = *it->second;
            if (candidate.template_id == slot.template_id && candidate.slot_key == slot.slot_key
                && candidate.due_at == slot.due_at)
                occurrence = &candidate;
        }
        if (occurrence == nullptr)
            return revision_mismatch();
        // A retained slot not yet due at the revision needs a reason to be kept. The reason is a
        // migrated rule version 3 snooze, a rule version 0 expiry, or a completion or skip proved
        // by a recorded action.
        if (slot.due_at > effective_at) {
            const bool migrated_snooze = occurrence->rule_version == 3 && task->rule_version == 3
                && task->snooze_count == 1 && occurrence->migrated_at && *occurrence->migrated_at <= effective_at;
            const bool legacy_expiry = occurrence->rule_version == 0 && occurrence->status == ts::kStatusExpired
                && task->status == ts::kStatusExpired;
            bool justified = migrated_snooze || legacy_expiry;
            if (!justified && (task->status == ts::kStatusCompleted || task->status == ts::kStatusSkipped))
                justified = has_action_proof(replay.requests, *task, effective_at);
            if (!justified)
                return revision_mismatch();
        }
        // Open tasks set the protection. The latest expiry after effective_at is kept; for a 10:00
        // revision, expiries at 10:20 and 10:40 give 10:40, and none after it gives no value.
        if (task->status == ts::kStatusPending || task->status == ts::kStatusSnoozed) {
            APP_ASSIGN_OR_RETURN(Instant expires, parse_rfc3339(task->expires_at));
            if (expires > effective_at && (!protected_until || expires > *protected_until))
                protected_until = expires;
        }
    }
    return protected_until;
}

// Compares the due time as text: the slot's instant, formatted with its offset, must equal the
// stored due_at exactly. find_slot_task compares parsed instants instead.
bool has_slot_text(const std::vector<PlanSlot>& slots, const ts::DailyTask& entry)
{
    for (const PlanSlot& slot : slots) {
        if (slot.template_id == entry.template_id && slot.slot_key == entry.slot_key
            && format_rfc3339_offset(slot.due_at) == entry.due_at)
            return true;
    }
    return false;
}

// The action pass: a task of the revised template that an action made by the revision had touched
// while its slot was planned keeps that slot.
Result<void> check_touched_slots(
    const RevisionReplay& replay, const ts::TaskPlanRevision& revision, const std::vector<PlanSlot>& revised_slots)
{
    // Any unparsable payload in the log fails the replay here, even one unrelated to this
    // template.
    for (const ParsedRequest& request : replay.requests) {
        if (request.payload_error)
            return fail(*request.payload_error);
        if (!request.action)
            continue;
        if (request.result_error)
            return fail(*request.result_error);
        // Actions made after the revision, replies with no tasks, and payloads without a text id
        // are not considered.
        if (request.at > revision.effective_at || request.tasks.empty() || !request.id)
            continue;
        const ts::DailyTask* entry = nullptr;
        // The acted-on task must be listed under the revised template in the reply; otherwise the
        // request is skipped.
        for (const ts::DailyTask& task : request.tasks) {
            if (task.id == *request.id && task.template_id == revision.template_.id) {
                entry = &task;
                break;
            }
        }
        // Only tasks whose slot was in the layout before this revision count, and such a slot must
        // still be in the revised layout.
        if (entry == nullptr || !has_slot_text(replay.slots, *entry))
            continue;
        if (!has_slot_text(revised_slots, *entry))
            return revision_mismatch();
    }
    return {};
}

Result<void> replay_revision(RevisionReplay& replay, const ts::TaskPlanRevision& revision)
{
    // The revision must name a template of the current replay and actually change its layout; a
    // revision that leaves the layout unchanged fails.
    const ts::TaskTemplate& revised = revision.template_;
    auto found = std::find_if(replay.templates.begin(), replay.templates.end(),
        [&](const ts::TaskTemplate& t) { return t.id == revised.id; });
    if (found == replay.templates.end() || !template_layout_differs(*found, revised))
        return revision_mismatch();
    *found = revised;
    // The schedule, with the revised template in place, must still validate.
    APP_TRY(ts::validate_task_schedule(ts::TaskSchedule { true, replay.templates }));

    // The first request stored with the revision's request id is the one used.
    const auto listed = replay.first_request.find(revision.request_id);
    const store::Request* request = listed == replay.first_request.end() ? nullptr : listed->second;
    if (request == nullptr)
        return revision_mismatch();
    APP_ASSIGN_OR_RETURN(nlohmann::json payload, json::parse_value(request->payload));
    // Only a full schedule save or a schedule patch can carry a revision.
    const bool full_save = has_tag(payload, "task_schedule");
    if (!full_save && !has_tag(payload, "task_schedule_patch"))
        return revision_mismatch();
    // The stored reply must be taken at the revision's instant and for the plan's date, and it
    // must contain the revised template.
    APP_ASSIGN_OR_RETURN(ts::DailyTasks saved, ts::read_daily_tasks(request->result));
    APP_ASSIGN_OR_RETURN(Instant saved_at, parse_rfc3339(saved.now));
    if (saved_at != revision.effective_at || saved.date != replay.plan.local_date
        || !ts::find_equal_template(revised, saved.schedule.templates))
        return revision_mismatch();
    // For a full save, the sent schedule must match the saved one in its enabled flag, its
    // template count and its templates; a patch skips this check. A payload holding only the tag
    // passes a null value to the conversion.
    if (full_save) {
        APP_ASSIGN_OR_RETURN(ts::TaskSchedule sent,
            ts::task_schedule_from_stored_value(payload.size() > 1 ? payload[1] : nlohmann::json()));
        if (sent.enabled != saved.schedule.enabled || sent.templates.size() != saved.schedule.templates.size()
            || !ts::task_templates_equal(sent.templates, saved.schedule.templates))
            return revision_mismatch();
    }

    // The recorded protected_until must equal the one recomputed from the retained open tasks, and
    // both must be empty together.
    APP_ASSIGN_OR_RETURN(std::optional<Instant> protected_until, check_retained_slots(replay, revision, saved));
    if (revision.protected_until != protected_until)
        return revision_mismatch();
    // The layout after this revision; check_touched_slots and the loop below compare against it.
    APP_ASSIGN_OR_RETURN(std::vector<PlanSlot> revised_slots, apply_plan_revision(replay.plan, replay.slots, revision));
    APP_TRY(check_touched_slots(replay, revision, revised_slots));
    // Every slot of the revised template in the new layout must have its task in the saved reply.
    for (const PlanSlot& slot : revised_slots) {
        if (slot.template_id == revised.id && find_slot_task(saved.tasks, slot) == nullptr)
            return revision_mismatch();
    }
    // The new layout becomes the base for the plan's next revision.
    replay.slots = std::move(revised_slots);
    return {};
}

// What the revision replay reads of the whole document, prepared once for all plans.
struct ReplayInputs {
    std::vector<ParsedRequest> requests;
    std::multimap<std::string, const ts::TaskOccurrence*, std::less<>> occurrences_by_id;
    std::map<std::string, const store::Request*, std::less<>> first_request;

    // Nothing is prepared when no plan has a revision to replay.
    ReplayInputs(const TaskBackupView& backup, bool needed)
    {
        if (!needed)
            return;
        // first_request keeps the earliest request for each id, because emplace does not replace
        // an existing key.
        requests = parse_requests(backup.requests);
        for (const ts::TaskOccurrence& occurrence : backup.occurrences)
            occurrences_by_id.emplace(occurrence.id, &occurrence);
        for (const store::Request& request : backup.requests)
            first_request.emplace(request.id, &request);
    }
};

Result<void> replay_plan_revisions(
    const TaskBackupView& backup, const ReplayInputs& inputs, const ts::TaskDayPlan& plan, Instant now)
{
    // Documents of schema version 7 or lower may not carry revisions.
    if (backup.schema_version <= 7 && !plan.revisions.empty())
        return revision_mismatch();
    APP_ASSIGN_OR_RETURN(std::vector<LaidOutSlot> laid_out, lay_out_plan_slots(plan));
    RevisionReplay replay { backup, inputs.requests, inputs.occurrences_by_id, inputs.first_request, plan,
        plan.templates, {} };
    // In the initial layout, each laid-out slot counts as planned at the plan's creation time.
    for (LaidOutSlot& slot : laid_out)
        replay.slots.push_back(
            PlanSlot { std::move(slot.template_id), std::move(slot.slot_key), slot.due_at, plan.created_at });
    Instant previous = plan.created_at;
    std::set<std::pair<std::string, std::string>> seen;
    for (const ts::TaskPlanRevision& revision : plan.revisions) {
        // Revision times must not decrease from plan creation and must lie no later than now plus
        // the clock allowance. One request may revise a given template only once.
        if (revision.effective_at < previous || revision.effective_at > now.plus_seconds(kClockAllowanceSeconds)
            || !seen.emplace(revision.request_id, revision.template_.id).second)
            return revision_mismatch();
        APP_TRY(replay_revision(replay, revision));
        previous = revision.effective_at;
    }
    return {};
}

} // namespace

// Builds the replay inputs for this one plan; validate_backup_tasks builds them once for all plans
// instead.
Result<void> verify_day_plan_revisions(const TaskBackupView& backup, const ts::TaskDayPlan& plan, Instant now)
{
    const ReplayInputs inputs(backup, !plan.revisions.empty());
    return replay_plan_revisions(backup, inputs, plan, now);
}

const store::Request* find_snooze_request(
    const std::vector<store::Request>& requests, const ts::TaskOccurrence& occurrence)
{
    // Without a snooze request id there is no request to find, and null is returned.
    if (!occurrence.snooze_request_id)
        return nullptr;
    return ts::find_request_by_id(requests, *occurrence.snooze_request_id);
}

bool find_snoozed_occurrence(const std::vector<ts::DailyTask>& tasks, std::string_view id, Instant until)
{
    // The until time is compared as offset text, so the reply must hold exactly that text, not
    // just the same instant.
    const std::string text = format_rfc3339_offset(until);
    for (const ts::DailyTask& task : tasks) {
        if (task.id == id && task.status == ts::kStatusSnoozed && task.snoozed_until && *task.snoozed_until == text)
            return true;
    }
    return false;
}

namespace {

// The evidence check with the occurrence's snooze request already looked up.
Result<void> check_task_evidence(
    const TaskBackupView& backup, const ts::TaskOccurrence& o, Instant now, const store::Request* snooze_request)
{
    const Instant limit = now.plus_seconds(kClockAllowanceSeconds);
    // Rule version 0 occurrences carry no availability, snooze or migration data. From schema 6
    // on, they must also be finished: completed, skipped or expired.
    if (o.rule_version == 0) {
        if (o.available_at || o.snoozed_at || o.migrated_at || o.snooze_count != 0 || o.snooze_request_id)
            return evidence_invalid();
        if (backup.schema_version >= 6 && o.status != ts::kStatusCompleted && o.status != ts::kStatusSkipped
            && o.status != ts::kStatusExpired)
            return evidence_invalid();
        return {};
    }
    // Only rule versions 0, 2 and 3 have evidence rules; any other value, 1 included, fails.
    if (o.rule_version != 2 && o.rule_version != 3)
        return evidence_invalid();
    // Versions 2 and 3 need schema 6 or later, at most one snooze, an availability not before the
    // due time, and a deadline 600 seconds after availability.
    if (backup.schema_version < 6 || o.snooze_count > 1 || !o.available_at
        || o.deadline != o.available_at->plus_seconds(kRewardWindowSeconds) || o.due_at > *o.available_at)
        return evidence_invalid();
    const std::optional<Instant>& start = backup.state.achievements_start_at;
    // A migrated occurrence must be migrated exactly at the achievements start, no later than the
    // limit, not before its creation, and not completed before the migration. Version 3 also needs
    // exactly one snooze.
    if (o.migrated_at) {
        if (o.migrated_at != start || *o.migrated_at > limit || *o.migrated_at < o.created_at
            || (o.completed_at && *o.completed_at < *o.migrated_at) || (o.rule_version == 3 && o.snooze_count != 1))
            return evidence_invalid();
    } else if (!start || o.created_at < *start || o.rule_version == 3) {
        // An unmigrated occurrence must be version 2 and created at or after an achievements
        // start, which must be set.
        return evidence_invalid();
    }
    // Without a snooze, and always for version 3, availability equals the due time and no snooze
    // fields are set.
    if (o.rule_version == 3 || o.snooze_count == 0) {
        if (*o.available_at != o.due_at || o.snoozed_at || o.snooze_request_id || o.snoozed_until)
            return evidence_invalid();
        return {};
    }
    if (!o.snoozed_at || *o.snoozed_at < o.due_at)
        return evidence_invalid();
    const Instant snoozed_at = *o.snoozed_at;
    // For a due time of 10:00, a snooze at or before the migration may come up to 10:30 inclusive.
    // An ordinary snooze must come before 10:10.
    const bool before_migration = o.migrated_at && snoozed_at <= *o.migrated_at;
    if (before_migration ? snoozed_at > o.due_at.plus_seconds(kMigratedSnoozeWindowSeconds)
                         : snoozed_at >= o.due_at.plus_seconds(kRewardWindowSeconds))
        return evidence_invalid();
    // The snooze moves availability to snoozed_at plus 600 seconds, which must also be
    // snoozed_until; a snooze at 10:05 gives 10:15.
    if (snoozed_at > limit || *o.available_at != snoozed_at.plus_seconds(kRewardWindowSeconds)
        || o.snoozed_until != o.available_at)
        return evidence_invalid();
    // The snooze needs its request: a ["task_snooze", id] payload, a reply time equal to
    // snoozed_at, and a reply listing the task as snoozed until the availability.
    const store::Request* request = snooze_request;
    if (request == nullptr)
        return evidence_invalid();
    APP_ASSIGN_OR_RETURN(nlohmann::json payload, json::parse_value(request->payload));
    if (!is_action_pair(payload, "task_snooze", o.id))
        return evidence_invalid();
    APP_ASSIGN_OR_RETURN(ts::TaskActionResult result, ts::read_task_action_result(request->result));
    APP_ASSIGN_OR_RETURN(Instant at, parse_rfc3339(result.snapshot.now));
    if (at != snoozed_at || !find_snoozed_occurrence(result.tasks.tasks, o.id, *o.available_at))
        return evidence_invalid();
    return {};
}

} // namespace

Result<void> validate_backup_task_evidence(const TaskBackupView& backup, const ts::TaskOccurrence& o, Instant now)
{
    // This form finds the snooze request with find_snooze_request; check_occurrence passes an
    // indexed lookup instead.
    return check_task_evidence(backup, o, now, find_snooze_request(backup.requests, o));
}

namespace {

// The document's lists indexed once, so that a large document is checked in time that grows with its
// size rather than with its square. Each index keeps what a search from the list's start would find.
struct DocumentIndex {
    std::map<std::string, std::vector<const ts::TaskOccurrence*>, std::less<>> occurrences_by_date;
    std::map<std::string, const ts::TaskOccurrence*, std::less<>> first_occurrence;
    std::map<std::string, std::vector<const store::Entry*>, std::less<>> entries_by_key;
    std::map<std::string, const store::Request*, std::less<>> first_request;
    std::map<std::string, const ts::TaskDayPlan*, std::less<>> first_plan;

    explicit DocumentIndex(const TaskBackupView& backup)
    {
        // emplace keeps the first plan per date and the first occurrence and request per id. The
        // by-date and by-key lists keep document order.
        for (const ts::TaskDayPlan& plan : backup.day_plans)
            first_plan.emplace(plan.local_date, &plan);
        for (const ts::TaskOccurrence& occurrence : backup.occurrences) {
            occurrences_by_date[occurrence.local_date].push_back(&occurrence);
            first_occurrence.emplace(occurrence.id, &occurrence);
        }
        for (const store::Entry& entry : backup.entries)
            entries_by_key[entry.source_key].push_back(&entry);
        for (const store::Request& request : backup.requests)
            first_request.emplace(request.id, &request);
    }

    const std::vector<const ts::TaskOccurrence*>& of_date(std::string_view date) const
    {
        // A date without occurrences yields a shared empty list, so the lookup inserts nothing.
        static const std::vector<const ts::TaskOccurrence*> none;
        const auto found = occurrences_by_date.find(date);
        return found == occurrences_by_date.end() ? none : found->second;
    }

    template<typename Map> static auto find_in(const Map& map, std::string_view key) -> typename Map::mapped_type
    {
        const auto found = map.find(key);
        // An absent key yields a value-initialized result: null for the pointer maps and an empty
        // vector for entries_by_key.
        return found == map.end() ? typename Map::mapped_type {} : found->second;
    }
};

// Running totals of the occurrence walk. It holds the awarded growth and minor amount per date and
// the total earned, the ledger keys paid, the ids and (template, date, slot) triples seen, and
// (date, completed_seq) pairs, which keep sequence numbers unique within a date.
struct RewardReplay {
    std::map<std::string, std::uint64_t> growth_by_date;
    std::map<std::string, std::int64_t> minor_by_date;
    std::int64_t earned = 0;
    std::set<std::string> paid_keys;
    std::set<std::string> ids;
    std::set<std::tuple<std::string, std::string, std::string>> slots;
    std::set<std::pair<std::string, std::uint64_t>> sequence;
    // The work day of each rule (by position), month and date already looked at: the tasks of one day
    // share it, and building it lays the rule's calendar over the month each time.
    std::map<std::tuple<std::size_t, std::string, std::string>, domain::DaySchedule> days;
};

Result<const domain::DaySchedule*> work_day_of(RewardReplay& replay, const store::Rule& rule, std::size_t position,
    const std::string& month, const std::string& local_date, LocalDate date)
{
    auto key = std::make_tuple(position, month, local_date);
    // A cached day is returned by pointer; std::map nodes do not move when others are inserted, so
    // earlier pointers stay valid.
    if (const auto found = replay.days.find(key); found != replay.days.end())
        return &found->second;
    const domain::Settings settings = store::day_calendar(rule, month);
    APP_ASSIGN_OR_RETURN(domain::DaySchedule day, domain::work_day_for_date(settings, date));
    return &replay.days.emplace(std::move(key), std::move(day)).first->second;
}

Result<void> check_plan(const TaskBackupView& backup, const DocumentIndex& index, const ReplayInputs& inputs,
    const ts::TaskDayPlan& plan, Instant now, std::set<std::string>& dates)
{
    const store::State& state = backup.state;
    // A plan date must be 10 characters long and may appear only once across the document's plans.
    if (plan.local_date.size() != 10 || !dates.insert(plan.local_date).second)
        return mismatch();
    APP_TRY(ts::validate_task_schedule(ts::TaskSchedule { true, plan.templates }));
    const store::Rule* rule = ts::find_rule_by_id(state.rules, plan.rule_id);
    if (rule == nullptr)
        return mismatch();
    APP_ASSIGN_OR_RETURN(LocalDate date, parse_date(plan.local_date));
    // The rule's calendar for the plan's month, the first 7 characters of its date, must give the
    // plan's timezone and exactly its work intervals, in order.
    const domain::Settings settings = store::day_calendar(*rule, std::string_view(plan.local_date).substr(0, 7));
    if (plan.timezone != settings.timezone)
        return mismatch();
    APP_ASSIGN_OR_RETURN(domain::DaySchedule day, domain::work_day_for_date(settings, date));
    bool same_intervals = day.intervals.size() == plan.intervals.size();
    for (std::size_t i = 0; same_intervals && i < day.intervals.size(); ++i)
        same_intervals
            = day.intervals[i].start == plan.intervals[i].start && day.intervals[i].end == plan.intervals[i].end;
    if (!same_intervals)
        return mismatch();
    // Creation must be no later than now plus the allowance and after adoption. A non-legacy plan
    // also may not be created before its rule starts.
    if (plan.created_at > now.plus_seconds(kClockAllowanceSeconds) || !state.adopted_at
        || plan.created_at < *state.adopted_at || (!plan.legacy && plan.created_at < rule->starts_at))
        return mismatch();
    // Revisions are replayed first; plan_day_slots then gives the slots the occurrences must fill.
    APP_TRY(replay_plan_revisions(backup, inputs, plan, now));
    APP_ASSIGN_OR_RETURN(std::vector<PlanSlot> slots, plan_day_slots(plan));
    const std::vector<const ts::TaskOccurrence*>& of_date = index.of_date(plan.local_date);
    // The date's occurrences must equal the slots in number. Each slot needs an occurrence with
    // the same template, key and due time, created at the slot's planned time.
    if (of_date.size() != slots.size())
        return mismatch();
    for (const PlanSlot& slot : slots) {
        const bool filled = std::any_of(of_date.begin(), of_date.end(), [&](const ts::TaskOccurrence* o) {
            return o->template_id == slot.template_id && o->slot_key == slot.slot_key && o->due_at == slot.due_at
                && o->created_at == slot.planned_at;
        });
        if (!filled)
            return mismatch();
    }
    return {};
}

// The payment of one completed occurrence in the ledger and in its own stored task action result.
Result<void> check_payment(const DocumentIndex& index, const ts::TaskOccurrence& o, std::uint64_t growth,
    std::int64_t minor, RewardReplay& replay)
{
    // The ledger key is "task:" followed by the occurrence id.
    const std::string key = "task:" + o.id;
    const std::vector<const store::Entry*> rows = DocumentIndex::find_in(index.entries_by_key, key);
    // A positive minor reward needs exactly one ledger row. The row must be of kind task_reward,
    // with that amount, the completion time, no item, the same request and the occurrence's date
    // as its day key. No minor reward means no row.
    if (minor > 0) {
        if (rows.size() != 1)
            return mismatch();
        const store::Entry& row = *rows.front();
        if (row.kind != "task_reward" || row.amount != minor || row.created_at != o.completed_at || row.item_id
            || row.request_id != o.request_id || !row.day_key || row.day_key->size() != 10
            || *row.day_key != o.local_date)
            return mismatch();
        // Recorded so that validate_backup_tasks can reject any task_reward row that no occurrence
        // paid.
        replay.paid_keys.insert(key);
    } else if (!rows.empty()) {
        return mismatch();
    }

    // request_id was checked present by check_occurrence. The completion request must be
    // ["task_complete", id], and its reply must state the same growth, minor amount and time, plus
    // an award entry for this occurrence.
    const store::Request* request = DocumentIndex::find_in(index.first_request, *o.request_id);
    if (request == nullptr)
        return mismatch();
    APP_ASSIGN_OR_RETURN(nlohmann::json payload, json::parse_value(request->payload));
    if (!is_action_pair(payload, "task_complete", o.id))
        return mismatch();
    APP_ASSIGN_OR_RETURN(ts::TaskActionResult result, ts::read_task_action_result(request->result));
    if (result.awarded_growth != growth)
        return mismatch();
    APP_ASSIGN_OR_RETURN(std::uint64_t awarded_minor, domain::parse_minor_amount(result.awarded_minor));
    if (awarded_minor != static_cast<std::uint64_t>(minor))
        return mismatch();
    APP_ASSIGN_OR_RETURN(Instant at, parse_rfc3339(result.snapshot.now));
    if (at != *o.completed_at || !ts::find_completed_task_award(result.tasks.tasks, o))
        return mismatch();
    return {};
}

Result<void> check_occurrence(const TaskBackupView& backup, const DocumentIndex& index, const ts::TaskOccurrence& o,
    Instant now, RewardReplay& replay)
{
    const store::State& state = backup.state;
    const Instant limit = now.plus_seconds(kClockAllowanceSeconds);
    APP_ASSIGN_OR_RETURN(LocalDate date, parse_date(o.local_date));
    APP_ASSIGN_OR_RETURN(TimeZone zone, parse_zone(o.timezone));
    APP_ASSIGN_OR_RETURN(ts::TaskTemplateInfo info, ts::task_template_info(o.template_id));

    const std::optional<std::size_t> position = ts::rule_position_by_id(state.rules, o.rule_id);
    // An occurrence needs a known rule, a hyphenated id unique in the document, and a unique
    // (template, date, slot) triple. Its date must equal the due time's local date in its zone.
    if (!position || !is_uuid(o.id) || !replay.ids.insert(o.id).second
        || !replay.slots.emplace(o.template_id, o.local_date, o.slot_key).second || o.local_date.size() != 10
        || format_local_date(zone.local_date(o.due_at)) != o.local_date)
        return mismatch();
    const store::Rule& rule = state.rules[*position];
    if (o.timezone != rule.settings.timezone)
        return mismatch();
    // Rule versions below 2 follow the first task rules, with a deadline exactly 1800 seconds
    // after the due time.
    const bool first_rules = o.rule_version < 2;
    if (first_rules && o.deadline != o.due_at.plus_seconds(kFirstRulesWindowSeconds))
        return mismatch();
    // Creation must come after adoption and no later than the limit. The reward amounts must equal
    // the template's, and the status must be one of the five known ones.
    if (o.created_at > limit || !state.adopted_at || o.created_at < *state.adopted_at
        || o.reward_growth != info.reward_growth || o.reward_minor != info.reward_minor
        || (o.status != ts::kStatusPending && o.status != ts::kStatusSnoozed && o.status != ts::kStatusSkipped
            && o.status != ts::kStatusExpired && o.status != ts::kStatusCompleted))
        return mismatch();
    if (o.reminded_at && (*o.reminded_at < o.created_at || *o.reminded_at > limit))
        return mismatch();
    // Under the first rules, snoozed_until is present exactly when the status is snoozed.
    if (first_rules && o.snoozed_until.has_value() != (o.status == ts::kStatusSnoozed))
        return mismatch();
    if (o.snoozed_until
        && (*o.snoozed_until < o.created_at || *o.snoozed_until > now.plus_seconds(kSnoozeAllowanceSeconds)))
        return mismatch();
    APP_TRY(check_task_evidence(backup, o, now,
        o.snooze_request_id ? DocumentIndex::find_in(index.first_request, *o.snooze_request_id) : nullptr));
    // A plan must exist for the date. For non-legacy plans, reward eligibility must equal whether
    // the due time is at or after creation.
    const ts::TaskDayPlan* plan = DocumentIndex::find_in(index.first_plan, o.local_date);
    if (plan == nullptr || (!plan->legacy && o.reward_eligible != (o.due_at >= o.created_at)))
        return mismatch();

    // An occurrence that is not completed carries no completion data and no award.
    if (o.status != ts::kStatusCompleted) {
        if (o.completed_at || o.request_id || o.awarded_growth != 0 || o.awarded_minor != 0 || o.completed_seq != 0)
            return mismatch();
        return {};
    }
    if (!o.completed_at || !o.request_id)
        return mismatch();
    const Instant done = *o.completed_at;
    // Completion must come after creation and the rule's start, and no later than the limit. The
    // first rules accept it from 1800 seconds before the due time; later rules accept it from the
    // opening instant until before the deadline.
    bool in_window = done >= o.created_at && done <= limit && done >= rule.starts_at;
    if (first_rules)
        in_window = in_window && done >= o.due_at.minus_seconds(kFirstRulesWindowSeconds);
    else
        in_window = in_window && done >= o.opening_instant() && done < o.deadline;
    // The completion must also fall on the occurrence's local date and carry a nonzero sequence
    // unique within that date. It may not come after the next rule's start.
    if (!in_window || format_local_date(zone.local_date(done)) != o.local_date || o.completed_seq == 0
        || !replay.sequence.emplace(o.local_date, o.completed_seq).second
        || (*position + 1 < state.rules.size() && done > state.rules[*position + 1].starts_at))
        return mismatch();

    // The month comes from the due time's local date in the occurrence's zone.
    const std::string month = format_year_month(year_month_of(zone.local_date(o.due_at)));
    APP_ASSIGN_OR_RETURN(
        const domain::DaySchedule* day, work_day_of(replay, rule, *position, month, o.local_date, date));
    // The first rules count the deadline instant itself as on time; later rules do not.
    const bool before_deadline = first_rules ? done <= o.deadline : done < o.deadline;
    std::uint64_t growth = 0;
    std::int64_t minor = 0;
    // The daily totals grow in the order that validate_backup_tasks sorts occurrences, so that
    // order decides which completion gets clamped.
    std::uint64_t& date_growth = replay.growth_by_date[o.local_date];
    std::int64_t& date_minor = replay.minor_by_date[o.local_date];
    // Only eligible, on-time tasks due within the day's intervals earn a reward, clamped to what
    // is left of the daily caps. With 70 growth already awarded on that date and a template worth
    // 15, growth is 10; once 12000 minor is reached, minor is 0.
    if (o.reward_eligible && before_deadline && ts::due_within_intervals(day->intervals, o)) {
        growth = std::min(info.reward_growth, date_growth >= kDailyGrowthCap ? 0 : kDailyGrowthCap - date_growth);
        minor = std::min(info.reward_minor, std::max<std::int64_t>(0, kDailyMinorCap - date_minor));
    }
    if (o.awarded_growth != growth || o.awarded_minor != minor)
        return mismatch();
    date_growth += growth;
    date_minor += minor;
    // An error from add_amount ends the check.
    APP_ASSIGN_OR_RETURN(replay.earned, store::add_amount(replay.earned, minor));
    return check_payment(index, o, growth, minor, replay);
}

Result<void> check_task_requests(const TaskBackupView& backup, const DocumentIndex& index)
{
    for (const store::Request& request : backup.requests) {
        // Every request payload must parse as JSON, not only task completions.
        APP_ASSIGN_OR_RETURN(nlohmann::json payload, json::parse_value(request.payload));
        if (!has_tag(payload, "task_complete"))
            continue;
        APP_ASSIGN_OR_RETURN(ts::TaskActionResult result, ts::read_task_action_result(request.result));
        if (payload.size() < 2 || !payload[1].is_string())
            return mismatch();
        const ts::TaskOccurrence* o
            = DocumentIndex::find_in(index.first_occurrence, payload[1].get_ref<const std::string&>());
        // A completion must name, by text id, an occurrence that ended completed or skipped. Any
        // request other than the one that paid it must report zero growth and zero minor.
        if (o == nullptr || (o->status != ts::kStatusCompleted && o->status != ts::kStatusSkipped))
            return mismatch();
        const bool paid_here = o->request_id == request.id;
        const std::uint64_t growth = paid_here ? o->awarded_growth : 0;
        const std::int64_t minor = paid_here ? o->awarded_minor : 0;
        if (result.awarded_growth != growth)
            return mismatch();
        APP_ASSIGN_OR_RETURN(std::uint64_t awarded_minor, domain::parse_minor_amount(result.awarded_minor));
        if (awarded_minor != static_cast<std::uint64_t>(minor))
            return mismatch();
    }
    return {};
}

} // namespace

Result<void> validate_backup_tasks(const TaskBackupView& backup, Instant now)
{
    // Schema version 2 or lower carries no task data: no schedule, occurrences, plans, earned or
    // growth totals, nor task reward rows.
    if (backup.schema_version <= 2) {
        const bool rewarded = std::any_of(backup.entries.begin(), backup.entries.end(),
            [](const store::Entry& entry) { return entry.kind == "task_reward"; });
        if (backup.schedule || !backup.occurrences.empty() || !backup.day_plans.empty() || backup.state.task_earned != 0
            || !backup.state.task_growth.empty() || rewarded)
            return mismatch();
        return {};
    }
    if (backup.schedule)
        APP_TRY(ts::validate_task_schedule(*backup.schedule));
    if (backup.occurrences.size() > kMaxOccurrences)
        return mismatch();

    std::vector<const ts::TaskOccurrence*> ordered;
    ordered.reserve(backup.occurrences.size());
    for (const ts::TaskOccurrence& occurrence : backup.occurrences)
        ordered.push_back(&occurrence);
    // Occurrences are walked in compare_day_sequence order; stable_sort keeps document order among
    // equal ones, so the clamping is reproducible.
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const ts::TaskOccurrence* a, const ts::TaskOccurrence* b) { return ts::compare_day_sequence(*a, *b); });

    const DocumentIndex index(backup);
    // Replay inputs are built once for all plans, and only if some plan has revisions.
    const ReplayInputs inputs(backup,
        std::any_of(backup.day_plans.begin(), backup.day_plans.end(),
            [](const ts::TaskDayPlan& plan) { return !plan.revisions.empty(); }));
    // Collects plan dates so that check_plan can reject a second plan for the same date.
    std::set<std::string> dates;
    for (const ts::TaskDayPlan& plan : backup.day_plans)
        APP_TRY(check_plan(backup, index, inputs, plan, now, dates));

    RewardReplay replay;
    for (const ts::TaskOccurrence* occurrence : ordered)
        APP_TRY(check_occurrence(backup, index, *occurrence, now, replay));

    // Dates with zero growth are dropped before comparing, so the state's growth map must hold no
    // zero entries.
    std::erase_if(replay.growth_by_date, [](const auto& item) { return item.second == 0; });
    if (replay.growth_by_date != backup.state.task_growth || replay.earned != backup.state.task_earned)
        return mismatch();
    // Every task_reward row must have been matched by an occurrence's payment.
    for (const store::Entry& entry : backup.entries) {
        if (entry.kind == "task_reward" && !replay.paid_keys.contains(entry.source_key))
            return mismatch();
    }
    return check_task_requests(backup, index);
}

} // namespace app::task_replanning
