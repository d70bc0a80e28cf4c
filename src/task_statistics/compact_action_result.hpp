#pragma once

// The stored result of a care-task action once its day is over.
//
// While the action's day lasts the request log keeps its whole reply (the snapshot and the day's whole
// task list, some twenty kilobytes), so a page that repeats the request after a lost reply gets it back
// byte for byte. Once the day is over nobody repeats it, and the whole reply would only make the
// database and every backup grow by that much a task. The result is then rewritten in this compact
// form, which keeps what the readers of stored results look at: the instant of the action, the wallet
// totals, revision and adoption of its snapshot, the acted-on task as the day's list showed it after
// the action, the awards and the notice. It has the whole form's keys where it keeps them, so the
// readers that look inside stored results (and the key strippers of older backups) find them in the
// same places, and `read_task_action_result` accepts it beside the whole form.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/record.hpp"
#include "base/result.hpp"
#include "domain/wallet_records.hpp"
#include "task_statistics/task_records.hpp"

namespace app::task_statistics {

struct CompactSnapshot {
    std::string now;
    bool adopted = false;
    std::uint64_t revision = 0;
    domain::Wallet wallet;

    friend bool operator==(const CompactSnapshot&, const CompactSnapshot&) = default;
};

struct CompactDailyTask {
    std::string id;
    std::string template_id;
    std::string slot_key;
    std::string due_at;
    std::string status;
    bool enabled = false;
    std::optional<std::string> snoozed_until; // left out when none
    std::uint64_t awarded_growth = 0;
    std::string awarded_minor;

    friend bool operator==(const CompactDailyTask&, const CompactDailyTask&) = default;
};

struct CompactDailyTasks {
    std::string date;
    std::vector<CompactDailyTask> tasks; // the acted-on task, or nothing when the list lacked it

    friend bool operator==(const CompactDailyTasks&, const CompactDailyTasks&) = default;
};

struct CompactTaskActionResult {
    CompactSnapshot snapshot;
    CompactDailyTasks tasks;
    std::uint64_t awarded_growth = 0;
    std::string awarded_minor;
    std::string notice;

    friend bool operator==(const CompactTaskActionResult&, const CompactTaskActionResult&) = default;
};

const json::RecordDecl<CompactSnapshot>& json_record(json::Tag<CompactSnapshot>);
const json::RecordDecl<CompactDailyTask>& json_record(json::Tag<CompactDailyTask>);
const json::RecordDecl<CompactDailyTasks>& json_record(json::Tag<CompactDailyTasks>);
const json::RecordDecl<CompactTaskActionResult>& json_record(json::Tag<CompactTaskActionResult>);

// The compact form of a result, keeping of its task list only the task `occurrence_id`, the one its
// request acted on. A result already read from the compact form gives that form back unchanged.
[[nodiscard]] CompactTaskActionResult compact_task_action_result(
    const TaskActionResult& result, std::string_view occurrence_id);

[[nodiscard]] std::string write_compact_task_action_result_json(const CompactTaskActionResult& record);
// The compact form alone; a whole result is refused (its keys are unknown here).
[[nodiscard]] Result<CompactTaskActionResult> read_compact_task_action_result(std::string_view text);

// The compact form as the readers of stored results take it: the kept fields in their places, `compact`
// set, and no settings, no owned items and no other task than the kept one.
[[nodiscard]] TaskActionResult expand_compact_result(const CompactTaskActionResult& compact);

} // namespace app::task_statistics
