/*
 * Answers what items and purchases cost in catalogue versions 0 and 1, using two fixed tables:
 * per-item prices by version, and the version-1 sets with the parts they could grant.
 * historic_purchase_price checks each granted part against the set, or against the item itself. It
 * prices each part with historic_item_price and, for a set, applies the 85 % discount to the sum.
 */
#include "collection_store/historic_prices.hpp"

#include <array>
#include <optional>
#include <string>

namespace app::collection_store {

namespace {

struct HistoricPrice {
    std::string_view id;
    // Empty for items that version 0 did not sell; every listed item has a version-1 price.
    std::optional<std::int64_t> version0;
    std::int64_t version1;
};

constexpr std::array<HistoricPrice, 14> kPrices { {
    { "skin.lilac", 0, 0 },
    { "skin.peach", 68000, 68000 },
    { "skin.mint", 68000, 68000 },
    { "skin.night", 128000, 128000 },
    { "head.beret", 12000, 12000 },
    { "head.stars", 24000, 24000 },
    { "neck.caramel", 18000, 18000 },
    { "neck.lilac", 22000, 22000 },
    { "face.round", 8000, 8000 },
    { "face.sun", 16000, 16000 },
    { "head.dragon", std::nullopt, 22000 },
    { "clothes.wing", std::nullopt, 30000 },
    { "clothes.dragon", std::nullopt, 26000 },
    { "clothes.cardigan", std::nullopt, 16000 },
} };

// The sets of catalogue version 1 with the parts they could grant.
struct HistoricSet {
    std::string_view id;
    std::array<std::string_view, 3> parts;
};

constexpr std::array<HistoricSet, 2> kSets { {
    { "set.daily", { "head.beret", "clothes.cardigan", "face.round" } },
    { "set.dragon", { "head.dragon", "clothes.dragon", "" } },
} };

} // namespace

Result<std::int64_t> historic_item_price(std::string_view item_id, std::uint32_t catalog_version)
{
    if (catalog_version > 1)
        return fail(std::string(kHistoricVersionUnsupported));
    for (const HistoricPrice& price : kPrices) {
        if (price.id != item_id)
            continue;
        if (catalog_version == 1)
            return price.version1;
        // An item unsold in version 0 fails as missing; its version-1 price is not used as a
        // fallback.
        if (price.version0)
            return *price.version0;
        break;
    }
    return fail(std::string(kHistoricItemMissing));
}

Result<std::int64_t> historic_purchase_price(
    std::string_view item_id, const std::vector<std::string>& granted_parts, std::uint32_t catalog_version)
{
    const bool is_set = item_id.starts_with("set.");
    const HistoricSet* set = nullptr;
    // Sets are looked up only in version 1, so any "set." id under version 0 fails as a missing
    // set.
    if (is_set) {
        for (const HistoricSet& candidate : kSets) {
            if (catalog_version == 1 && candidate.id == item_id)
                set = &candidate;
        }
        if (set == nullptr)
            return fail(std::string(kHistoricSetMissing));
    }
    std::int64_t sum = 0;
    for (const std::string& part : granted_parts) {
        bool allowed = false;
        if (set != nullptr) {
            // Empty entries only pad the fixed three slots and never match.
            for (std::string_view listed : set->parts)
                allowed = allowed || (!listed.empty() && listed == part);
        } else {
            allowed = part == item_id;
        }
        if (!allowed)
            return fail(std::string(kHistoricPartOutsideSet));
        APP_ASSIGN_OR_RETURN(std::int64_t price, historic_item_price(part, catalog_version));
        // A part priced 0 (the starter skin) fails even when it is otherwise allowed, and a part
        // granted twice is charged twice.
        if (price <= 0)
            return fail(std::string(kHistoricPartNotForSale));
        sum += price;
    }
    if (is_set)
        sum = (sum * 85 + 50) / 100;
    return sum;
}

} // namespace app::collection_store
