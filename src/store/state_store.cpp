#include "store/state_store.hpp"

#include <string>

#include "domain/settings.hpp"
#include "store/held_state.hpp"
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

// Steps 3 and 4 of `load_state`.
Result<void> check_loaded_state(const State& state)
{
    APP_TRY(domain::validate_settings(state.settings));
    return check_wallet_totals(state);
}

// Steps 2 to 4 of `load_state` on the text of row 1.
Result<State> read_checked_state(std::string_view text)
{
    auto state = read_state(text);
    if (!state)
        return fail(std::string(kStateDamagedPrefix) + state.error());
    APP_TRY(check_loaded_state(*state));
    return std::move(*state);
}

constexpr char kSelectStateSql[] = "SELECT json FROM app_state WHERE id=1";
constexpr char kUpsertStateSql[]
    = "INSERT INTO app_state(id,json) VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET json=excluded.json";
constexpr char kSkipChecksSql[] = "PRAGMA ignore_check_constraints=ON";
constexpr char kKeepChecksSql[] = "PRAGMA ignore_check_constraints=OFF";

Result<void> run_cached(sql::Connection& connection, const char* sql)
{
    APP_ASSIGN_OR_RETURN(sql::CachedStatement statement, connection.prepare_cached(sql));
    return statement->run();
}

// The column's CHECK(json_valid(json)) would have SQLite parse the whole document again on every save.
// The text comes from our own writer, which writes JSON and nothing else, so the check is left out for
// this one statement; every other write to the table still meets it.
Result<void> upsert_state_text(sql::Connection& connection, std::string_view text)
{
    APP_TRY(run_cached(connection, kSkipChecksSql));
    Result<void> written = [&]() -> Result<void> {
        APP_ASSIGN_OR_RETURN(sql::CachedStatement statement, connection.prepare_cached(kUpsertStateSql));
        // `run` resets the statement before returning, so the text outlives the binding.
        statement->bind_borrowed(1, text);
        return statement->run();
    }();
    Result<void> restored = run_cached(connection, kKeepChecksSql);
    APP_TRY(written);
    return restored;
}

// Writes row 1 once and holds the state it now holds.
Result<void> write_state(sql::Connection& connection, HeldState& held, State state)
{
    APP_ASSIGN_OR_RETURN(const HeldState::Known* before, held.known(connection));
    // A row in another form is not ours to keep the layout of.
    const RowLayout layout = before && before->fit != RowFit::other ? before->layout : RowLayout {};
    const LaidOutRow row = lay_out_row(write_state_json(state), layout);
    {
        HeldState::OwnWrite own(held);
        APP_TRY(upsert_state_text(connection, row.text));
    }
    // What is held must be what a load of row 1 would give, and a load checks what it reads: a state
    // that would fail those checks is not held, so the next load reads row 1 and reports the failure.
    if (!check_loaded_state(state)) {
        held.forget();
        return {};
    }
    const std::optional<Instant> clock = state.last_clock;
    held.remember(connection, HeldState::Known { std::move(state), RowFit::same, clock, row.layout });
    return {};
}

// Whether `state` may stay unsaved for now: a read changed only its settlement progress, and its
// working clock is less than the save interval ahead of the clock row 1 holds.
bool progress_may_wait(const HeldState& held, State& state, HeldState::Known& before)
{
    return before.fit != RowFit::other && before.row_clock && state.last_clock
        && *state.last_clock < before.row_clock->plus_seconds(held.progress_save_interval())
        && equal_but_for_progress(state, before.state);
}

} // namespace

Result<State> load_state(sql::Connection& connection)
{
    HeldState& held = connection.extension<HeldState>();
    APP_ASSIGN_OR_RETURN(HeldState::Known * known, held.known(connection));
    if (known)
        return known->state;
    APP_ASSIGN_OR_RETURN(sql::CachedStatement statement, connection.prepare_cached(kSelectStateSql));
    APP_ASSIGN_OR_RETURN(bool has_row, statement->step());
    if (!has_row)
        return fail(kNoStateRow);
    // Asked before the text is read: reading it as text converts a value of another storage class.
    const bool is_text = statement->column_type(0) == sql::Statement::Type::Text;
    // The text stays SQLite's until the statement is reset, which happens only after these lines.
    const std::string_view text = statement->column_text_view(0);
    APP_ASSIGN_OR_RETURN(State state, read_checked_state(text));
    // Only text that reads and writes back byte for byte (but for the spaces of its rooms) is the
    // state's own form: a value of another storage class, or text in another form, is rewritten by
    // the next save.
    const std::optional<RowLayout> layout
        = is_text ? layout_of_row(text, write_state_json(state)) : std::optional<RowLayout> {};
    held.remember(connection,
        HeldState::Known {
            state, layout ? RowFit::same : RowFit::other, state.last_clock, layout.value_or(RowLayout {}) });
    return state;
}

Result<void> save_state(sql::Connection& connection, const State& state)
{
    return write_state(connection, connection.extension<HeldState>(), state);
}

Result<void> save_loaded_state(sql::Connection& connection, State state, ProgressSave progress)
{
    HeldState& held = connection.extension<HeldState>();
    APP_ASSIGN_OR_RETURN(HeldState::Known * before, held.known(connection));
    if (before && before->fit == RowFit::same && state == before->state)
        return {};
    if (progress == ProgressSave::at_intervals && before && progress_may_wait(held, state, *before)) {
        const std::optional<Instant> row_clock = before->row_clock;
        const RowLayout layout = before->layout;
        held.remember(connection, HeldState::Known { std::move(state), RowFit::progress_behind, row_clock, layout });
        return {};
    }
    return write_state(connection, held, std::move(state));
}

} // namespace app::store
