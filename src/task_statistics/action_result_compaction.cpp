/*
 * Rewrites the stored results of finished task actions into the compact form. Candidate request
 * ids come from the request log, filtered by result length. Each row is read through one prepared
 * statement, and a row is rewritten only when its payload names an occurrence and its result reads
 * as a whole result dated before today.
 */
#include "task_statistics/action_result_compaction.hpp"

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/json.hpp"
#include "store/request_log.hpp"
#include "task_statistics/compact_action_result.hpp"
#include "task_statistics/task_records_json.hpp"

namespace app::task_statistics {

namespace {

constexpr char kSelectRequest[] = "SELECT payload,result FROM requests WHERE id=?1";

// The occurrence a task action's payload names: the second of exactly two strings.
std::optional<std::string> acted_on(std::string_view payload_text)
{
    // A payload that does not parse or has any other shape yields no id, and the caller then
    // leaves the row as it is instead of failing.
    Result<nlohmann::json> payload = json::parse_value(payload_text);
    if (!payload || !payload->is_array() || payload->size() != 2 || !(*payload)[1].is_string())
        return std::nullopt;
    return (*payload)[1].get<std::string>();
}

} // namespace

Result<void> compact_past_action_results(sql::Connection& connection, std::string_view today, store::LogPart part)
{
    APP_ASSIGN_OR_RETURN(
        std::vector<std::string> ids, store::list_task_actions_longer_than(connection, kWholeResultMinBytes, part));
    if (ids.empty())
        return {};
    APP_ASSIGN_OR_RETURN(sql::Statement select, connection.prepare(kSelectRequest));
    for (const std::string& id : ids) {
        APP_ASSIGN_OR_RETURN(std::optional<store::RequestRow> row, store::query_request_row(select, id));
        // An id that was listed but is no longer found is skipped.
        if (!row)
            continue;
        const std::optional<std::string> occurrence_id = acted_on(row->payload);
        Result<TaskActionResult> result = read_task_action_result(row->result);
        // Dates are compared as text; in the fixed-width year-month-day form, text order is the
        // same as calendar order. A result dated today or later stays whole.
        if (!occurrence_id || !result || result->compact || !(result->tasks.date < today))
            continue;
        // The payload is written back unchanged along with the compact result, which keeps only
        // the task of the occurrence the payload named.
        APP_TRY(store::rewrite_request_result(connection, id, row->payload,
            write_compact_task_action_result_json(compact_task_action_result(*result, *occurrence_id))));
    }
    return {};
}

} // namespace app::task_statistics
