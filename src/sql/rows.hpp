#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "sql/database.hpp"

namespace app::sql {

// Row helpers: the loops over a statement's rows, written once. A failed step stops the loop with
// SQLite's message, passed through `step_error` so a module can put it in its own words; a failure of
// the row reader stops it with the reader's own text, unchanged.

struct KeepSqliteMessage {
    std::string operator()(std::string message) const { return message; }
};

// Calls `on_row(statement)` (returning `Result<void>`) for every row, in the statement's order.
template<typename OnRow, typename StepError = KeepSqliteMessage>
Result<void> for_each_row(Statement& statement, OnRow&& on_row, StepError step_error = {})
{
    for (;;) {
        auto has_row = statement.step();
        if (!has_row)
            return fail(step_error(std::move(has_row.error())));
        if (!*has_row)
            return {};
        APP_TRY(on_row(static_cast<const Statement&>(statement)));
    }
}

// The values `read(statement)` (returning `Result<T>`) makes of every row, in the statement's order.
template<typename ReadRow, typename StepError = KeepSqliteMessage,
    typename T = typename std::invoke_result_t<ReadRow&, const Statement&>::value_type>
Result<std::vector<T>> read_rows(Statement& statement, ReadRow&& read, StepError step_error = {})
{
    std::vector<T> values;
    APP_TRY(for_each_row(
        statement,
        [&](const Statement& row) -> Result<void> {
            APP_ASSIGN_OR_RETURN(T value, read(row));
            values.push_back(std::move(value));
            return {};
        },
        std::move(step_error)));
    return values;
}

// The value `read(statement)` makes of the first row; none when the statement gives no row.
template<typename ReadRow, typename StepError = KeepSqliteMessage,
    typename T = typename std::invoke_result_t<ReadRow&, const Statement&>::value_type>
Result<std::optional<T>> read_first_row(Statement& statement, ReadRow&& read, StepError step_error = {})
{
    auto has_row = statement.step();
    if (!has_row)
        return fail(step_error(std::move(has_row.error())));
    if (!*has_row)
        return std::optional<T> {};
    APP_ASSIGN_OR_RETURN(T value, read(static_cast<const Statement&>(statement)));
    return std::optional<T> { std::move(value) };
}

} // namespace app::sql
