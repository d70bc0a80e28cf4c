#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "collection_store/catalog.hpp"

namespace app::collection_store {

// The JSON forms of the catalogue. Every key is always written: an absent condition or character id as
// null, an empty list as []. `priceMinor` is a string of decimal digits and `discountPercent` and
// `target` are numbers. The value forms list their keys in ascending byte order, as every reply that
// passes the privacy envelope does; the text form keeps the declared order.
[[nodiscard]] nlohmann::json unlock_condition_to_json_value(const UnlockCondition& condition);
[[nodiscard]] nlohmann::json catalog_item_to_json_value(const CatalogItem& item);

// The reply of `get_catalog`: every item of `build_catalog` as an array in catalogue order.
[[nodiscard]] nlohmann::json catalog_to_json_value(const std::vector<CatalogItem>& items);
[[nodiscard]] nlohmann::json catalog_reply_json_value();

const json::RecordDecl<UnlockCondition>& json_record(json::Tag<UnlockCondition>);
const json::RecordDecl<CatalogItem>& json_record(json::Tag<CatalogItem>);

} // namespace app::collection_store
