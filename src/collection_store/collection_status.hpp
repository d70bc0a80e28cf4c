#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "collection_store/catalog.hpp"
#include "domain/snapshot.hpp"
#include "store/state.hpp"
#include "store/store_steps.hpp"

namespace app::collection_store {

// Why a missing item cannot be had right now, in the order they are judged.
inline constexpr char kNotForCharacterReason[] = "不适用于当前角色";
inline constexpr char kConditionUnmetReason[] = "尚未达成陪伴条件";
inline constexpr char kCoinsShortReason[] = "装扮币不足";

// The shop's view of one catalogue item for the pet as a snapshot shows it. Members stand in the order
// of their JSON keys.
struct CollectionItemStatus {
    std::string item_id;
    bool owned = false; // nothing of the item is missing
    bool compatible = false; // the active character can use it
    bool can_purchase = false;
    bool claimable = false;
    std::vector<std::string> missing_component_ids; // empty when owned
    // What buying the missing parts costs now; 0 for items not sold for coins and for owned ones.
    std::int64_t price_minor = 0;
    std::uint32_t condition_progress = 0; // 0 without an unlock condition
    std::uint32_t condition_target = 0; // 0 without an unlock condition
    std::optional<std::string> blocked_reason; // none when owned or obtainable now

    friend bool operator==(const CollectionItemStatus&, const CollectionItemStatus&) = default;
};

// The reply of `get_collection_status`: the snapshot the status was judged from, and one entry per
// catalogue item in catalogue order.
struct CollectionStatus {
    domain::Snapshot snapshot;
    std::vector<CollectionItemStatus> items;

    friend bool operator==(const CollectionStatus&, const CollectionStatus&) = default;
};

// The status of one item against the snapshot's ownership lists, active character and achievements.
// `balance` is the snapshot's coin balance already read as minor units; `catalog` is the list whose
// prices a coin item's missing parts are quoted from (the built-in catalogue). Fails only with the text
// of the price quote.
[[nodiscard]] Result<CollectionItemStatus> collection_item_status(const CatalogItem& item,
    const domain::Snapshot& snapshot, std::int64_t balance, const std::vector<CatalogItem>& catalog);

// The status of every catalogue item for `snapshot`, which is handed back unchanged inside the result.
// Changes nothing anywhere. Fails with the amount reader's text when the snapshot's coin balance is no
// valid amount, or with the first price-quote failure; a failure gives no partial status.
[[nodiscard]] Result<CollectionStatus> collection_status(domain::Snapshot snapshot);

// The status of the state as it stands at `now`: its snapshot (`store::build_snapshot` with `steps`) judged by
// `collection_status`. It neither settles salary nor refreshes the day's tasks or health days; the
// command runs the snapshot transaction for that and passes its snapshot to `collection_status`.
// Fails with the snapshot's or the status's first error text.
[[nodiscard]] Result<CollectionStatus> collection_status_for_state(
    const store::State& state, Instant now, const store::SnapshotSteps& steps);

} // namespace app::collection_store
