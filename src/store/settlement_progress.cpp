#include "store/settlement_progress.hpp"

#include <utility>

#include "store/state_json.hpp"

namespace app::store {

namespace {

void swap_progress(State& state, SettlementProgress& progress)
{
    std::swap(state.last_clock, progress.last_clock);
    std::swap(state.settled_through, progress.settled_through);
    std::swap(state.growth_seconds, progress.growth_seconds);
}

} // namespace

Result<std::int64_t> rows_changed(sql::Connection& connection)
{
    return connection.query_int("SELECT total_changes()");
}

SettlementProgress settlement_progress_of(const State& state)
{
    return SettlementProgress { state.last_clock, state.settled_through, state.growth_seconds };
}

bool progress_may_wait(State& state, SettlementProgress& stored, const std::optional<std::string>& stored_text)
{
    if (!stored_text || !stored.last_clock || !state.last_clock
        || *state.last_clock >= stored.last_clock->plus_seconds(kProgressSaveIntervalSeconds))
        return false;
    swap_progress(state, stored);
    const bool only_progress = write_state_json(state) == *stored_text;
    swap_progress(state, stored);
    return only_progress;
}

} // namespace app::store
