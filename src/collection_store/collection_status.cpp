/*
 * Judges each catalogue item against a snapshot: whether it is owned, fits the active character,
 * can be bought or claimed, and why not. collection_status reads the balance once, builds the
 * catalogue once and hands both to collection_item_status for each item.
 * collection_status_for_state first builds that snapshot from a state.
 */
#include "collection_store/collection_status.hpp"

#include <algorithm>

#include "collection_store/ownership_view.hpp"
#include "collection_store/price_quote.hpp"
#include "domain/amount.hpp"
#include "store/snapshot_builder.hpp"

namespace app::collection_store {
namespace {

bool fits_active_character(const CatalogItem& item, const std::string& active_character_id)
{
    if (item.kind == "character")
        return true; // switching characters is the point of a character item
    const auto& fits = item.applicable_characters;
    return std::find(fits.begin(), fits.end(), active_character_id) != fits.end();
}

} // namespace

Result<CollectionItemStatus> collection_item_status(const CatalogItem& item, const domain::Snapshot& snapshot,
    std::int64_t balance, const std::vector<CatalogItem>& catalog)
{
    CollectionItemStatus status;
    status.item_id = item.id;
    status.missing_component_ids = missing_parts_for_view(item, snapshot.owned_item_ids, snapshot.owned_character_ids);
    // Ownership comes only from the missing list being empty.
    status.owned = status.missing_component_ids.empty();
    status.compatible = fits_active_character(item, snapshot.active_character_id);
    if (item.unlock_condition) {
        status.condition_target = item.unlock_condition->target;
        // Any condition kind other than qualified_days reads the best streak.
        status.condition_progress = item.unlock_condition->kind == kQualifiedDaysCondition
            ? snapshot.achievements.qualified_days
            : snapshot.achievements.best_streak;
    }
    const bool sold_for_coins = item.acquisition == "coin";
    const bool claimed_by_condition = item.acquisition == "condition";
    if (sold_for_coins) {
        // The quote runs before the owned check, so it runs, and can fail, for owned coin items
        // too; items not sold for coins keep a price of 0.
        APP_ASSIGN_OR_RETURN(status.price_minor, quote_price(item, status.missing_component_ids, catalog));
    }
    // Owned items return here, so can_purchase, claimable and blocked_reason keep their defaults.
    if (status.owned)
        return status;

    // Without a condition both values are 0, so this holds, but claimable still requires a
    // condition item; likewise affordable holds whenever the price is 0.
    const bool condition_met = status.condition_progress >= status.condition_target;
    const bool affordable = balance >= status.price_minor;
    status.can_purchase = status.compatible && sold_for_coins && affordable;
    status.claimable = status.compatible && claimed_by_condition && condition_met;
    // The first match wins, so an item that is both incompatible and unaffordable reports only the
    // character reason.
    if (!status.compatible)
        status.blocked_reason = kNotForCharacterReason;
    else if (claimed_by_condition && !condition_met)
        status.blocked_reason = kConditionUnmetReason;
    else if (sold_for_coins && !affordable)
        status.blocked_reason = kCoinsShortReason;
    return status;
}

Result<CollectionStatus> collection_status(domain::Snapshot snapshot)
{
    // The balance is parsed once for all items, and a bad amount fails before any item is judged.
    APP_ASSIGN_OR_RETURN(std::uint64_t balance, domain::parse_minor_amount(snapshot.wallet.balance_minor));
    const std::vector<CatalogItem> catalog = build_catalog();
    CollectionStatus result;
    result.items.reserve(catalog.size());
    for (const CatalogItem& item : catalog) {
        APP_ASSIGN_OR_RETURN(CollectionItemStatus status,
            collection_item_status(item, snapshot, static_cast<std::int64_t>(balance), catalog));
        result.items.push_back(std::move(status));
    }
    // The snapshot is moved in only after every item is judged, because collection_item_status
    // reads it by reference.
    result.snapshot = std::move(snapshot);
    return result;
}

Result<CollectionStatus> collection_status_for_state(
    const store::State& state, Instant now, const store::SnapshotSteps& steps)
{
    APP_ASSIGN_OR_RETURN(domain::Snapshot snapshot, store::build_snapshot(state, now, steps));
    return collection_status(std::move(snapshot));
}

} // namespace app::collection_store
