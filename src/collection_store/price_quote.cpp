#include "collection_store/price_quote.hpp"

#include <algorithm>

#include "domain/amount.hpp"

namespace app::collection_store {
namespace {

constexpr std::int64_t kSetPercent = 85;
constexpr std::int64_t kHalfPercent = 50;
constexpr std::int64_t kWholePercent = 100;

} // namespace

Result<std::int64_t> quote_price(const CatalogItem& item, const std::vector<std::string>& missing)
{
    return quote_price(item, missing, build_catalog());
}

Result<std::int64_t> quote_price(
    const CatalogItem& item, const std::vector<std::string>& missing, const std::vector<CatalogItem>& catalog)
{
    if (item.acquisition != "coin")
        return fail(kConditionOnlyError);
    std::int64_t sum = 0;
    for (const std::string& id : missing) {
        auto part = std::find_if(catalog.begin(), catalog.end(), [&](const CatalogItem& c) { return c.id == id; });
        if (part == catalog.end())
            return fail(kUnknownPartError);
        if (part->acquisition != "coin" || part->kind != "single")
            return fail(kConditionPartError);
        APP_ASSIGN_OR_RETURN(std::uint64_t price, domain::parse_minor_amount(part->price_minor));
        if (__builtin_add_overflow(sum, static_cast<std::int64_t>(price), &sum))
            return fail(kPriceOverflowError);
    }
    if (item.kind != "set")
        return sum;
    // The discount is applied in whole minor units, half a unit rounding up. The product is checked
    // too: the sum alone fitting does not make 85 times it fit.
    std::int64_t scaled = 0;
    if (__builtin_mul_overflow(sum, kSetPercent, &scaled) || __builtin_add_overflow(scaled, kHalfPercent, &scaled))
        return fail(kPriceOverflowError);
    return scaled / kWholePercent;
}

} // namespace app::collection_store
