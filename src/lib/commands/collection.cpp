// Commands of the collection: the catalogue and the collection status the closet reads, and buying,
// claiming and wearing items and switching characters. Each write reads its arguments, takes the store
// lock, reads the clock once, runs one collection operation and releases the lock; only then does a
// success send its events and pass its snapshot through the privacy gate. A failure sends nothing.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "collection_store/acquisition.hpp"
#include "collection_store/collection_status.hpp"
#include "collection_store/wearing.hpp"
#include "lib/app/store_lock.hpp"
#include "lib/bridge/command_bodies.hpp"
#include "lib/bridge/privacy_gate.hpp"
#include "lib/commands/collection_args.hpp"
#include "lib/commands/replies.hpp"
#include "lib/commands/services.hpp"
#include "store/snapshot_builder.hpp"
#include "task_replanning/task_table_health_inputs.hpp"

namespace app::lib {

const ArgsDecl<PurchaseItemArgs>& command_args_decl(ArgsTag<PurchaseItemArgs>)
{
    static const ArgsDecl<PurchaseItemArgs> decl { {
        arg("itemId", &PurchaseItemArgs::item_id),
        arg("requestId", &PurchaseItemArgs::request_id),
        arg("equipAfter", &PurchaseItemArgs::equip_after),
        arg("expectedPriceMinor", &PurchaseItemArgs::expected_price_minor),
        arg("expectedCharacterId", &PurchaseItemArgs::expected_character_id),
    } };
    return decl;
}

const ArgsDecl<EquipItemArgs>& command_args_decl(ArgsTag<EquipItemArgs>)
{
    static const ArgsDecl<EquipItemArgs> decl { {
        arg("slot", &EquipItemArgs::slot),
        arg("itemId", &EquipItemArgs::item_id),
        arg("requestId", &EquipItemArgs::request_id),
        arg("expectedCharacterId", &EquipItemArgs::expected_character_id),
    } };
    return decl;
}

const ArgsDecl<ClaimItemArgs>& command_args_decl(ArgsTag<ClaimItemArgs>)
{
    static const ArgsDecl<ClaimItemArgs> decl { {
        arg("itemId", &ClaimItemArgs::item_id),
        arg("requestId", &ClaimItemArgs::request_id),
        arg("equipAfter", &ClaimItemArgs::equip_after),
        arg("expectedCharacterId", &ClaimItemArgs::expected_character_id),
    } };
    return decl;
}

const ArgsDecl<EquipSetArgs>& command_args_decl(ArgsTag<EquipSetArgs>)
{
    static const ArgsDecl<EquipSetArgs> decl { {
        arg("itemId", &EquipSetArgs::item_id),
        arg("requestId", &EquipSetArgs::request_id),
        arg("expectedCharacterId", &EquipSetArgs::expected_character_id),
    } };
    return decl;
}

const ArgsDecl<SwitchCharacterArgs>& command_args_decl(ArgsTag<SwitchCharacterArgs>)
{
    static const ArgsDecl<SwitchCharacterArgs> decl { {
        arg("characterId", &SwitchCharacterArgs::character_id),
        arg("requestId", &SwitchCharacterArgs::request_id),
    } };
    return decl;
}

namespace {

// The completed care tasks a claim proves its condition with, read from the care-task tables.
Result<std::vector<achievement_store::CareOccurrence>> stored_care_occurrences(sql::Transaction& transaction)
{
    task_replanning::TaskTableHealthInputs inputs(transaction.connection());
    return inputs.list_occurrences();
}

Result<std::string> acquire(App& app, store::AppStore& store, const std::string& item_id, const std::string& request_id,
    bool equip_after, collection_store::AcquireMode mode, const std::optional<std::string>& expected_price,
    const std::string& expected_character_id)
{
    return reply_written_snapshot(app, with_store_at_now(app, store, [&](sql::Connection& connection, Instant now) {
        return collection_store::acquire_item(connection, item_id, request_id, equip_after, mode, expected_price,
            expected_character_id, now, stored_care_occurrences);
    }));
}

} // namespace

Result<std::string> handle_get_catalog(App& app, CommandCall& call)
{
    // The catalogue is built in memory: no store, no lock, no clock.
    APP_TRY(privacy_service(app, call));
    return wrap_catalog_reply(app).map(envelope_reply_text);
}

Result<std::string> handle_get_collection_status(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_TRY(privacy_service(app, call));
    // Only the snapshot transaction needs the store; the status is judged from the snapshot alone,
    // after the lock is released. Settlement saved on the way changes nothing the user did, so only
    // the gate's privacy_changed goes out.
    APP_ASSIGN_OR_RETURN(domain::Snapshot snapshot,
        with_store_at_now(app, *store,
            [](sql::Connection& connection, Instant now) { return store::refresh_snapshot(connection, now); }));
    return reply_through_gate(app, collection_store::collection_status(std::move(snapshot)));
}

Result<std::string> handle_purchase_item(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(PurchaseItemArgs args, call.args.read<PurchaseItemArgs>());
    return acquire(app, *store, args.item_id, args.request_id, args.equip_after,
        collection_store::AcquireMode::Purchase, args.expected_price_minor, args.expected_character_id);
}

Result<std::string> handle_equip_item(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(EquipItemArgs args, call.args.read<EquipItemArgs>());
    return reply_written_snapshot(app, with_store_at_now(app, *store, [&](sql::Connection& connection, Instant now) {
        return collection_store::equip_slot_item(
            connection, args.slot, args.item_id, args.request_id, args.expected_character_id, now);
    }));
}

Result<std::string> handle_claim_item(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(ClaimItemArgs args, call.args.read<ClaimItemArgs>());
    return acquire(app, *store, args.item_id, args.request_id, args.equip_after, collection_store::AcquireMode::Claim,
        std::nullopt, args.expected_character_id);
}

Result<std::string> handle_equip_set(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(EquipSetArgs args, call.args.read<EquipSetArgs>());
    return reply_written_snapshot(app, with_store_at_now(app, *store, [&](sql::Connection& connection, Instant now) {
        return collection_store::wear_catalog_item(connection, args.item_id, args.request_id,
            args.expected_character_id, collection_store::kEquipSetOperation, now);
    }));
}

Result<std::string> handle_switch_character(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(SwitchCharacterArgs args, call.args.read<SwitchCharacterArgs>());
    // The id is not checked here: an id that names no character is no catalogue item, which the
    // operation reports.
    const std::string item_id = "character." + args.character_id;
    return reply_written_snapshot(app, with_store_at_now(app, *store, [&](sql::Connection& connection, Instant now) {
        return collection_store::wear_catalog_item(
            connection, item_id, args.request_id, std::nullopt, collection_store::kSwitchCharacterOperation, now);
    }));
}

} // namespace app::lib
