/*
 * Declares the JSON layout of the compact task-action result and converts between it and the whole
 * TaskActionResult. compact_task_action_result keeps the snapshot's clock, adoption, revision and
 * wallet, the task list's date, the single task the action named, the awards and the notice.
 * Writing and reading both go through the record declarations here. expand_compact_result rebuilds
 * a TaskActionResult from the compact form, marked as compact and with the dropped parts left
 * empty or at their defaults.
 */
#include "task_statistics/compact_action_result.hpp"

#include "domain/wallet_records_json.hpp"

namespace app::task_statistics {

namespace j = app::json;

// Each declaration is a function-local static, built once on first use and then shared by every
// read and write.
const j::RecordDecl<CompactSnapshot>& json_record(j::Tag<CompactSnapshot>)
{
    using C = CompactSnapshot;
    static const j::RecordDecl<C> decl { "CompactSnapshot",
        {
            j::required("now", &C::now),
            j::required("adopted", &C::adopted),
            j::required("revision", &C::revision),
            j::required("wallet", &C::wallet),
        } };
    return decl;
}

const j::RecordDecl<CompactDailyTask>& json_record(j::Tag<CompactDailyTask>)
{
    using C = CompactDailyTask;
    // On reading, slotKey defaults to empty, so a stored compact task without one still parses.
    // snoozedUntil is left out of the written text when there is none.
    static const j::RecordDecl<C> decl { "CompactDailyTask",
        {
            j::required("id", &C::id),
            j::required("templateId", &C::template_id),
            j::defaulted("slotKey", &C::slot_key, std::string()),
            j::required("dueAt", &C::due_at),
            j::required("status", &C::status),
            j::required("enabled", &C::enabled),
            j::optional("snoozedUntil", &C::snoozed_until).omitted_when_none(),
            j::required("awardedGrowth", &C::awarded_growth),
            j::required("awardedMinor", &C::awarded_minor),
        } };
    return decl;
}

const j::RecordDecl<CompactDailyTasks>& json_record(j::Tag<CompactDailyTasks>)
{
    using C = CompactDailyTasks;
    static const j::RecordDecl<C> decl { "CompactDailyTasks",
        {
            j::required("date", &C::date),
            j::required("tasks", &C::tasks),
        } };
    return decl;
}

const j::RecordDecl<CompactTaskActionResult>& json_record(j::Tag<CompactTaskActionResult>)
{
    using C = CompactTaskActionResult;
    static const j::RecordDecl<C> decl { "CompactTaskActionResult",
        {
            j::required("snapshot", &C::snapshot),
            j::required("tasks", &C::tasks),
            j::required("awardedGrowth", &C::awarded_growth),
            j::required("awardedMinor", &C::awarded_minor),
            j::required("notice", &C::notice),
        } };
    return decl;
}

CompactTaskActionResult compact_task_action_result(const TaskActionResult& result, std::string_view occurrence_id)
{
    // Only the first task whose id equals occurrence_id is kept. If none matches, the list stays
    // empty but keeps its date, and the result still carries the awards and the notice.
    CompactTaskActionResult out;
    out.snapshot.now = result.snapshot.now;
    out.snapshot.adopted = result.snapshot.adopted;
    out.snapshot.revision = result.snapshot.revision;
    out.snapshot.wallet = result.snapshot.wallet;
    out.tasks.date = result.tasks.date;
    for (const DailyTask& task : result.tasks.tasks) {
        if (task.id != occurrence_id)
            continue;
        out.tasks.tasks.push_back(CompactDailyTask { task.id, task.template_id, task.slot_key, task.due_at, task.status,
            task.enabled, task.snoozed_until, task.awarded_growth, task.awarded_minor });
        break;
    }
    out.awarded_growth = result.awarded_growth;
    out.awarded_minor = result.awarded_minor;
    out.notice = result.notice;
    return out;
}

std::string write_compact_task_action_result_json(const CompactTaskActionResult& record)
{
    return j::write_record(record);
}

// Text that does not fit the declared layout fails with the record reader's error.
Result<CompactTaskActionResult> read_compact_task_action_result(std::string_view text)
{
    return j::read_record<CompactTaskActionResult>(text);
}

TaskActionResult expand_compact_result(const CompactTaskActionResult& compact)
{
    // compact is set to true so the rebuilt result can be told apart from a whole one. Owned item
    // and character ids come back empty, and every DailyTask field that the compact form does not
    // keep stays at its default value.
    TaskActionResult out;
    out.compact = true;
    out.snapshot.now = compact.snapshot.now;
    out.snapshot.adopted = compact.snapshot.adopted;
    out.snapshot.revision = compact.snapshot.revision;
    out.snapshot.wallet = compact.snapshot.wallet;
    out.snapshot.owned_item_ids.clear();
    out.snapshot.owned_character_ids.clear();
    out.tasks.date = compact.tasks.date;
    for (const CompactDailyTask& kept : compact.tasks.tasks) {
        DailyTask task;
        task.id = kept.id;
        task.template_id = kept.template_id;
        task.slot_key = kept.slot_key;
        task.due_at = kept.due_at;
        task.status = kept.status;
        task.enabled = kept.enabled;
        task.snoozed_until = kept.snoozed_until;
        task.awarded_growth = kept.awarded_growth;
        task.awarded_minor = kept.awarded_minor;
        out.tasks.tasks.push_back(std::move(task));
    }
    out.awarded_growth = compact.awarded_growth;
    out.awarded_minor = compact.awarded_minor;
    out.notice = compact.notice;
    return out;
}

} // namespace app::task_statistics
