/*
 * Builds the shop's fixed catalogue from two constant tables and answers lookups against it. The
 * first wearables carry their own description, colour and tag. The later rows derive those, plus
 * kind, fitting characters and any claim condition, from a few columns. build_catalog then removes
 * the moon creature from every non-skin wearable and set, and gives that character its own
 * description. Each lookup rebuilds the whole list, so nothing is cached or shared between calls.
 * Claim conditions come from unlock_condition_for, which answers only for the current catalogue
 * version.
 */
#include "collection_store/catalog.hpp"

#include <algorithm>
#include <cstdint>

namespace app::collection_store {
namespace {

constexpr std::string_view kMoonbud = "moonbud";
constexpr std::string_view kSetSlot = "set";
constexpr std::string_view kSkinSlot = "skin";
constexpr std::string_view kCharacterKind = "character";

// The wearables of the first shop: each keeps its own description, colour and tag.
struct WearableRow {
    std::string_view id;
    std::string_view name;
    std::string_view slot;
    std::string_view description;
    std::string_view color;
    std::int64_t price;
    std::string_view tag;
};

// Row order here is the catalogue order every reply keeps; prices are whole minor units that
// wearable_item writes out as decimal text.
constexpr std::array<WearableRow, 10> kWearables = { {
    { "skin.lilac", "云朵初见", "skin", "柔软的薰衣草色，领养时送给你。", "#c7b6e8", 0, "初始" },
    { "skin.peach", "蜜桃奶霜", "skin", "给平凡日常添一点温暖的桃粉。", "#edb6a3", 68000, "温柔" },
    { "skin.mint", "薄荷晴天", "skin", "像清晨窗边的一缕清新。", "#b2cebb", 68000, "清新" },
    { "skin.night", "星河晚安", "skin", "把安静的夜空披在身上。", "#929bc9", 128000, "稀有" },
    { "head.beret", "奶霜贝雷帽", "head", "小小的画家，收藏工作日的灵感。", "#bcafd7", 12000, "日常" },
    { "head.stars", "星星发饰", "head", "今天也有一点闪闪发光。", "#e8c76a", 24000, "闪亮" },
    { "neck.caramel", "焦糖围巾", "neck", "把温柔系在脖子上。", "#d3a57d", 18000, "温暖" },
    { "neck.lilac", "丁香领结", "neck", "认真生活的小小仪式感。", "#b4a0d4", 22000, "精致" },
    { "face.round", "圆圆眼镜", "face", "认真看世界，也认真陪着你。", "#8d809d", 8000, "日常" },
    { "face.sun", "度假墨镜", "face", "下班后，一起享受自己的时间。", "#716680", 16000, "假日" },
} };

// Everything added later: description, colour, tag, kind and fit follow from these columns.
struct LaterRow {
    std::string_view id;
    std::string_view name;
    std::string_view slot;
    std::string_view rarity;
    std::string_view series_id;
    std::int64_t price;
    std::string_view acquisition;
};

// Acquisition is "coin" for purchases, "initial" for items every pet starts with and "condition"
// for free claims. Every "condition" row here also appears in kWorkdayStreakItems, so each one
// receives the five-day streak condition.
constexpr std::array<LaterRow, 17> kLaterItems = { {
    { "character.tolv", "棉棉", "character", "common", "daily", 0, "initial" },
    { "character.cat", "奶油橘", "character", "common", "daily", 0, "initial" },
    { "character.cat-mochi", "糯米团", "character", "common", "daily", 0, "initial" },
    { "character.cat-ragdoll", "可可布偶", "character", "common", "daily", 0, "initial" },
    { "character.cat-bluebell", "蓝瞳布偶", "character", "common", "daily", 0, "initial" },
    { "character.dog", "狗狗 · 可可", "character", "rare", "daily", 0, "condition" },
    { "character.moonbud", "月芽兽", "character", "rare", "daily", 0, "condition" },
    { "clothes.cardigan", "云朵针织衫", "clothes", "common", "daily", 16000, "coin" },
    { "clothes.wing", "星夜羽翼披肩", "clothes", "rare", "daily", 30000, "coin" },
    { "head.dragon", "小青龙头冠", "head", "limited", "dragon", 22000, "coin" },
    { "clothes.dragon", "青岚龙纹衣", "clothes", "limited", "dragon", 26000, "coin" },
    { "head.bamboo", "粽叶小斗篷帽", "head", "limited", "festival", 0, "condition" },
    { "clothes.bamboo", "艾草短衫", "clothes", "limited", "festival", 0, "condition" },
    { "neck.weekly", "周陪伴 · 星星围巾", "neck", "rare", "daily", 0, "condition" },
    // A set's list price is 85 % of its parts' list prices, rounded half up.
    { "set.daily", "奶油书房套装", "set", "common", "daily", 30600, "coin" },
    { "set.dragon", "青岚小龙套装", "set", "limited", "dragon", 40800, "coin" },
    { "set.festival", "端午青团套装", "set", "limited", "festival", 0, "condition" },
} };

constexpr char kBluebellDescription[] = "蓝眼睛、奶油色细绒与铃铛项圈，安静陪你度过日常。";
constexpr char kMoonbudDescription[]
    = "圆润耳冠、叶片尾巴的 3D 幻想伙伴。连续健康陪伴 5 个工作日后领取；支持肤色，其他装扮暂不适用。";
constexpr char kConditionDescription[] = "完成健康陪伴条件后领取，不扣装扮币。";
constexpr char kInitialDescription[] = "默认拥有，可直接切换来陪伴你。";
constexpr char kCollectDescription[] = "收藏喜欢的样子，陪伴日常。";

// Exactly the catalogue's "condition" rows; unlock_condition_for gives each of them the same
// streak target.
constexpr std::array<std::string_view, 6> kWorkdayStreakItems
    = { "character.dog", "character.moonbud", "head.bamboo", "clothes.bamboo", "neck.weekly", "set.festival" };
constexpr std::uint32_t kStreakTarget = 5;

// Only sets get 85. set.daily's parts cost 12000 + 16000 + 8000 = 36000, and 85 % of that is the
// listed 30600. set.dragon's parts cost 22000 + 26000 = 48000, giving 40800.
constexpr std::uint32_t kSetDiscountPercent = 85;
constexpr std::uint32_t kFullPricePercent = 100;

// Linear search over a small fixed list, comparing ids byte for byte.
template<std::size_t N> bool contains(const std::array<std::string_view, N>& list, std::string_view id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

std::vector<std::string> all_characters()
{
    return { kCharacterIds.begin(), kCharacterIds.end() };
}

// A set's parts are written out here rather than taken from the rows; any other id, including an
// unknown set, gets no parts.
std::vector<std::string> components_of(std::string_view id)
{
    if (id == "set.daily")
        return { "head.beret", "clothes.cardigan", "face.round" };
    if (id == "set.dragon")
        return { "head.dragon", "clothes.dragon" };
    if (id == "set.festival")
        return { "head.bamboo", "clothes.bamboo" };
    return {};
}

// The bluebell cat's own text takes precedence over its acquisition. After that, condition and
// initial items share fixed texts and everything else gets the collecting text; build_catalog
// later overrides the moon creature's text.
std::string_view description_of(std::string_view id, std::string_view acquisition)
{
    if (id == "character.cat-bluebell")
        return kBluebellDescription;
    if (acquisition == "condition")
        return kConditionDescription;
    if (acquisition == "initial")
        return kInitialDescription;
    return kCollectDescription;
}

std::string_view tag_of(std::string_view rarity)
{
    if (rarity == "limited")
        return "限定";
    if (rarity == "rare")
        return "稀有";
    return "普通";
}

// Every first-shop wearable becomes a single, daily-series item at full price that fits all
// characters; build_catalog then drops the moon creature from those that are not skins.
CatalogItem wearable_item(const WearableRow& row)
{
    CatalogItem item;
    item.id = row.id;
    item.name = row.name;
    item.slot = row.slot;
    item.price_minor = std::to_string(row.price);
    item.description = row.description;
    item.color = row.color;
    item.tag = row.tag;
    item.kind = "single";
    // Only two of the first wearables were made rarer, and only the lilac skin comes with adoption.
    item.rarity = (row.id == "skin.night" || row.id == "head.stars") ? "rare" : "common";
    item.series_id = "daily";
    item.applicable_characters = all_characters();
    item.acquisition = row.id == "skin.lilac" ? "initial" : "coin";
    item.discount_percent = kFullPricePercent;
    item.asset_key = item.id;
    return item;
}

// Derives what the later rows leave out. A character row takes its character id from the item id,
// so "character.dog" gives character_id "dog", kind "character" and the fit list {"dog"}.
CatalogItem later_item(const LaterRow& row)
{
    CatalogItem item;
    item.id = row.id;
    item.name = row.name;
    item.slot = row.slot;
    item.price_minor = std::to_string(row.price);
    item.rarity = row.rarity;
    item.series_id = row.series_id;
    item.acquisition = row.acquisition;
    if (auto character = character_of_item_id(row.id))
        item.character_id = std::string(*character);
    item.component_ids = components_of(row.id);
    item.description = description_of(row.id, row.acquisition);
    // The dragon and festival series share one colour; all other series share another.
    item.color = (row.series_id == "festival" || row.series_id == "dragon") ? "#a4b397" : "#c7b6e8";
    item.tag = tag_of(row.rarity);
    if (item.character_id)
        item.kind = kCharacterKind;
    else if (row.slot == kSetSlot)
        item.kind = "set";
    else
        item.kind = "single";
    if (item.character_id)
        item.applicable_characters = { *item.character_id };
    else if (row.id == "clothes.wing")
        item.applicable_characters = { "tolv" }; // drawn for the default character's shape only
    else
        item.applicable_characters = all_characters();
    // Only claim rows get a condition, so the cat carries none here even though
    // unlock_condition_for answers for it, because its row is "initial".
    if (row.acquisition == "condition")
        item.unlock_condition = unlock_condition_for(row.id, kCatalogVersion);
    item.discount_percent = row.slot == kSetSlot ? kSetDiscountPercent : kFullPricePercent;
    item.asset_key = item.id;
    return item;
}

} // namespace

// Wearables come first and the later rows follow, giving 10 + 17 = 27 items.
std::vector<CatalogItem> build_catalog()
{
    std::vector<CatalogItem> items;
    items.reserve(kWearables.size() + kLaterItems.size());
    for (const WearableRow& row : kWearables)
        items.push_back(wearable_item(row));
    for (const LaterRow& row : kLaterItems)
        items.push_back(later_item(row));
    // The moon creature's model has no anchor points for wearables, so only skins fit it.
    for (CatalogItem& item : items) {
        // Character items keep their single own fit and skins keep every character, so the moon
        // creature is dropped only from other wearables and sets. clothes.wing already fits only
        // tolv and stays unchanged.
        if (item.kind != kCharacterKind && item.slot != kSkinSlot)
            drop_moonbud(item.applicable_characters);
        // Replaces the shared condition text that description_of gave this row.
        if (item.id == "character.moonbud")
            item.description = kMoonbudDescription;
    }
    return items;
}

Result<CatalogItem> find_catalog_item(std::string_view id)
{
    // A lookup builds the whole catalogue each time; the match is moved out of the local list.
    std::vector<CatalogItem> items = build_catalog();
    auto found = std::find_if(items.begin(), items.end(), [&](const CatalogItem& item) { return item.id == id; });
    if (found == items.end())
        return fail(kUnknownItemError);
    return std::move(*found);
}

std::optional<UnlockCondition> unlock_condition_for(std::string_view item_id, std::uint32_t catalog_version)
{
    // The version is checked first, so any other version yields none, even for streak items.
    if (catalog_version != kCatalogVersion)
        return std::nullopt;
    if (contains(kWorkdayStreakItems, item_id))
        return UnlockCondition { kWorkdayStreakCondition, kStreakTarget };
    // No catalogue row built here reaches this branch, since the cat's row is "initial".
    if (item_id == "character.cat")
        return UnlockCondition { kQualifiedDaysCondition, 1 };
    return std::nullopt;
}

bool is_known_character(std::string_view character_id)
{
    return contains(kCharacterIds, character_id);
}

bool is_default_character(std::string_view character_id)
{
    // Leaves the five starters; an unknown id is never default.
    return is_known_character(character_id) && character_id != "dog" && character_id != kMoonbud;
}

std::string default_character_id()
{
    return "tolv";
}

void drop_moonbud(std::vector<std::string>& character_ids)
{
    std::erase(character_ids, kMoonbud);
}

std::optional<std::string_view> character_of_item_id(std::string_view item_id)
{
    // The result views the bytes of item_id and lives only as long as that buffer; later_item
    // copies it into a string. The bare prefix yields an empty id.
    if (!item_id.starts_with(kCharacterItemPrefix))
        return std::nullopt;
    return item_id.substr(kCharacterItemPrefix.size());
}

} // namespace app::collection_store
