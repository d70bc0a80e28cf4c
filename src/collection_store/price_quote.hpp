#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "collection_store/catalog.hpp"

namespace app::collection_store {

inline constexpr char kConditionOnlyError[] = "这件收藏需要满足条件领取，不能购买。";
inline constexpr char kUnknownPartError[] = "套装部件不存在。";
inline constexpr char kConditionPartError[] = "套装不能绕过条件专属部件。";
inline constexpr char kPriceOverflowError[] = "价格超限。";

// What buying the parts `missing` of the coin item `item` costs now, in minor units. A single item
// costs the sum of the list prices of the missing ids (its own id, or nothing); a set costs 85 % of
// the list prices of its missing parts, rounded half up, so a partly owned set costs less than its
// list price. An empty list costs 0.
//
// Fails, first failure first: "这件收藏需要满足条件领取，不能购买。" when the item is not sold for coins;
// per missing id in order "套装部件不存在。" when no catalogue item has it, "套装不能绕过条件专属部件。"
// when it is not a single wearable sold for coins, the amount reader's text for a malformed list
// price; "价格超限。" when the sum or the discounted sum does not fit a signed 64-bit integer.
[[nodiscard]] Result<std::int64_t> quote_price(const CatalogItem& item, const std::vector<std::string>& missing);

// The same against a given list of items instead of the built-in catalogue.
[[nodiscard]] Result<std::int64_t> quote_price(
    const CatalogItem& item, const std::vector<std::string>& missing, const std::vector<CatalogItem>& catalog);

} // namespace app::collection_store
