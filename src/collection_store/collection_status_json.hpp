#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "collection_store/collection_status.hpp"

namespace app::collection_store {

// The JSON forms of the collection status; the records are only ever written. An item's `priceMinor`
// is decimal text, the condition numbers are numbers and an absent `blockedReason` is null. The status
// holds the snapshot in the snapshot's own form under "snapshot", then "items". The value forms list
// their keys in ascending byte order, as replies through the privacy envelope do; the text form keeps
// the declared order.
[[nodiscard]] nlohmann::json item_status_to_json_value(const CollectionItemStatus& status);
[[nodiscard]] nlohmann::json collection_status_to_json_value(const CollectionStatus& status);

const json::RecordDecl<CollectionItemStatus>& json_record(json::Tag<CollectionItemStatus>);
const json::RecordDecl<CollectionStatus>& json_record(json::Tag<CollectionStatus>);

} // namespace app::collection_store
