#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace app::collection_store {

// The collection shop's fixed catalogue: wearables for one outfit slot, sets that bundle wearables, and
// the characters the pet can be. It is built in code on every call and never stored; stored records
// refer to items by id only, so the catalogue is the single place that knows names, prices and rules.

// The version of the prices and conditions below. Every grant records it, so a later price change can
// still check the grants made under this one.
inline constexpr std::uint32_t kCatalogVersion = 1;

// Every character, in the order every list of all characters uses.
inline constexpr std::array<std::string_view, 7> kCharacterIds
    = { "tolv", "cat", "cat-mochi", "cat-ragdoll", "cat-bluebell", "dog", "moonbud" };

// The prefix of a character's item id; the rest of the id is the character id.
inline constexpr std::string_view kCharacterItemPrefix = "character.";

inline constexpr char kUnknownItemError[] = "商品不存在。";

inline constexpr char kWorkdayStreakCondition[] = "workday_streak";
inline constexpr char kQualifiedDaysCondition[] = "qualified_days";

// What unlocks a free claim: `kind` "workday_streak" counts the best run of consecutive qualified
// working days, "qualified_days" the total number of qualified days.
struct UnlockCondition {
    std::string kind;
    std::uint32_t target = 0;

    friend bool operator==(const UnlockCondition&, const UnlockCondition&) = default;
};

// One catalogue entry. Members stand in the order of their JSON keys.
struct CatalogItem {
    std::string id;
    std::string name;
    std::string slot; // "skin", "head", "neck", "face", "clothes", "character" or "set"
    // The list price as decimal text of minor units, the form the pages receive; readers parse it with
    // `domain::parse_minor_amount`.
    std::string price_minor;
    std::string description;
    std::string color; // "#" and six lower-case hexadecimal digits
    std::string tag;
    std::string kind; // "single", "character" or "set"
    std::string rarity; // "common", "rare" or "limited"
    std::string series_id; // "daily", "dragon" or "festival"
    std::vector<std::string> applicable_characters;
    std::string acquisition; // "coin", "initial" or "condition"
    std::optional<UnlockCondition> unlock_condition; // present exactly for "condition" items
    std::vector<std::string> component_ids; // a set's wearables; empty for every other item
    std::uint32_t discount_percent = 100; // 85 for sets
    std::string asset_key; // equal to `id`
    std::optional<std::string> character_id; // a character item's id without its prefix

    friend bool operator==(const CatalogItem&, const CatalogItem&) = default;
};

// The 27 items of the shop in their fixed order, built afresh. Never fails.
[[nodiscard]] std::vector<CatalogItem> build_catalog();

// The item whose id equals `id` byte for byte; fails with "商品不存在。" when there is none.
[[nodiscard]] Result<CatalogItem> find_catalog_item(std::string_view id);

// The claim condition of an item under catalogue version `catalog_version`; none for every version but
// the current one. "character.cat" has one (one qualified day) although the catalogue hands the cat out
// from the start: older grants of the cat are checked against it.
[[nodiscard]] std::optional<UnlockCondition> unlock_condition_for(
    std::string_view item_id, std::uint32_t catalog_version);

// Whether `character_id` is one of the seven characters (without the item prefix).
[[nodiscard]] bool is_known_character(std::string_view character_id);

// Whether every pet owns the character without a grant: all characters but "dog" and "moonbud".
[[nodiscard]] bool is_default_character(std::string_view character_id);

// The character a state or snapshot without an active character shows: "tolv".
[[nodiscard]] std::string default_character_id();

// Removes every "moonbud" from the list and keeps the order of the rest: the moon creature wears
// skins only.
void drop_moonbud(std::vector<std::string>& character_ids);

// The character id of an item id "character.{id}" (at least the prefix), else none.
[[nodiscard]] std::optional<std::string_view> character_of_item_id(std::string_view item_id);

} // namespace app::collection_store
