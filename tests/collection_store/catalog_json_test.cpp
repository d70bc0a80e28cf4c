/*
 * Pins the exact JSON form of catalogue items. The record writer keeps the declared key order and
 * writes nulls and empty lists. The value form built with nlohmann::json sorts its keys. The whole
 * reply lists every catalogue item in catalogue order.
 */
#include <gtest/gtest.h>

#include "collection_store/catalog_json.hpp"

namespace app::collection_store {
namespace {

// Looks up a real catalogue item by id, records a failure on a miss and returns an empty item so
// the test can continue.
CatalogItem item(const char* id)
{
    auto found = find_catalog_item(id);
    EXPECT_TRUE(found) << found.error();
    return found ? *found : CatalogItem {};
}

TEST(CatalogJson, WritesEveryKeyInDeclaredOrderWithNullsAndEmptyLists)
{
    json::JsonWriter writer;
    json::write_record(writer, item("skin.lilac"));
    // Prices are written as quoted text, while the discount is a bare number. Absent conditions
    // and character ids appear as null rather than being left out.
    EXPECT_EQ(std::move(writer).take(),
        R"({"id":"skin.lilac","name":"云朵初见","slot":"skin","priceMinor":"0",)"
        R"("description":"柔软的薰衣草色，领养时送给你。","color":"#c7b6e8","tag":"初始","kind":"single",)"
        R"("rarity":"common","seriesId":"daily",)"
        R"("applicableCharacters":["tolv","cat","cat-mochi","cat-ragdoll","cat-bluebell","dog","moonbud"],)"
        R"("acquisition":"initial","unlockCondition":null,"componentIds":[],"discountPercent":100,)"
        R"("assetKey":"skin.lilac","characterId":null})");
}

TEST(CatalogJson, ValueFormCarriesConditionComponentsAndCharacter)
{
    const nlohmann::json festival = catalog_item_to_json_value(item("set.festival"));
    // The festival set carries a workday streak condition of 5 and its two parts, and is free with
    // an 85 discount.
    EXPECT_EQ(festival.at("unlockCondition").dump(), R"({"kind":"workday_streak","target":5})");
    EXPECT_EQ(festival.at("componentIds").dump(), R"(["head.bamboo","clothes.bamboo"])");
    EXPECT_EQ(festival.at("discountPercent").dump(), "85");
    EXPECT_EQ(festival.at("priceMinor").dump(), R"("0")");

    // Character items name their own character and fit only that one.
    const nlohmann::json dog = catalog_item_to_json_value(item("character.dog"));
    EXPECT_EQ(dog.at("characterId"), "dog");
    EXPECT_EQ(dog.at("name"), "狗狗 · 可可");
    EXPECT_EQ(dog.at("applicableCharacters").dump(), R"(["dog"])");

    EXPECT_EQ(
        unlock_condition_to_json_value({ "qualified_days", 1 }).dump(), R"({"kind":"qualified_days","target":1})");
}

TEST(CatalogJson, ReplyListsTheWholeCatalogueInOrderWithSortedKeys)
{
    // Object keys in an nlohmann::json value are sorted, so this form's key order differs from the
    // record writer's.
    const nlohmann::json reply = catalog_reply_json_value();
    ASSERT_TRUE(reply.is_array());
    const std::vector<CatalogItem> items = build_catalog();
    ASSERT_EQ(reply.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(reply[i].at("id"), items[i].id);
    // The second catalogue entry is the peach skin, written with keys in alphabetical order.
    EXPECT_EQ(reply[1].dump(),
        R"({"acquisition":"coin","applicableCharacters":["tolv","cat","cat-mochi","cat-ragdoll","cat-bluebell",)"
        R"("dog","moonbud"],"assetKey":"skin.peach","characterId":null,"color":"#edb6a3","componentIds":[],)"
        R"("description":"给平凡日常添一点温暖的桃粉。","discountPercent":100,"id":"skin.peach","kind":"single",)"
        R"("name":"蜜桃奶霜","priceMinor":"68000","rarity":"common","seriesId":"daily","slot":"skin","tag":"温柔",)"
        R"("unlockCondition":null})");
}

} // namespace
} // namespace app::collection_store
