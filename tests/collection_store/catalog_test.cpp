/*
 * Pins the whole shop catalogue field by field and checks the rules that hold across its items.
 * Each item is turned into a 16-string row and compared with a fixed table, which sums up long
 * character lists as the seven or six characters. Other tests cover set pricing, exact-id lookup,
 * unlock conditions per catalogue version, which items fit the moon creature, and the character
 * helpers.
 */
#include <array>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collection_store/catalog.hpp"

namespace app::collection_store {
namespace {

// The shop as the pages must show it, one row per item in catalogue order: id, name, slot, priceMinor,
// description, color, tag, kind, rarity, seriesId, applicableCharacters, acquisition, unlockCondition,
// componentIds, discountPercent, assetKey.
using Row = std::array<std::string, 16>;
// Rows follow catalogue order, since build_catalog must return items in exactly this sequence. A
// set's parts are joined with ", ", and "none" stands for an empty list or no condition.
const std::vector<Row> kExpectedCatalog = {
    { "skin.lilac", "云朵初见", "skin", "0", "柔软的薰衣草色，领养时送给你。", "#c7b6e8", "初始", "single", "common",
        "daily", "the seven characters", "initial", "none", "none", "100", "skin.lilac" },
    { "skin.peach", "蜜桃奶霜", "skin", "68000", "给平凡日常添一点温暖的桃粉。", "#edb6a3", "温柔", "single", "common",
        "daily", "the seven characters", "coin", "none", "none", "100", "skin.peach" },
    { "skin.mint", "薄荷晴天", "skin", "68000", "像清晨窗边的一缕清新。", "#b2cebb", "清新", "single", "common",
        "daily", "the seven characters", "coin", "none", "none", "100", "skin.mint" },
    { "skin.night", "星河晚安", "skin", "128000", "把安静的夜空披在身上。", "#929bc9", "稀有", "single", "rare",
        "daily", "the seven characters", "coin", "none", "none", "100", "skin.night" },
    { "head.beret", "奶霜贝雷帽", "head", "12000", "小小的画家，收藏工作日的灵感。", "#bcafd7", "日常", "single",
        "common", "daily", "the six characters", "coin", "none", "none", "100", "head.beret" },
    { "head.stars", "星星发饰", "head", "24000", "今天也有一点闪闪发光。", "#e8c76a", "闪亮", "single", "rare", "daily",
        "the six characters", "coin", "none", "none", "100", "head.stars" },
    { "neck.caramel", "焦糖围巾", "neck", "18000", "把温柔系在脖子上。", "#d3a57d", "温暖", "single", "common", "daily",
        "the six characters", "coin", "none", "none", "100", "neck.caramel" },
    { "neck.lilac", "丁香领结", "neck", "22000", "认真生活的小小仪式感。", "#b4a0d4", "精致", "single", "common",
        "daily", "the six characters", "coin", "none", "none", "100", "neck.lilac" },
    { "face.round", "圆圆眼镜", "face", "8000", "认真看世界，也认真陪着你。", "#8d809d", "日常", "single", "common",
        "daily", "the six characters", "coin", "none", "none", "100", "face.round" },
    { "face.sun", "度假墨镜", "face", "16000", "下班后，一起享受自己的时间。", "#716680", "假日", "single", "common",
        "daily", "the six characters", "coin", "none", "none", "100", "face.sun" },
    { "character.tolv", "棉棉", "character", "0", "默认拥有，可直接切换来陪伴你。", "#c7b6e8", "普通", "character",
        "common", "daily", "tolv", "initial", "none", "none", "100", "character.tolv" },
    { "character.cat", "奶油橘", "character", "0", "默认拥有，可直接切换来陪伴你。", "#c7b6e8", "普通", "character",
        "common", "daily", "cat", "initial", "none", "none", "100", "character.cat" },
    { "character.cat-mochi", "糯米团", "character", "0", "默认拥有，可直接切换来陪伴你。", "#c7b6e8", "普通",
        "character", "common", "daily", "cat-mochi", "initial", "none", "none", "100", "character.cat-mochi" },
    { "character.cat-ragdoll", "可可布偶", "character", "0", "默认拥有，可直接切换来陪伴你。", "#c7b6e8", "普通",
        "character", "common", "daily", "cat-ragdoll", "initial", "none", "none", "100", "character.cat-ragdoll" },
    { "character.cat-bluebell", "蓝瞳布偶", "character", "0", "蓝眼睛、奶油色细绒与铃铛项圈，安静陪你度过日常。",
        "#c7b6e8", "普通", "character", "common", "daily", "cat-bluebell", "initial", "none", "none", "100",
        "character.cat-bluebell" },
    { "character.dog", "狗狗 · 可可", "character", "0", "完成健康陪伴条件后领取，不扣装扮币。", "#c7b6e8", "稀有",
        "character", "rare", "daily", "dog", "condition", "workday_streak 5", "none", "100", "character.dog" },
    { "character.moonbud", "月芽兽", "character", "0",
        "圆润耳冠、叶片尾巴的 3D 幻想伙伴。连续健康陪伴 5 个工作日后领取；支持肤色，其他装扮暂不适用。", "#c7b6e8",
        "稀有", "character", "rare", "daily", "moonbud", "condition", "workday_streak 5", "none", "100",
        "character.moonbud" },
    { "clothes.cardigan", "云朵针织衫", "clothes", "16000", "收藏喜欢的样子，陪伴日常。", "#c7b6e8", "普通", "single",
        "common", "daily", "the six characters", "coin", "none", "none", "100", "clothes.cardigan" },
    { "clothes.wing", "星夜羽翼披肩", "clothes", "30000", "收藏喜欢的样子，陪伴日常。", "#c7b6e8", "稀有", "single",
        "rare", "daily", "tolv", "coin", "none", "none", "100", "clothes.wing" },
    { "head.dragon", "小青龙头冠", "head", "22000", "收藏喜欢的样子，陪伴日常。", "#a4b397", "限定", "single",
        "limited", "dragon", "the six characters", "coin", "none", "none", "100", "head.dragon" },
    { "clothes.dragon", "青岚龙纹衣", "clothes", "26000", "收藏喜欢的样子，陪伴日常。", "#a4b397", "限定", "single",
        "limited", "dragon", "the six characters", "coin", "none", "none", "100", "clothes.dragon" },
    { "head.bamboo", "粽叶小斗篷帽", "head", "0", "完成健康陪伴条件后领取，不扣装扮币。", "#a4b397", "限定", "single",
        "limited", "festival", "the six characters", "condition", "workday_streak 5", "none", "100", "head.bamboo" },
    { "clothes.bamboo", "艾草短衫", "clothes", "0", "完成健康陪伴条件后领取，不扣装扮币。", "#a4b397", "限定", "single",
        "limited", "festival", "the six characters", "condition", "workday_streak 5", "none", "100", "clothes.bamboo" },
    { "neck.weekly", "周陪伴 · 星星围巾", "neck", "0", "完成健康陪伴条件后领取，不扣装扮币。", "#c7b6e8", "稀有",
        "single", "rare", "daily", "the six characters", "condition", "workday_streak 5", "none", "100",
        "neck.weekly" },
    { "set.daily", "奶油书房套装", "set", "30600", "收藏喜欢的样子，陪伴日常。", "#c7b6e8", "普通", "set", "common",
        "daily", "the six characters", "coin", "none", "head.beret, clothes.cardigan, face.round", "85", "set.daily" },
    { "set.dragon", "青岚小龙套装", "set", "40800", "收藏喜欢的样子，陪伴日常。", "#a4b397", "限定", "set", "limited",
        "dragon", "the six characters", "coin", "none", "head.dragon, clothes.dragon", "85", "set.dragon" },
    { "set.festival", "端午青团套装", "set", "0", "完成健康陪伴条件后领取，不扣装扮币。", "#a4b397", "限定", "set",
        "limited", "festival", "the six characters", "condition", "workday_streak 5", "head.bamboo, clothes.bamboo",
        "85", "set.festival" },
};

// Joins ids with ", " and writes "none" for an empty list, matching the table's notation.
std::string join(const std::vector<std::string>& list)
{
    if (list.empty())
        return "none";
    std::string out;
    for (const std::string& id : list)
        out += (out.empty() ? "" : ", ") + id;
    return out;
}

std::string characters_text(const std::vector<std::string>& list)
{
    // kCharacterIds holds the seven characters with moonbud last, so dropping the final one gives
    // the six characters that every non-skin item fits. A list in any other order falls through to
    // the plain join.
    const std::vector<std::string> seven(kCharacterIds.begin(), kCharacterIds.end());
    const std::vector<std::string> six(kCharacterIds.begin(), kCharacterIds.end() - 1);
    if (list == seven)
        return "the seven characters";
    if (list == six)
        return "the six characters";
    return join(list);
}

Row row_of(const CatalogItem& item)
{
    // A condition is written as its kind and target, for example "workday_streak 5".
    const std::string condition = item.unlock_condition
        ? item.unlock_condition->kind + " " + std::to_string(item.unlock_condition->target)
        : "none";
    // The character id is left out of the row because it is checked on its own in the test below.
    return { item.id, item.name, item.slot, item.price_minor, item.description, item.color, item.tag, item.kind,
        item.rarity, item.series_id, characters_text(item.applicable_characters), item.acquisition, condition,
        join(item.component_ids), std::to_string(item.discount_percent), item.asset_key };
}

TEST(Catalog, HoldsEveryItemWithItsExactFieldsInOrder)
{
    const std::vector<CatalogItem> items = build_catalog();
    ASSERT_EQ(items.size(), kExpectedCatalog.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(kExpectedCatalog[i][0]);
        EXPECT_EQ(row_of(items[i]), kExpectedCatalog[i]);
        const bool is_character = items[i].id.starts_with("character.");
        // Only "character." items carry a character id, taken from after the ten-character prefix,
        // for example "character.dog" gives "dog".
        EXPECT_EQ(
            items[i].character_id, is_character ? std::optional<std::string>(items[i].id.substr(10)) : std::nullopt);
    }
    std::set<std::string> ids;
    for (const CatalogItem& item : items)
        ids.insert(item.id);
    // Ids must be unique, and building the catalogue twice must give equal results.
    EXPECT_EQ(ids.size(), items.size());
    EXPECT_EQ(build_catalog(), items);
}

TEST(Catalog, SetListPriceIsTheDiscountedSumOfItsParts)
{
    for (const CatalogItem& item : build_catalog()) {
        if (item.kind != "set")
            continue;
        SCOPED_TRACE(item.id);
        std::int64_t sum = 0;
        for (const std::string& part : item.component_ids) {
            auto found = find_catalog_item(part);
            ASSERT_TRUE(found) << found.error();
            sum += std::stoll(found->price_minor);
        }
        // A set's list price is 85% of its parts' prices, rounded half up by adding 50 before the
        // integer division. The daily set gives (36000 × 85 + 50) / 100 = 30600, and the festival
        // set's free parts give 0.
        EXPECT_EQ(std::stoll(item.price_minor), (sum * 85 + 50) / 100);
    }
}

TEST(Catalog, FindsItemsByExactIdOnly)
{
    auto tolv = find_catalog_item("character.tolv");
    ASSERT_TRUE(tolv) << tolv.error();
    EXPECT_EQ(tolv->name, "棉棉");
    EXPECT_EQ(tolv->character_id, "tolv");
    EXPECT_EQ(tolv->applicable_characters, std::vector<std::string> { "tolv" });

    // Lookup never trims or folds case, and a bare character id or the prefix alone is not an item
    // id. Every miss gives the same error.
    for (const char* id : { "tolv", "", "Skin.peach", "skin.peach ", "character." }) {
        SCOPED_TRACE(id);
        auto missing = find_catalog_item(id);
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error(), "商品不存在。");
    }
}

TEST(Catalog, UnlockConditionsDependOnItemAndVersion)
{
    struct Case {
        const char* id;
        std::uint32_t version;
        std::optional<UnlockCondition> expected;
    };
    const UnlockCondition streak { "workday_streak", 5 };
    // The streak condition holds at version 1 for the dog, the moon creature, the festival items
    // and the weekly scarf. The cat's one-qualified-day condition exists only at version 1, and
    // version 0 or 2 gives none.
    const Case cases[] = {
        { "character.dog", 1, streak },
        { "character.moonbud", 1, streak },
        { "head.bamboo", 1, streak },
        { "clothes.bamboo", 1, streak },
        { "neck.weekly", 1, streak },
        { "set.festival", 1, streak },
        { "character.cat", 1, UnlockCondition { "qualified_days", 1 } },
        { "character.dog", 0, std::nullopt },
        { "character.cat", 2, std::nullopt },
        { "skin.peach", 1, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " v" + std::to_string(c.version));
        EXPECT_EQ(unlock_condition_for(c.id, c.version), c.expected);
    }
    // The cat is handed out from the start, so its own entry carries no condition.
    auto cat = find_catalog_item("character.cat");
    ASSERT_TRUE(cat);
    EXPECT_FALSE(cat->unlock_condition);
}

TEST(Catalog, MoonbudFitsOnlySkinsAndItsOwnItem)
{
    for (const CatalogItem& item : build_catalog()) {
        SCOPED_TRACE(item.id);
        const auto& fits = item.applicable_characters;
        const bool lists_moonbud = std::find(fits.begin(), fits.end(), "moonbud") != fits.end();
        // An item lists the moon creature exactly when it is a skin or the moon creature's own
        // character item.
        EXPECT_EQ(lists_moonbud, item.slot == "skin" || item.id == "character.moonbud");
    }
}

TEST(Catalog, CharacterRules)
{
    struct Case {
        const char* id;
        bool known;
        bool by_default;
    };
    // The dog and the moon creature are known but not given by default. Prefixed ids, empty ids
    // and a different case are unknown.
    const Case cases[] = {
        { "tolv", true, true },
        { "cat", true, true },
        { "cat-mochi", true, true },
        { "cat-ragdoll", true, true },
        { "cat-bluebell", true, true },
        { "dog", true, false },
        { "moonbud", true, false },
        { "character.cat", false, false },
        { "", false, false },
        { "Tolv", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(is_known_character(c.id), c.known);
        EXPECT_EQ(is_default_character(c.id), c.by_default);
    }
    EXPECT_EQ(default_character_id(), "tolv");

    // Every occurrence of moonbud is removed, and the other ids keep their order.
    std::vector<std::string> list { "moonbud", "tolv", "moonbud", "dog" };
    drop_moonbud(list);
    EXPECT_EQ(list, (std::vector<std::string> { "tolv", "dog" }));
}

} // namespace
} // namespace app::collection_store
