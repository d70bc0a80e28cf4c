/*
 * Changes the pet's outfit in the stored state and wraps those changes as logged transactions.
 * equip_slot_item and wear_catalog_item build a payload, check the expected character and change
 * the outfit through set_equipment_slot or wear_item. They then write the active character's entry
 * back and finish with settle_and_reply. wear_item swaps outfits for characters and puts on
 * wearables and sets part by part.
 */
#include "collection_store/wearing.hpp"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "collection_store/character_ownership.hpp"
#include "collection_store/ownership_state.hpp"
#include "store/request_log.hpp"
#include "store/snapshot_builder.hpp"

namespace app::collection_store {
namespace {

bool fits(const CatalogItem& item, std::string_view character_id)
{
    // Only exact ids in applicable_characters fit, so an item with an empty list fits no
    // character.
    const auto& allowed = item.applicable_characters;
    return std::find(allowed.begin(), allowed.end(), character_id) != allowed.end();
}

// Points into equipment for the four optional slots and returns null for anything else, skin
// included, so callers tell skin apart from an invalid slot by its name.
std::optional<std::string>* wearable_slot(domain::Equipment& equipment, std::string_view slot)
{
    if (slot == "head")
        return &equipment.head;
    if (slot == "neck")
        return &equipment.neck;
    if (slot == "face")
        return &equipment.face;
    if (slot == "clothes")
        return &equipment.clothes;
    return nullptr;
}

nlohmann::json optional_text(const std::optional<std::string>& text)
{
    // None is written as JSON null, so a payload has the same number of elements either way.
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

// The end of both wearing transactions: the salary settled at the command's time, the health days
// recorded, and the snapshot of the new outfit. Wearing changes no care task, so today's tasks are
// left for the operations that act on them.
Result<domain::Snapshot> settle_and_reply(sql::Transaction& transaction, store::State& state, Instant now)
{
    APP_ASSIGN_OR_RETURN(const store::StoreSteps* steps, store::store_steps(transaction.connection()));
    APP_TRY(store::catch_up(transaction, state, now, store::CatchUp { true, false, true }));
    return store::build_snapshot(state, now, steps->snapshot);
}

} // namespace

std::string base_skin_removal_error()
{
    return kBaseSkinRemovalError;
}

Result<void> set_equipment_slot(
    domain::Equipment& equipment, std::string_view slot, const std::optional<std::string>& item_id)
{
    std::optional<std::string>* wearable = wearable_slot(equipment, slot);
    // The checks run slot, then item, then skin removal: "hat" fails as an invalid slot even with
    // no item, and emptying "skin" passes the first checks and fails only at the removal rule.
    if (wearable == nullptr && slot != "skin")
        return fail(kInvalidSlotError);
    if (item_id) {
        Result<CatalogItem> item = find_catalog_item(*item_id);
        if (!item)
            return fail(kUnknownWearableError);
        // Because the item's slot must equal the named slot, a skin item goes only into "skin" and
        // a wearable only into its own slot.
        if (item->slot != slot)
            return fail(kWrongSlotError);
    }
    if (wearable == nullptr) {
        if (!item_id)
            return fail(base_skin_removal_error());
        equipment.skin = *item_id;
    } else {
        *wearable = item_id;
    }
    return {};
}

Result<void> check_item_fits_character(const CatalogItem& item, std::string_view active_character_id)
{
    if (!fits(item, active_character_id))
        return fail(kNotForCharacterError);
    return {};
}

domain::Equipment equipment_for_character(
    std::map<std::string, domain::Equipment>& equipment_by_character, const std::string& character_id)
{
    // A default-constructed outfit is the base one: the lilac skin and four empty slots.
    return equipment_by_character.try_emplace(character_id).first->second;
}

Result<void> wear_item(store::State& state, const CatalogItem& item)
{
    if (item.kind == "character") {
        // A character item without a character id, or a character not yet owned, fails before
        // anything changes.
        if (!item.character_id)
            return fail(kBadCharacterItemError);
        if (!owns_character(state, *item.character_id))
            return fail(kCharacterNotClaimedError);
        // The old character's outfit is put away before the new one is taken out, so switching to the
        // active character itself gives back exactly what it wore.
        state.equipment_by_character.insert_or_assign(state.active_character_id, state.equipment);
        state.active_character_id = *item.character_id;
        state.equipment = equipment_for_character(state.equipment_by_character, state.active_character_id);
        return {};
    }
    // The item itself must fit; for a set, each part must also be a catalogue item, be owned, fit
    // the character and fit its slot. A single wearable is treated as a one-part list of its own
    // id.
    APP_TRY(check_item_fits_character(item, state.active_character_id));
    const std::vector<std::string> parts = item.kind == "set" ? item.component_ids : std::vector { item.id };
    for (const std::string& part_id : parts) {
        APP_ASSIGN_OR_RETURN(CatalogItem part, find_catalog_item(part_id));
        if (state.owned.find(part_id) == state.owned.end())
            return fail(kSetPartNotOwnedError);
        APP_TRY(check_item_fits_character(part, state.active_character_id));
        APP_TRY(set_equipment_slot(state.equipment, part.slot, part.id));
    }
    state.equipment_by_character.insert_or_assign(state.active_character_id, state.equipment);
    return {};
}

Result<domain::Snapshot> equip_slot_item(sql::Connection& connection, std::string_view slot,
    const std::optional<std::string>& item_id, std::string_view request_id,
    const std::optional<std::string>& expected_character_id, Instant now)
{
    store::Operation<domain::Snapshot> operation;
    operation.request_id = request_id;
    // The payload tag depends on whether an expected character was sent, so the two call forms
    // record different payloads.
    operation.payload = expected_character_id
        ? store::make_payload(
            store::tag::kEquipCharacterItem, { std::string(slot), optional_text(item_id), *expected_character_id })
        : store::make_payload(store::tag::kEquip, { std::string(slot), optional_text(item_id) });
    operation.work = [&](sql::Transaction& transaction, store::State& state) -> Result<domain::Snapshot> {
        APP_TRY(check_expected_character(expected_character_id, state));
        // Ownership and fit come before the slot rules, so a page offering an item the user does not
        // have hears about that first, whatever slot it named.
        if (item_id) {
            // Ownership is checked by the given id before the catalogue lookup, so an unowned
            // unknown id fails as not owned; emptying a slot skips both checks.
            if (state.owned.find(*item_id) == state.owned.end())
                return fail(kNotOwnedWearableError);
            APP_ASSIGN_OR_RETURN(CatalogItem item, find_catalog_item(*item_id));
            APP_TRY(check_item_fits_character(item, state.active_character_id));
        }
        APP_TRY(set_equipment_slot(state.equipment, slot, item_id));
        state.equipment_by_character.insert_or_assign(state.active_character_id, state.equipment);
        return settle_and_reply(transaction, state, now);
    };
    return store::run_operation<store::ReceiptFamily>(connection, operation);
}

Result<domain::Snapshot> wear_catalog_item(sql::Connection& connection, std::string_view item_id,
    std::string_view request_id, const std::optional<std::string>& expected_character_id,
    std::string_view operation_name, Instant now)
{
    store::Operation<domain::Snapshot> operation;
    operation.request_id = request_id;
    operation.payload
        = store::make_payload(operation_name, { std::string(item_id), optional_text(expected_character_id) });
    operation.work = [&](sql::Transaction& transaction, store::State& state) -> Result<domain::Snapshot> {
        APP_TRY(check_expected_character(expected_character_id, state));
        APP_ASSIGN_OR_RETURN(CatalogItem item, find_catalog_item(item_id));
        // Only equip_set with a set, or switch_character with a character, matches; any other
        // operation name always fails with the wrong-kind error.
        const bool kind_matches = (operation_name == kEquipSetOperation && item.kind == "set")
            || (operation_name == kSwitchCharacterOperation && item.kind == "character");
        if (!kind_matches)
            return fail(kWrongWearKindError);
        APP_TRY(wear_item(state, item));
        return settle_and_reply(transaction, state, now);
    };
    return store::run_operation<store::ReceiptFamily>(connection, operation);
}

} // namespace app::collection_store
