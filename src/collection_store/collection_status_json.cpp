/*
 * Maps the collection status and its items to JSON records. Prices go through a local codec that
 * writes them as decimal strings, and the nested snapshot goes through the snapshot codec. The
 * to-value functions hand these static declarations to record_to_value.
 */
#include "collection_store/collection_status_json.hpp"

#include "domain/amount.hpp"
#include "domain/snapshot_json.hpp"

namespace app::collection_store {

namespace j = app::json;

namespace {

// Money leaves the back end as decimal text so that no page rounds it through a float.
struct MinorTextCodec {
    // Reads a JSON string and parses it as a minor amount. A non-string fails with the
    // expect-string error; an invalid amount fails with the parser's text passed through the
    // reader's error.
    static Result<std::int64_t> read(j::Reader& reader)
    {
        APP_ASSIGN_OR_RETURN(std::string text, reader.read_string(j::kExpectString));
        auto amount = domain::parse_minor_amount(text);
        if (!amount)
            return fail(reader.error(amount.error()));
        return static_cast<std::int64_t>(*amount);
    }
    // Writes 30600, for example, as the string "30600", the same form the catalogue uses for its
    // prices.
    static void write(j::JsonWriter& writer, std::int64_t minor) { writer.value(std::to_string(minor)); }
    static nlohmann::json to_value(std::int64_t minor) { return std::to_string(minor); }
    // Declares the value as a string, matching what write and to_value produce.
    static j::ValueShape shape() { return j::scalar_shape(j::ValueKind::String); }
};

} // namespace

const j::RecordDecl<CollectionItemStatus>& json_record(j::Tag<CollectionItemStatus>)
{
    // Only blockedReason is optional, so a status without a reason writes it as absent while every
    // other key is always present.
    static const j::RecordDecl<CollectionItemStatus> decl { "CollectionItemStatus",
        {
            j::required("itemId", &CollectionItemStatus::item_id),
            j::required("owned", &CollectionItemStatus::owned),
            j::required("compatible", &CollectionItemStatus::compatible),
            j::required("canPurchase", &CollectionItemStatus::can_purchase),
            j::required("claimable", &CollectionItemStatus::claimable),
            j::required("missingComponentIds", &CollectionItemStatus::missing_component_ids),
            j::required("priceMinor", &CollectionItemStatus::price_minor, MinorTextCodec {}),
            j::required("conditionProgress", &CollectionItemStatus::condition_progress),
            j::required("conditionTarget", &CollectionItemStatus::condition_target),
            j::optional("blockedReason", &CollectionItemStatus::blocked_reason),
        } };
    return decl;
}

const j::RecordDecl<CollectionStatus>& json_record(j::Tag<CollectionStatus>)
{
    static const j::RecordDecl<CollectionStatus> decl { "CollectionStatus",
        {
            j::required("snapshot", &CollectionStatus::snapshot, domain::SnapshotCodec {}),
            j::required("items", &CollectionStatus::items),
        } };
    return decl;
}

nlohmann::json item_status_to_json_value(const CollectionItemStatus& status)
{
    return j::record_to_value(status);
}

nlohmann::json collection_status_to_json_value(const CollectionStatus& status)
{
    return j::record_to_value(status);
}

} // namespace app::collection_store
