#pragma once

// The prices the shop asked in its earlier catalogue versions. A backup from those days holds
// purchases at those prices, which the current catalogue no longer tells.

#include <cstdint>
#include <string_view>

#include "base/result.hpp"

namespace app::collection_store {

inline constexpr char kHistoricVersionUnsupported[] = "不支持的历史目录版本。";
inline constexpr char kHistoricItemMissing[] = "历史目录不包含该可购部件。";

// The price in minor units of `item_id` in catalogue version `catalog_version` (0 or 1). Fails with
// "不支持的历史目录版本。" for a later version and "历史目录不包含该可购部件。" for an id that version
// did not sell (sets included). The starter skin is listed at 0.
[[nodiscard]] Result<std::int64_t> historic_item_price(std::string_view item_id, std::uint32_t catalog_version);

} // namespace app::collection_store
