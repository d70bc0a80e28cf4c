#include "collection_store/historic_prices.hpp"

#include <array>
#include <optional>
#include <string>

namespace app::collection_store {

namespace {

struct HistoricPrice {
    std::string_view id;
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
        if (price.version0)
            return *price.version0;
        break;
    }
    return fail(std::string(kHistoricItemMissing));
}

} // namespace app::collection_store
