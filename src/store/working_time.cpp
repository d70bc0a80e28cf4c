/*
 * Derives the store's working time from the clock, cut to whole seconds and never earlier than the
 * last recorded clock, and fails work before adoption.
 */
#include "store/working_time.hpp"

namespace app::store {

Instant whole_seconds(Instant now)
{
    return now.whole_seconds();
}

Instant effective_time(const State& state, Instant now)
{
    Instant cut = whole_seconds(now);
    if (state.last_clock && *state.last_clock > cut)
        return *state.last_clock;
    return cut;
}

Result<void> require_adopted(const State& state)
{
    if (!state.adopted_at)
        return fail(kNotAdopted);
    return {};
}

} // namespace app::store
