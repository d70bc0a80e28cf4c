#pragma once

// Small linear searches and orderings over lists of records in memory. Each is a named function so
// that every caller applies the same match condition: texts compare byte for byte, instants whole, the
// list is read from its first element, and the first element that meets the whole condition wins.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/time/instant.hpp"
#include "store/entry.hpp"
#include "store/request_log.hpp"
#include "store/state.hpp"
#include "task_statistics/task_records.hpp"

namespace app::task_statistics {

const DailyTask* find_task_by_id(const std::vector<DailyTask>& tasks, std::string_view id);
bool find_reminder_task(const std::vector<DailyTask>& tasks, std::string_view id);
// Whether the tasks of a stored action result show the occurrence completed with exactly its awards
// (the minor units as canonical decimal text).
bool find_completed_task_award(const std::vector<DailyTask>& tasks, const TaskOccurrence& occurrence);
// Whether an entry has the id, status "completed" and is enabled.
bool completed_task_in_result(const std::vector<DailyTask>& tasks, std::string_view id);
const TaskOccurrence* find_occurrence_by_id(const std::vector<TaskOccurrence>& occurrences, std::string_view id);
const TaskOccurrence* find_occurrence_by_slot(
    const std::vector<TaskOccurrence>& occurrences, std::string_view template_id, std::string_view slot_key);
// The plan of the date created exactly at `created_at`, when that is not later than `bound`.
const TaskDayPlan* find_day_plan(
    const std::vector<TaskDayPlan>& plans, std::string_view local_date, Instant created_at, Instant bound);
const TaskTemplate* find_template_entry(const std::vector<TaskTemplate>& templates, std::string_view id);
const store::Rule* find_rule_by_id(const store::RuleList& rules, std::string_view id);
std::optional<std::size_t> rule_position_by_id(const store::RuleList& rules, std::string_view id);
const store::Request* find_request_by_id(const std::vector<store::Request>& requests, std::string_view id);

// Walks the "earn" entries of a ledger list one by one; once past the last it keeps answering none.
class EarnEntryCursor {
public:
    explicit EarnEntryCursor(const std::vector<store::Entry>& entries)
        : m_entries(&entries)
    {
    }
    const store::Entry* next_earn_entry();

private:
    const std::vector<store::Entry>* m_entries;
    std::size_t m_next = 0;
};

// The signed decimal text of a minor amount: no leading zeros, no plus sign, "-" before a negative one.
std::string minor_text(std::int64_t amount);

// Completion order: no completion time first, then earlier completion; ties by the id of the
// occurrence's reward row in `entries` ("task:{id}", first match, 0 when none). Strict; for stable sorts.
std::function<bool(const TaskOccurrence&, const TaskOccurrence&)> compare_completions(
    const std::vector<store::Entry>& entries);
// Day-sequence order: local date text, then completion number, then completion time (none first).
bool compare_day_sequence(const TaskOccurrence& a, const TaskOccurrence& b);
// The occurrences whose status is exactly "completed", in list order, by reference.
std::vector<const TaskOccurrence*> collect_completed_occurrences(const std::vector<TaskOccurrence>& occurrences);
// The occurrences of `template_id` that replanning at `now` must keep: due at or before now, no longer
// pending, snoozed at least once, or already presented.
std::vector<const TaskOccurrence*> collect_retained_occurrences(
    const std::vector<TaskOccurrence>& occurrences, std::string_view template_id, Instant now);

} // namespace app::task_statistics
