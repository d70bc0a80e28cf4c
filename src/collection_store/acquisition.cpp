/*
 * Buys or claims a catalogue item inside the store's operation frame. acquire_item fills a
 * store::Operation: a payload identifying the request, an after_lookup step that loads the
 * catalogue item, and a work step that runs inside the transaction against the loaded state. The
 * work step runs the other functions in this order: checks, catch-up to the effective time,
 * missing parts, price or claim condition, then grant_missing, wearing and the snapshot. State and
 * ledger changes happen only through the transaction handed to work.
 */
#include "collection_store/acquisition.hpp"

#include <utility>

#include <nlohmann/json.hpp>

#include "achievement_store/achievement_fold.hpp"
#include "collection_store/catalog.hpp"
#include "collection_store/ownership_state.hpp"
#include "collection_store/price_quote.hpp"
#include "collection_store/wearing.hpp"
#include "domain/amount.hpp"
#include "store/entry.hpp"
#include "store/request_log.hpp"
#include "store/snapshot_builder.hpp"
#include "store/wallet_ledger.hpp"
#include "store/working_time.hpp"

namespace app::collection_store {
namespace {

nlohmann::json optional_text(const std::optional<std::string>& text)
{
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

// The payload keeps the expected price as the page sent it, before it is read, so a request repeated
// with another spelling of the same amount counts as another request.
std::string acquisition_payload(std::string_view item_id, bool equip_after, AcquireMode mode,
    const std::optional<std::string>& expected_price, const std::optional<std::string>& expected_character_id)
{
    // A claim payload keeps a null in the price position, so its array has the same length as a
    // collection purchase. A plain purchase with neither expectation uses the shorter two-element
    // form under its own tag.
    if (mode == AcquireMode::Claim)
        return store::make_payload(
            store::tag::kClaim, { std::string(item_id), equip_after, nullptr, optional_text(expected_character_id) });
    if (!expected_price && !expected_character_id)
        return store::make_payload(store::tag::kPurchase, { std::string(item_id), equip_after });
    return store::make_payload(store::tag::kCollectionPurchase,
        { std::string(item_id), equip_after, optional_text(expected_price), optional_text(expected_character_id) });
}

// A claim is free once the user's progress reaches the item's condition: the best streak of qualified
// working days, or the number of qualified days. Only evidence that a stored occurrence backs counts.
Result<void> check_claim_condition(sql::Transaction& transaction, const store::State& state, const CatalogItem& item,
    Instant at, const CareOccurrenceReader& occurrences)
{
    // Only items whose acquisition is "condition" can be claimed; this check runs before any
    // progress is computed.
    if (item.acquisition != "condition")
        return fail(kClaimNotSupportedError);
    std::vector<achievement_store::CareOccurrence> stored;
    // An empty reader leaves no stored occurrences, so progress is computed from the state alone
    // with no occurrence to back evidence.
    if (occurrences) {
        APP_ASSIGN_OR_RETURN(stored, occurrences(transaction));
    }
    APP_ASSIGN_OR_RETURN(
        domain::AchievementProgress progress, achievement_store::achievement_progress_at(state, stored, at));
    if (!item.unlock_condition)
        return fail(kConditionMissingError);
    // A condition of the qualified-days kind is compared with the day count. Every other kind is
    // compared with the best streak.
    const std::uint32_t reached
        = item.unlock_condition->kind == kQualifiedDaysCondition ? progress.qualified_days : progress.best_streak;
    if (reached < item.unlock_condition->target)
        return fail(kConditionNotMetError);
    return {};
}

// Grants the missing parts at `price`, debits it and records the grant and the ledger row.
Result<void> grant_missing(sql::Transaction& transaction, store::State& state, const CatalogItem& item,
    const std::vector<std::string>& missing, std::int64_t price, AcquireMode mode, std::string_view request_id,
    Instant at)
{
    // The balance is checked before any part is granted, so a refused payment leaves state
    // untouched by this function.
    if (state.balance < price)
        return fail(kBalanceTooLowError);
    const bool is_set = item.kind == "set";
    // For a set, every missing part must be a single whose own acquisition matches the way the set
    // is being obtained ("condition" for claims, "coin" for purchases).
    const std::string part_acquisition = mode == AcquireMode::Claim ? "condition" : "coin";
    const std::string request(request_id);
    for (const std::string& part_id : missing) {
        APP_ASSIGN_OR_RETURN(CatalogItem part, find_catalog_item(part_id));
        // Parts are checked and granted one by one, so a failure on a later part returns after
        // earlier parts were written into state. The state then relies on the operation's
        // transaction not being kept.
        if (is_set && (part.kind != "single" || part.acquisition != part_acquisition))
            return fail(kPartAcquisitionError);
        // A set's parts carry no price of their own: the grant and the ledger row keep what was paid.
        state.owned.insert_or_assign(
            part_id, store::Owned { is_set ? 0 : price, at, request, kCollectionSourceKind, request });
    }
    state.balance -= price;
    // add_amount can fail, and that failure is returned after the balance was already lowered.
    APP_ASSIGN_OR_RETURN(state.spent, store::add_amount(state.spent, price));
    // The grant is keyed by the request id, so each request leaves at most one grant. It records
    // the parts granted and not the full item list.
    state.collection_grants.insert_or_assign(request,
        store::CollectionGrant { item.id, missing, price, at, request,
            mode == AcquireMode::Claim ? kConditionSource : kPurchaseSource, kCatalogVersion });
    // A claim and a free item add no ledger row, because their price is zero.
    if (price > 0) {
        store::Entry entry;
        entry.source_key = "purchase:" + request;
        entry.kind = store::kPurchaseKind;
        entry.amount = -price;
        entry.description = "购买" + item.name;
        entry.created_at = at;
        entry.item_id = item.id;
        entry.request_id = request;
        APP_TRY(store::append_wallet_entries(transaction, { entry }));
    }
    return {};
}

} // namespace

Result<domain::Snapshot> acquire_item(sql::Connection& connection, std::string_view item_id,
    std::string_view request_id, bool equip_after, AcquireMode mode, const std::optional<std::string>& expected_price,
    const std::optional<std::string>& expected_character_id, Instant now, const CareOccurrenceReader& occurrences)
{
    // Filled by after_lookup and read by work through the capture, so work's *item relies on
    // after_lookup having run successfully first.
    std::optional<CatalogItem> item;
    store::Operation<domain::Snapshot> operation;
    operation.request_id = request_id;
    operation.payload = acquisition_payload(item_id, equip_after, mode, expected_price, expected_character_id);
    operation.after_lookup = [&]() -> Result<void> {
        APP_ASSIGN_OR_RETURN(item, find_catalog_item(item_id));
        return {};
    };
    operation.work = [&](sql::Transaction& transaction, store::State& state) -> Result<domain::Snapshot> {
        // The expected character is checked before catch_up, so a stale quote is refused without
        // doing the catch-up work.
        APP_TRY(check_expected_character(expected_character_id, state));
        const Instant t = store::effective_time(state, now);
        APP_TRY(store::catch_up(transaction, state, t));
        const std::vector<std::string> missing = missing_parts_for_state(*item, state);
        // The price stays 0 when nothing is missing or when claiming, so an expected price must
        // then parse to zero or the request is refused.
        std::int64_t price = 0;
        if (!missing.empty()) {
            if (mode == AcquireMode::Purchase) {
                APP_ASSIGN_OR_RETURN(price, quote_price(*item, missing));
            } else {
                APP_TRY(check_claim_condition(transaction, state, *item, t, occurrences));
            }
        }
        if (expected_price) {
            // The parsed amount is compared with the price just quoted, so a changed catalogue
            // price or a part gained since the quote both refuse the request.
            APP_ASSIGN_OR_RETURN(std::uint64_t expected, domain::parse_minor_amount(*expected_price));
            if (expected != static_cast<std::uint64_t>(price))
                return fail(kPriceChangedError);
        }
        if (!missing.empty())
            APP_TRY(grant_missing(transaction, state, *item, missing, price, mode, request_id, t));
        // Wearing runs after the grant within the same work step, so a wear failure fails the
        // whole operation.
        if (equip_after)
            APP_TRY(wear_item(state, *item));
        // The snapshot is built at the effective time t, not at now, so it matches the time the
        // grant recorded.
        APP_ASSIGN_OR_RETURN(const store::StoreSteps* steps, store::store_steps(connection));
        return store::build_snapshot(state, t, steps->snapshot);
    };
    return store::run_operation<store::ReceiptFamily>(connection, operation);
}

} // namespace app::collection_store
