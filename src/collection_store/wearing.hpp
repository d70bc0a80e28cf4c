#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "collection_store/catalog.hpp"
#include "domain/snapshot.hpp"
#include "domain/wallet_records.hpp"
#include "store/operation_frame.hpp"
#include "store/state.hpp"

namespace app::collection_store {

// The pet wears one base skin and at most one wearable in each of the slots head, neck, face and
// clothes. Every character keeps its own outfit in `equipmentByCharacter`; `equipment` is always the
// active character's, and after every operation here the saved entry of the active character equals
// it.

inline constexpr char kInvalidSlotError[] = "装扮槽位无效。";
inline constexpr char kUnknownWearableError[] = "装扮不存在。";
inline constexpr char kWrongSlotError[] = "这件装扮不能放在该槽位。";
inline constexpr char kBaseSkinRemovalError[] = "不能卸下基础皮肤。";
inline constexpr char kNotForCharacterError[] = "这件装扮不适用于当前角色，请先切换角色。";
inline constexpr char kBadCharacterItemError[] = "角色定义无效。";
inline constexpr char kCharacterNotClaimedError[] = "请先领取这个角色。";
inline constexpr char kSetPartNotOwnedError[] = "套装尚有未拥有的部件。";
inline constexpr char kNotOwnedWearableError[] = "还没有拥有这件装扮。";
inline constexpr char kWrongWearKindError[] = "穿戴类型无效。";

// The operation names of `wear_catalog_item`, which are also the first element of its payload.
inline constexpr char kEquipSetOperation[] = "equip_set";
inline constexpr char kSwitchCharacterOperation[] = "switch_character";

// "不能卸下基础皮肤。": the skin slot can be changed but never emptied.
[[nodiscard]] std::string base_skin_removal_error();

// Puts `item_id` into `slot` of the outfit, or empties the slot for none. The slot must be one of the
// five ("装扮槽位无效。"); a given item must be a catalogue item ("装扮不存在。") made for that slot
// ("这件装扮不能放在该槽位。"); the skin cannot be emptied ("不能卸下基础皮肤。"). Ownership and the
// character are the callers' checks.
[[nodiscard]] Result<void> set_equipment_slot(
    domain::Equipment& equipment, std::string_view slot, const std::optional<std::string>& item_id);

// Passes when the item may be worn by `active_character_id`, else "这件装扮不适用于当前角色，请先切换角色。".
[[nodiscard]] Result<void> check_item_fits_character(const CatalogItem& item, std::string_view active_character_id);

// The saved outfit of `character_id`; a character never worn before gets the base outfit (skin
// "skin.lilac", the other slots empty), which is stored in the map first.
[[nodiscard]] domain::Equipment equipment_for_character(
    std::map<std::string, domain::Equipment>& equipment_by_character, const std::string& character_id);

// Puts any catalogue item on in the state: a character item switches characters (the outfit of the old
// character is put away, the new one's brought back), a set or a single wearable is worn part by part
// and the outfit saved for the active character. Fails with the first failure; the caller drops the
// state then, so a set whose last part fails leaves nothing half-worn behind.
[[nodiscard]] Result<void> wear_item(store::State& state, const CatalogItem& item);

// The `equip_item` transaction: puts an owned wearable into `slot`, or empties the slot when no item is
// given, and replies with the new snapshot. With an expected character the payload is
// ["equip_character_item", slot, item or null, expected], else ["equip", slot, item or null].
[[nodiscard]] Result<domain::Snapshot> equip_slot_item(sql::Connection& connection, std::string_view slot,
    const std::optional<std::string>& item_id, std::string_view request_id,
    const std::optional<std::string>& expected_character_id, Instant now);

// The `equip_set` and `switch_character` transactions: wears a set ("equip_set") or becomes a
// character ("switch_character"), the item's kind having to match the operation ("穿戴类型无效。").
// The payload is [operation, item id, expected character or null].
[[nodiscard]] Result<domain::Snapshot> wear_catalog_item(sql::Connection& connection, std::string_view item_id,
    std::string_view request_id, const std::optional<std::string>& expected_character_id,
    std::string_view operation_name, Instant now);

} // namespace app::collection_store
