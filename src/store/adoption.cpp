/*
 * Turns a loaded state into a freshly adopted one and wraps that in a replayable operation.
 * adopt_pet checks the settings before any transaction, then hands run_operation a work step that
 * refuses a state with a pet, applies set_up_adopted_state and builds the reply snapshot, all at
 * one whole-second instant.
 */
#include "store/adoption.hpp"

#include <utility>

#include "domain/daylight_saving.hpp"
#include "domain/settings_json.hpp"
#include "store/operation_frame.hpp"
#include "store/rule_calendar.hpp"
#include "store/snapshot_builder.hpp"

namespace app::store {

namespace {

// The starter items every adopted pet owns: free, not bought with any request.
Owned initial_item(Instant adopted_at)
{
    return Owned { 0, adopted_at, std::nullopt, kInitialSourceKind, std::nullopt };
}

} // namespace

Result<void> set_up_adopted_state(State& state, const domain::Settings& settings, Instant adopted_at)
{
    state.settings = settings;
    state.adopted_at = adopted_at;
    // Settlement and the clock both start at the adoption, so nothing before it is ever settled.
    state.settled_through = adopted_at;
    state.last_clock = adopted_at;
    // Whatever an older document counted, the adopted pet's settings history starts here.
    state.revision = 1;
    APP_ASSIGN_OR_RETURN(Rule rule, new_rule(settings, adopted_at));
    state.rules.push_back(std::move(rule));
    state.economy_version = kCurrentEconomyVersion;
    state.work_coin_cutoff = adopted_at;
    state.achievements_start_at = adopted_at;
    state.statistics_started_at = adopted_at;
    state.achievement_timezone = settings.timezone;
    // insert_or_assign replaces any entry an older document had under these ids with a free
    // initial one.
    state.owned.insert_or_assign(kDefaultSkinId, initial_item(adopted_at));
    // Stores the equipment the state already holds as the default character's outfit.
    state.equipment_by_character.insert_or_assign(kDefaultCharacterId, state.equipment);
    state.owned.insert_or_assign(kInitialCharacterItemId, initial_item(adopted_at));
    return {};
}

Result<domain::Snapshot> adopt_pet(
    sql::Connection& connection, const domain::Settings& settings, std::string_view request_id, Instant now)
{
    // One whole-second instant for everything this adoption sets, the reply snapshot included.
    const Instant adopted_at = whole_seconds(now);
    APP_TRY(domain::validate_settings(settings));
    APP_TRY(domain::check_daylight_saving_schedule(settings, adopted_at));
    Operation<domain::Snapshot> operation;
    operation.request_id = request_id;
    operation.payload = make_payload(tag::kAdopt, { domain::settings_to_json_value(settings) });
    // The frame makes no adoption check; the work step makes its own, opposite check.
    operation.adoption = AdoptionCheck::None;
    operation.work = [&](sql::Transaction& transaction, State& state) -> Result<domain::Snapshot> {
        if (state.adopted_at)
            return fail(kAlreadyAdopted);
        APP_ASSIGN_OR_RETURN(const StoreSteps* steps, store_steps(transaction.connection()));
        APP_TRY(set_up_adopted_state(state, settings, adopted_at));
        return build_snapshot(state, adopted_at, steps->snapshot);
    };
    return run_operation<ReceiptFamily>(connection, operation);
}

} // namespace app::store
