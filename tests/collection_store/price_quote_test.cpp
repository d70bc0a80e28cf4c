/*
 * Tests quote_price, which prices the still-missing parts of a catalogue item, both against the
 * built-in catalogue and against small hand-made catalogues. item looks up a built-in entry.
 * coin_part and coin_set build coin-bought head parts and a set listing part ids, which the
 * rounding and overflow checks use.
 */
#include <gtest/gtest.h>

#include "collection_store/price_quote.hpp"

namespace app::collection_store {
namespace {

CatalogItem item(const char* id)
{
    auto found = find_catalog_item(id);
    EXPECT_TRUE(found) << found.error();
    return found ? *found : CatalogItem {};
}

CatalogItem coin_part(std::string id, std::string price)
{
    CatalogItem part;
    part.id = std::move(id);
    part.slot = "head";
    part.kind = "single";
    part.acquisition = "coin";
    part.price_minor = std::move(price);
    return part;
}

CatalogItem coin_set(std::vector<std::string> parts)
{
    CatalogItem set;
    set.id = "set.test";
    set.slot = "set";
    set.kind = "set";
    set.acquisition = "coin";
    set.component_ids = std::move(parts);
    return set;
}

TEST(PriceQuote, PricesTheMissingPartsOfTheBuiltInCatalogue)
{
    struct Case {
        const char* name;
        const char* item;
        std::vector<std::string> missing;
        std::int64_t price;
    };
    // A single item is quoted at its own list price, a partly owned set only for the parts in
    // missing, and an empty missing list quotes 0.
    const Case cases[] = {
        { "single item at list price", "skin.peach", { "skin.peach" }, 68000 },
        { "whole set at its list price", "set.daily", { "head.beret", "clothes.cardigan", "face.round" }, 30600 },
        { "partly owned set", "set.daily", { "clothes.cardigan", "face.round" }, 20400 },
        { "one part left", "set.dragon", { "clothes.dragon" }, 22100 },
        { "nothing missing", "set.daily", {}, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto price = quote_price(item(c.item), c.missing);
        ASSERT_TRUE(price) << price.error();
        EXPECT_EQ(*price, c.price);
    }
}

TEST(PriceQuote, RefusesWhatCannotBeBought)
{
    struct Case {
        const char* name;
        const char* item;
        std::vector<std::string> missing;
        const char* error;
    };
    // Items obtained by condition or given initially are refused outright; a set is also refused
    // when a missing part is unknown, condition-only or itself a set.
    const Case cases[] = {
        { "condition set", "set.festival", { "head.bamboo" }, "这件收藏需要满足条件领取，不能购买。" },
        { "condition character", "character.dog", { "character.dog" }, "这件收藏需要满足条件领取，不能购买。" },
        { "initial item", "skin.lilac", {}, "这件收藏需要满足条件领取，不能购买。" },
        { "unknown part", "set.daily", { "head.beret", "head.unknown" }, "套装部件不存在。" },
        { "condition part", "set.daily", { "head.bamboo" }, "套装不能绕过条件专属部件。" },
        { "set as a part", "set.daily", { "set.dragon" }, "套装不能绕过条件专属部件。" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto price = quote_price(item(c.item), c.missing);
        ASSERT_FALSE(price);
        EXPECT_EQ(price.error(), c.error);
    }
}

TEST(PriceQuote, RoundsHalfUpAndRefusesOverflow)
{
    const std::vector<CatalogItem> catalog = {
        coin_part("head.a", "4"),
        coin_part("head.b", "6"),
        coin_part("head.c", "9000000000000000"),
        coin_part("head.bad", "007"),
    };
    // The two parts sum to 10 and the set is quoted at 85 percent of that, 8.5, before rounding.
    auto rounded = quote_price(coin_set({ "head.a", "head.b" }), { "head.a", "head.b" }, catalog);
    ASSERT_TRUE(rounded) << rounded.error();
    EXPECT_EQ(*rounded, 9); // 8.5 rounds up

    // Thirteen parts at the largest price sum to 1.17e17, which fits, but 85 times it does not: the
    // discount must not wrap around.
    const std::vector<std::string> thirteen(13, "head.c");
    // 85 × 1.17e17 is about 9.9e18, above the int64 maximum of about 9.22e18.
    auto scaled = quote_price(coin_set(thirteen), thirteen, catalog);
    ASSERT_FALSE(scaled);
    EXPECT_EQ(scaled.error(), "价格超限。");

    // Here the sum itself overflows, since 1100 × 9e15 = 9.9e18, even though the item is a single
    // coin part priced 0.
    const std::vector<std::string> many(1100, "head.c");
    auto summed = quote_price(coin_part("head.x", "0"), many, catalog);
    ASSERT_FALSE(summed);
    EXPECT_EQ(summed.error(), "价格超限。");

    // The leading zeros in 007 make the price text non-canonical, so it is refused rather than
    // read as 7.
    auto malformed = quote_price(coin_set({ "head.bad" }), { "head.bad" }, catalog);
    ASSERT_FALSE(malformed);
    EXPECT_EQ(malformed.error(), "金额必须为规范的非负整数分。");
}

} // namespace
} // namespace app::collection_store
