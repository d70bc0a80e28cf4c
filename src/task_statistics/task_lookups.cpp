/*
 * Finds records in caller-owned vectors by running one predicate over the list through
 * `first_match`, which returns a pointer into that vector or null. A returned pointer stays valid
 * only while the vector is not resized, reordered or destroyed. The orderings return strict
 * comparisons for sorting, and `compare_completions` captures a reward-id map built once per sort.
 * `EarnEntryCursor` keeps a pointer to its entry list and an index, so the list must outlive the
 * cursor.
 */
#include "task_statistics/task_lookups.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace app::task_statistics {

namespace {

// The return type is deduced from `&*list.begin()`, so for a const list it is a pointer to a const
// element. Null means no element met the predicate; an empty list always gives null.
template<typename List, typename Pred> auto first_match(const List& list, Pred pred) -> decltype(&*list.begin())
{
    auto found = std::find_if(list.begin(), list.end(), pred);
    return found == list.end() ? nullptr : &*found;
}

// Absent before present; present values in time order.
int compare_optional_instants(const std::optional<Instant>& a, const std::optional<Instant>& b)
{
    // When either side is absent the result is the difference of the presence flags: both absent
    // gives 0, absent against present gives -1, present against absent gives 1.
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    return *a < *b ? -1 : (*b < *a ? 1 : 0);
}

} // namespace

const DailyTask* find_task_by_id(const std::vector<DailyTask>& tasks, std::string_view id)
{
    return first_match(tasks, [&](const DailyTask& t) { return t.id == id; });
}

bool find_reminder_task(const std::vector<DailyTask>& tasks, std::string_view id)
{
    // The id and the reminder flag are tested together, so an earlier entry with the same id but
    // no reminder flag does not stop the search for a later eligible one.
    return first_match(tasks, [&](const DailyTask& t) { return t.id == id && t.reminder_eligible; }) != nullptr;
}

bool find_completed_task_award(const std::vector<DailyTask>& tasks, const TaskOccurrence& occurrence)
{
    // The occurrence holds its minor award as an integer and the task entry holds it as text, so
    // the integer is turned to text first. For example 150 becomes "150", and a stored "0150" or
    // "+150" would not match.
    const std::string awarded = minor_text(occurrence.awarded_minor);
    return first_match(tasks, [&](const DailyTask& t) {
        return t.id == occurrence.id && t.status == kStatusCompleted && t.awarded_growth == occurrence.awarded_growth
            && t.awarded_minor == awarded;
    }) != nullptr;
}

bool completed_task_in_result(const std::vector<DailyTask>& tasks, std::string_view id)
{
    return first_match(tasks, [&](const DailyTask& t) {
        return t.id == id && t.status == kStatusCompleted && t.enabled;
    }) != nullptr;
}

const TaskOccurrence* find_occurrence_by_id(const std::vector<TaskOccurrence>& occurrences, std::string_view id)
{
    return first_match(occurrences, [&](const TaskOccurrence& o) { return o.id == id; });
}

const TaskOccurrence* find_occurrence_by_slot(
    const std::vector<TaskOccurrence>& occurrences, std::string_view template_id, std::string_view slot_key)
{
    return first_match(
        occurrences, [&](const TaskOccurrence& o) { return o.template_id == template_id && o.slot_key == slot_key; });
}

const TaskDayPlan* find_day_plan(
    const std::vector<TaskDayPlan>& plans, std::string_view local_date, Instant created_at, Instant bound)
{
    return first_match(plans, [&](const TaskDayPlan& p) {
        // The creation instant must be equal, not merely earlier, and must also not be later than
        // `bound`. A plan created exactly at `bound` is still found.
        return p.local_date == local_date && p.created_at == created_at && p.created_at <= bound;
    });
}

const TaskTemplate* find_template_entry(const std::vector<TaskTemplate>& templates, std::string_view id)
{
    return first_match(templates, [&](const TaskTemplate& t) { return t.id == id; });
}

const store::Rule* find_rule_by_id(const store::RuleList& rules, std::string_view id)
{
    return first_match(rules, [&](const store::Rule& r) { return r.id == id; });
}

std::optional<std::size_t> rule_position_by_id(const store::RuleList& rules, std::string_view id)
{
    // Gives the zero-based index of the first rule with the id; for example, an id held by the
    // third rule gives 2.
    auto found = std::find_if(rules.begin(), rules.end(), [&](const store::Rule& r) { return r.id == id; });
    if (found == rules.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - rules.begin());
}

const store::Request* find_request_by_id(const std::vector<store::Request>& requests, std::string_view id)
{
    return first_match(requests, [&](const store::Request& r) { return r.id == id; });
}

const store::Entry* EarnEntryCursor::next_earn_entry()
{
    // `m_next` moves past every entry it inspects, including those that are not "earn". Each call
    // therefore resumes after the entry it last returned, and once `m_next` reaches the size every
    // later call returns null.
    while (m_next < m_entries->size()) {
        const store::Entry& entry = (*m_entries)[m_next++];
        if (entry.kind == "earn")
            return &entry;
    }
    return nullptr;
}

std::string minor_text(std::int64_t amount)
{
    return std::to_string(amount);
}

std::function<bool(const TaskOccurrence&, const TaskOccurrence&)> compare_completions(
    const std::vector<store::Entry>& entries)
{
    // The reward row ids are looked up once: a sort asks for them many times.
    auto ids = std::make_shared<std::map<std::string, std::int64_t, std::less<>>>();
    for (const store::Entry& entry : entries)
        ids->emplace(entry.source_key, entry.id); // emplace keeps the first entry of a repeated key
    return [ids](const TaskOccurrence& a, const TaskOccurrence& b) {
        // A difference in completion time decides first; an occurrence without `completed_at`
        // sorts before one that has it.
        int by_time = compare_optional_instants(a.completed_at, b.completed_at);
        if (by_time != 0)
            return by_time < 0;
        auto reward_id = [&](const TaskOccurrence& o) -> std::int64_t {
            // The reward row is looked up by the key "task:" followed by the occurrence id. When
            // no row exists, 0 stands in, so ties fall to the row ids.
            auto found = ids->find("task:" + o.id);
            return found == ids->end() ? 0 : found->second;
        };
        return reward_id(a) < reward_id(b);
    };
}

bool compare_day_sequence(const TaskOccurrence& a, const TaskOccurrence& b)
{
    // Local dates compare as plain text, byte by byte.
    if (a.local_date != b.local_date)
        return a.local_date < b.local_date;
    if (a.completed_seq != b.completed_seq)
        return a.completed_seq < b.completed_seq;
    // The last tie-break uses the same optional-instant rule. Two occurrences equal on all three
    // keys compare false both ways, which keeps the order strict.
    return compare_optional_instants(a.completed_at, b.completed_at) < 0;
}

std::vector<const TaskOccurrence*> collect_completed_occurrences(const std::vector<TaskOccurrence>& occurrences)
{
    std::vector<const TaskOccurrence*> out;
    // Only the exact status text "completed" qualifies. The result points into `occurrences`, so
    // it must not outlive that vector.
    for (const TaskOccurrence& o : occurrences)
        if (o.status == kStatusCompleted)
            out.push_back(&o);
    return out;
}

std::vector<const TaskOccurrence*> collect_retained_occurrences(
    const std::vector<TaskOccurrence>& occurrences, std::string_view template_id, Instant now)
{
    std::vector<const TaskOccurrence*> out;
    for (const TaskOccurrence& o : occurrences) {
        if (o.template_id != template_id)
            continue;
        // Any one condition keeps the occurrence. For example, a pending occurrence due exactly at
        // `now` is kept. One due later that is still pending, was never snoozed and was never
        // reminded is dropped.
        if (o.due_at <= now || o.status != kStatusPending || o.snooze_count != 0 || o.reminded_at)
            out.push_back(&o);
    }
    return out;
}

} // namespace app::task_statistics
