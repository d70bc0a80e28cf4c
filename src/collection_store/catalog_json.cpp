/*
 * Declares how the catalogue's two record types map to JSON keys and turns single items or the
 * whole catalogue into JSON values. Each declaration is a function-local static, built on first
 * use and returned to every later call. All the to-value functions go through record_to_value with
 * these declarations.
 */
#include "collection_store/catalog_json.hpp"

namespace app::collection_store {

namespace j = app::json;

const j::RecordDecl<UnlockCondition>& json_record(j::Tag<UnlockCondition>)
{
    // Both keys are required, so reading a condition without its kind or target fails.
    static const j::RecordDecl<UnlockCondition> decl { "UnlockCondition",
        {
            j::required("kind", &UnlockCondition::kind),
            j::required("target", &UnlockCondition::target),
        } };
    return decl;
}

// Only unlockCondition and characterId are optional, matching the two optional members; reading an
// item that lacks any other key fails.
const j::RecordDecl<CatalogItem>& json_record(j::Tag<CatalogItem>)
{
    // The pages read every key of every item, so none is ever left out.
    static const j::RecordDecl<CatalogItem> decl { "CatalogItem",
        {
            j::required("id", &CatalogItem::id),
            j::required("name", &CatalogItem::name),
            j::required("slot", &CatalogItem::slot),
            j::required("priceMinor", &CatalogItem::price_minor),
            j::required("description", &CatalogItem::description),
            j::required("color", &CatalogItem::color),
            j::required("tag", &CatalogItem::tag),
            j::required("kind", &CatalogItem::kind),
            j::required("rarity", &CatalogItem::rarity),
            j::required("seriesId", &CatalogItem::series_id),
            j::required("applicableCharacters", &CatalogItem::applicable_characters),
            j::required("acquisition", &CatalogItem::acquisition),
            j::optional("unlockCondition", &CatalogItem::unlock_condition),
            j::required("componentIds", &CatalogItem::component_ids),
            j::required("discountPercent", &CatalogItem::discount_percent),
            j::required("assetKey", &CatalogItem::asset_key),
            j::optional("characterId", &CatalogItem::character_id),
        } };
    return decl;
}

nlohmann::json unlock_condition_to_json_value(const UnlockCondition& condition)
{
    return j::record_to_value(condition);
}

nlohmann::json catalog_item_to_json_value(const CatalogItem& item)
{
    return j::record_to_value(item);
}

nlohmann::json catalog_to_json_value(const std::vector<CatalogItem>& items)
{
    // Starts from an explicit empty array so that an empty item list becomes [] rather than null.
    nlohmann::json out = nlohmann::json::array();
    for (const CatalogItem& item : items)
        out.push_back(catalog_item_to_json_value(item));
    return out;
}

nlohmann::json catalog_reply_json_value()
{
    // Builds a fresh catalogue for every reply.
    return catalog_to_json_value(build_catalog());
}

} // namespace app::collection_store
