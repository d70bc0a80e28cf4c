#pragma once

// The prices the shop asked in its earlier catalogue versions. A backup from those days holds
// purchases at those prices, which the current catalogue no longer tells.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace app::collection_store {

inline constexpr char kHistoricVersionUnsupported[] = "不支持的历史目录版本。";
inline constexpr char kHistoricItemMissing[] = "历史目录不包含该可购部件。";
inline constexpr char kHistoricSetMissing[] = "历史目录不包含该可购套装。";
inline constexpr char kHistoricPartOutsideSet[] = "部件不属于历史套装。";
inline constexpr char kHistoricPartNotForSale[] = "历史部件不支持购买。";

// The price in minor units of `item_id` in catalogue version `catalog_version` (0 or 1). Fails with
// "不支持的历史目录版本。" for a later version and "历史目录不包含该可购部件。" for an id that version
// did not sell (sets included). The starter skin is listed at 0.
[[nodiscard]] Result<std::int64_t> historic_item_price(std::string_view item_id, std::uint32_t catalog_version);

// What a purchase of `item_id` that granted `granted_parts` cost under catalogue version
// `catalog_version`: the sum of the parts' historic prices, and for a set 85 % of that sum rounded half
// up. Only "set.daily" and "set.dragon" of version 1 were sets for sale ("历史目录不包含该可购套装。");
// a wearable allows exactly itself as its part ("部件不属于历史套装。"); a part listed at 0 was never
// sold ("历史部件不支持购买。"). No parts cost 0.
[[nodiscard]] Result<std::int64_t> historic_purchase_price(
    std::string_view item_id, const std::vector<std::string>& granted_parts, std::uint32_t catalog_version);

} // namespace app::collection_store
