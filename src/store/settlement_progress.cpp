/*
 * Compares two states while ignoring the three members that settlement progress moves: it lifts
 * those members out of both states, compares the rest with the defaulted equality, then puts them
 * back. It also reads the connection's count of changed rows.
 */
#include "store/settlement_progress.hpp"

#include <utility>

namespace app::store {

namespace {

// The members only settlement progress moves.
struct Progress {
    std::optional<Instant> last_clock;
    std::optional<Instant> settled_through;
    std::map<std::string, std::uint64_t> growth_seconds;
};

Progress take_progress(State& state)
{
    return Progress { std::exchange(state.last_clock, std::nullopt), std::exchange(state.settled_through, std::nullopt),
        std::exchange(state.growth_seconds, {}) };
}

void put_progress(State& state, Progress& progress)
{
    state.last_clock = progress.last_clock;
    state.settled_through = progress.settled_through;
    state.growth_seconds = std::move(progress.growth_seconds);
}

} // namespace

Result<std::int64_t> rows_changed(sql::Connection& connection)
{
    return connection.query_int("SELECT total_changes()");
}

bool equal_but_for_progress(State& a, State& b)
{
    Progress of_a = take_progress(a);
    Progress of_b = take_progress(b);
    // At this point the three members are empty in both states, so only the other members decide
    // the result.
    const bool equal = a == b;
    put_progress(a, of_a);
    put_progress(b, of_b);
    return equal;
}

} // namespace app::store
