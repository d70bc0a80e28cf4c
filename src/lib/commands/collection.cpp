// Commands of the collection shop: buying, claiming and wearing items and switching characters. Each
// reads its arguments, takes the store lock, reads the clock once, runs one collection operation and
// releases the lock; only then does a success send its events and pass its snapshot through the
// privacy gate. A failure sends nothing.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "collection_store/acquisition.hpp"
#include "collection_store/wearing.hpp"
#include "lib/command_bodies.hpp"
#include "lib/commands/arguments.hpp"
#include "lib/events.hpp"
#include "lib/privacy_gate.hpp"
#include "lib/store_lock.hpp"
#include "store/app_store.hpp"
#include "task_replanning/health_day_inputs.hpp"

namespace app::lib {

namespace {

// The completed care tasks a claim proves its condition with, read from the care-task tables.
Result<std::vector<achievement_store::CareOccurrence>> stored_care_occurrences(sql::Transaction& transaction)
{
    task_replanning::TaskTableHealthInputs inputs(transaction.connection());
    return inputs.list_occurrences();
}

// After a collection write, with no lock held: the pet window follows the new outfit or character,
// state_changed and daily_tasks_changed go out, then the gate sends privacy_changed and wraps the
// reply. A replayed request is announced like its first success.
Result<std::string> reply_collection_write(App& app, Result<domain::Snapshot> written)
{
    if (!written)
        return fail(std::move(written.error()));
    emit_state_changed(app, *written);
    return wrap_privacy_reply(app, *written).map(envelope_reply_text);
}

Result<std::string> acquire(App& app, store::AppStore& store, const std::string& item_id, const std::string& request_id,
    bool equip_after, collection_store::AcquireMode mode, const std::optional<std::string>& expected_price,
    const std::string& expected_character_id)
{
    return reply_collection_write(app, with_store_at_now(app, store, [&](sql::Connection& connection, Instant now) {
        return collection_store::acquire_item(connection, item_id, request_id, equip_after, mode, expected_price,
            expected_character_id, now, stored_care_occurrences);
    }));
}

} // namespace

Result<std::string> handle_purchase_item(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, call.service<store::AppStore>(app, "store"));
    APP_ASSIGN_OR_RETURN(PurchaseItemArgs args, call.args.read<PurchaseItemArgs>());
    return acquire(app, *store, args.item_id, args.request_id, args.equip_after,
        collection_store::AcquireMode::Purchase, args.expected_price_minor, args.expected_character_id);
}

Result<std::string> handle_equip_item(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, call.service<store::AppStore>(app, "store"));
    APP_ASSIGN_OR_RETURN(EquipItemArgs args, call.args.read<EquipItemArgs>());
    return reply_collection_write(app, with_store_at_now(app, *store, [&](sql::Connection& connection, Instant now) {
        return collection_store::equip_slot_item(
            connection, args.slot, args.item_id, args.request_id, args.expected_character_id, now);
    }));
}

Result<std::string> handle_claim_item(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, call.service<store::AppStore>(app, "store"));
    APP_ASSIGN_OR_RETURN(ClaimItemArgs args, call.args.read<ClaimItemArgs>());
    return acquire(app, *store, args.item_id, args.request_id, args.equip_after, collection_store::AcquireMode::Claim,
        std::nullopt, args.expected_character_id);
}

Result<std::string> handle_equip_set(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, call.service<store::AppStore>(app, "store"));
    APP_ASSIGN_OR_RETURN(EquipSetArgs args, call.args.read<EquipSetArgs>());
    return reply_collection_write(app, with_store_at_now(app, *store, [&](sql::Connection& connection, Instant now) {
        return collection_store::wear_catalog_item(connection, args.item_id, args.request_id,
            args.expected_character_id, collection_store::kEquipSetOperation, now);
    }));
}

Result<std::string> handle_switch_character(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, call.service<store::AppStore>(app, "store"));
    APP_ASSIGN_OR_RETURN(SwitchCharacterArgs args, call.args.read<SwitchCharacterArgs>());
    // The id is not checked here: an id that names no character is no catalogue item, which the
    // operation reports.
    const std::string item_id = "character." + args.character_id;
    return reply_collection_write(app, with_store_at_now(app, *store, [&](sql::Connection& connection, Instant now) {
        return collection_store::wear_catalog_item(
            connection, item_id, args.request_id, std::nullopt, collection_store::kSwitchCharacterOperation, now);
    }));
}

} // namespace app::lib
