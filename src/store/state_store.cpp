#include "store/state_store.hpp"

#include <string>

#include "domain/settings.hpp"
#include "store/state_json.hpp"

namespace app::store {

namespace {

// SQLite reports a missing row as no row rather than an error; the store gives it a database-style text
// of its own, since an app_state without row 1 is a damaged file all the same.
constexpr char kNoStateRow[] = "query returned no rows";

bool in_wallet_range(std::int64_t total)
{
    return total >= 0 && total <= kMaxWalletTotal;
}

} // namespace

Result<void> check_wallet_totals(const State& state)
{
    // The range test comes first, so the subtraction below cannot overflow.
    if (!in_wallet_range(state.balance) || !in_wallet_range(state.earned) || !in_wallet_range(state.spent)
        || !in_wallet_range(state.task_earned))
        return fail(kWalletInconsistent);
    if (state.earned - state.spent != state.balance || state.task_earned > state.earned)
        return fail(kWalletInconsistent);
    return {};
}

Result<State> load_state(sql::Connection& connection)
{
    static constexpr char kSelectStateSql[] = "SELECT json FROM app_state WHERE id=1";
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kSelectStateSql));
    APP_ASSIGN_OR_RETURN(bool has_row, statement.step());
    if (!has_row)
        return fail(kNoStateRow);
    std::string text = statement.column_text(0);

    auto state = read_state(text);
    if (!state)
        return fail(std::string(kStateDamagedPrefix) + state.error());
    APP_TRY(domain::validate_settings(state->settings));
    APP_TRY(check_wallet_totals(*state));
    return std::move(*state);
}

Result<void> save_state(sql::Connection& connection, const State& state)
{
    static constexpr char kUpsertStateSql[]
        = "INSERT INTO app_state(id,json) VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET json=excluded.json";
    std::string text = write_state_json(state);
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kUpsertStateSql));
    statement.bind(1, std::string_view(text));
    return statement.run();
}

} // namespace app::store
