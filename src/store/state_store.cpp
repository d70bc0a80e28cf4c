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

namespace {

// Steps 2 to 4 of `load_state` on the text of row 1.
Result<State> read_checked_state(std::string_view text)
{
    auto state = read_state(text);
    if (!state)
        return fail(std::string(kStateDamagedPrefix) + state.error());
    APP_TRY(domain::validate_settings(state->settings));
    APP_TRY(check_wallet_totals(*state));
    return std::move(*state);
}

constexpr char kSelectStateSql[] = "SELECT json FROM app_state WHERE id=1";
constexpr char kUpsertStateSql[]
    = "INSERT INTO app_state(id,json) VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET json=excluded.json";

Result<void> upsert_state_text(sql::Connection& connection, std::string_view text)
{
    APP_ASSIGN_OR_RETURN(sql::CachedStatement statement, connection.prepare_cached(kUpsertStateSql));
    // `run` resets the statement before returning, so the text outlives the binding.
    statement->bind_borrowed(1, text);
    return statement->run();
}

} // namespace

Result<State> load_state(sql::Connection& connection)
{
    APP_ASSIGN_OR_RETURN(sql::CachedStatement statement, connection.prepare_cached(kSelectStateSql));
    APP_ASSIGN_OR_RETURN(bool has_row, statement->step());
    if (!has_row)
        return fail(kNoStateRow);
    // The text stays SQLite's until the statement is reset, which happens only after reading it.
    return read_checked_state(statement->column_text_view(0));
}

Result<LoadedState> load_state_keeping_text(sql::Connection& connection)
{
    APP_ASSIGN_OR_RETURN(sql::CachedStatement statement, connection.prepare_cached(kSelectStateSql));
    APP_ASSIGN_OR_RETURN(bool has_row, statement->step());
    if (!has_row)
        return fail(kNoStateRow);
    LoadedState loaded;
    // Only text can be known to write back unchanged: a value of another storage class reads as text
    // here but would be stored as text by the save, which is a change.
    const bool is_text = statement->column_type(0) == sql::Statement::Type::Text;
    std::string text = statement->column_text(0);
    APP_ASSIGN_OR_RETURN(loaded.state, read_checked_state(text));
    if (is_text)
        loaded.stored_text = std::move(text);
    return loaded;
}

Result<void> save_state(sql::Connection& connection, const State& state)
{
    return upsert_state_text(connection, write_state_json(state));
}

Result<void> save_state_if_changed(
    sql::Connection& connection, const State& state, const std::optional<std::string>& stored_text)
{
    json::JsonWriter writer;
    // The new text is nearly always about as long as the stored one: one allocation instead of a dozen.
    if (stored_text)
        writer.reserve(stored_text->size() + stored_text->size() / 8);
    write_state_json(state, writer);
    const std::string& text = writer.text();
    if (stored_text && text == *stored_text)
        return {};
    return upsert_state_text(connection, text);
}

} // namespace app::store
