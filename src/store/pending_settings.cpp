/*
 * Moves the settings revision forward and turns a due pending change into the settings in force,
 * making every check before the first change so that a failure leaves the state as it was.
 */
#include "store/pending_settings.hpp"

#include <limits>
#include <utility>

#include "store/rule_calendar.hpp"

namespace app::store {

Result<void> raise_revision(State& state)
{
    if (state.revision == std::numeric_limits<std::uint64_t>::max())
        return fail(kRevisionExhausted);
    ++state.revision;
    return {};
}

Result<void> apply_due_pending_settings(State& state, Instant t)
{
    if (!state.pending || t < state.pending->effective_at)
        return {};
    APP_ASSIGN_OR_RETURN(Rule rule, new_rule(state.pending->settings, state.pending->effective_at));
    // Checked before anything changes, so a refused change leaves the pending record where it was.
    if (state.revision == std::numeric_limits<std::uint64_t>::max())
        return fail(kRevisionExhausted);
    state.settings = std::move(state.pending->settings);
    state.pending.reset();
    state.rules.push_back(std::move(rule));
    // This cannot fail here: the check above has already ruled out the maximum revision.
    return raise_revision(state);
}

} // namespace app::store
