/*
 * Checks that the collection part of a backup (schema 6 and later) is self-consistent before it is
 * accepted. validate_backup_collection first checks every character's outfit. It then checks each
 * stored grant against its request log entry, the receipt reply, the owned entries and the ledger
 * rows, and finally refuses any collection-sourced item that no grant covers. The granted set is
 * shared across all check_grant calls, so a part claimed by two grants is refused at the second
 * one.
 */
#include "collection_store/backup_collection.hpp"

#include <array>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "achievement_store/achievement_fold.hpp"
#include "base/json/value_reader.hpp"
#include "base/time/rfc3339.hpp"
#include "collection_store/catalog.hpp"
#include "collection_store/character_ownership.hpp"
#include "collection_store/historic_prices.hpp"
#include "store/request_log_json.hpp"

namespace app::collection_store {

namespace {

// A grant may be dated at most this many seconds after now. With now at 12:00:00, a grant at
// 12:04:59 passes and one at 12:05:01 is refused.
constexpr std::int64_t kClockAllowanceSeconds = 300;
constexpr std::uint32_t kGrantCatalogVersion = 1;

tl::unexpected<std::string> refuse(std::string_view text)
{
    return fail(std::string(text));
}

bool contains(const std::vector<std::string>& list, std::string_view value)
{
    for (const std::string& listed : list) {
        if (listed == value)
            return true;
    }
    return false;
}

Result<void> check_outfits(const CollectionBackupView& backup)
{
    const store::State& state = backup.state;
    // The active character must be owned even when no wardrobe entry exists for it.
    if (!owns_character(state, state.active_character_id))
        return refuse(kActiveCharacterNotOwned);
    // Once adopted, the active character's wardrobe entry must exist and equal the worn equipment
    // exactly.
    if (state.adopted_at) {
        const auto active = state.equipment_by_character.find(state.active_character_id);
        if (active == state.equipment_by_character.end() || !(active->second == state.equipment))
            return refuse(kActiveOutfitMismatch);
    }
    for (const auto& [character, outfit] : state.equipment_by_character) {
        if (!owns_character(state, character))
            return refuse(kWardrobeNotOwned);
        const std::array<std::pair<std::string_view, std::optional<std::string>>, 5> slots { {
            { "skin", outfit.skin },
            { "head", outfit.head },
            { "neck", outfit.neck },
            { "face", outfit.face },
            { "clothes", outfit.clothes },
        } };
        for (const auto& [slot, item_id] : slots) {
            if (!item_id)
                continue;
            APP_ASSIGN_OR_RETURN(CatalogItem item, find_catalog_item(*item_id));
            // Each filled slot must name a catalogue item made for that slot, owned by the state,
            // and listed for this character. An unknown item id fails through find_catalog_item
            // itself.
            if (item.slot != slot || !state.owned.contains(*item_id))
                return refuse(kWardrobeSlotInvalid);
            if (!contains(item.applicable_characters, character))
                return refuse(kNotForCharacterError);
        }
    }
    return {};
}

Result<void> check_payment(const CollectionBackupView& backup, const store::CollectionGrant& grant,
    std::string_view action, const std::vector<const store::Entry*>& rows)
{
    // A purchase must come from a non-claim request, charge the catalogue price of version 1 for
    // the granted parts (positive), and have exactly one ledger row. That row must be a purchase
    // debit of that price for the item, at the grant's time.
    if (grant.source == "purchase") {
        if (action == "claim")
            return refuse(kGrantPriceInvalid);
        APP_ASSIGN_OR_RETURN(
            std::int64_t price, historic_purchase_price(grant.item_id, grant.component_ids, kGrantCatalogVersion));
        if (price != grant.price_minor || grant.price_minor <= 0 || rows.size() != 1)
            return refuse(kGrantPriceInvalid);
        const store::Entry& row = *rows.front();
        if (row.kind != "purchase" || row.amount != -price || row.item_id != grant.item_id
            || row.created_at != grant.acquired_at)
            return refuse(kGrantLedgerMismatch);
        return {};
    }
    if (grant.source == "condition") {
        // A condition grant must come from a claim, cost nothing and leave no ledger row. Its
        // condition is then re-proved from the backup's own occurrences at the grant's time, not
        // at now.
        if (action != "claim" || grant.price_minor != 0 || !rows.empty())
            return refuse(kClaimSourceInvalid);
        APP_ASSIGN_OR_RETURN(domain::AchievementProgress progress,
            achievement_store::achievement_progress_at(backup.state, backup.occurrences, grant.acquired_at));
        const std::optional<UnlockCondition> condition = unlock_condition_for(grant.item_id, kGrantCatalogVersion);
        if (!condition)
            return refuse(kClaimConditionMissing);
        const std::uint64_t reached
            = condition->kind == kQualifiedDaysCondition ? progress.qualified_days : progress.best_streak;
        if (reached < condition->target)
            return refuse(kClaimNotEarned);
        return {};
    }
    // Any source other than "purchase" or "condition" is refused.
    return refuse(kGrantSourceUnknown);
}

Result<void> check_grant(const CollectionBackupView& backup, Instant now, const std::string& key,
    const store::CollectionGrant& grant, std::set<std::string>& granted)
{
    const store::State& state = backup.state;
    // The map key must equal the grant's request id, the grant must use catalogue version 1, and
    // it must list at least one part. It must also fall between the adoption time and now plus the
    // allowance; a backup not yet adopted has no valid grant.
    if (grant.request_id != key || grant.catalog_version != kGrantCatalogVersion || grant.component_ids.empty()
        || !state.adopted_at || grant.acquired_at > now.plus_seconds(kClockAllowanceSeconds)
        || grant.acquired_at < *state.adopted_at)
        return refuse(kGrantSourceInvalid);
    APP_ASSIGN_OR_RETURN(CatalogItem item, find_catalog_item(grant.item_id));
    const bool is_set = item.kind == "set";
    // A single item allows only itself as a part; a set allows exactly its component list.
    const std::vector<std::string> allowed = is_set ? item.component_ids : std::vector<std::string> { item.id };

    const store::Request* request = find_request_by_id(backup.requests, grant.request_id);
    if (request == nullptr)
        return refuse(kGrantReceiptMissing);
    APP_ASSIGN_OR_RETURN(nlohmann::json payload, json::parse_value(request->payload));
    // The logged request payload must be an array whose first element is one of the three
    // acquisition tags and whose second is this grant's item id.
    if (!payload.is_array() || payload.size() < 2 || !payload[1].is_string() || payload[1] != grant.item_id
        || !payload[0].is_string()
        || (payload[0] != "claim" && payload[0] != "purchase" && payload[0] != "collection_purchase"))
        return refuse(kGrantRequestMismatch);
    const std::string action = payload[0].get<std::string>();

    APP_ASSIGN_OR_RETURN(store::Receipt receipt, store::parse_receipt_text(request->result));
    if (!receipt.snapshot)
        return refuse(kGrantReceiptFailed);
    // The receipt's snapshot time must match the grant's time exactly, which ties the grant to the
    // reply that created it.
    APP_ASSIGN_OR_RETURN(Instant replied_at, parse_rfc3339(receipt.snapshot->now));
    if (replied_at != grant.acquired_at)
        return refuse(kGrantTimeMismatch);

    for (const std::string& part : grant.component_ids) {
        // granted.insert fails when an earlier grant already listed this part, which refuses the
        // duplicate.
        if (!contains(allowed, part) || !granted.insert(part).second)
            return refuse(kGrantPartInvalid);
        const auto owned = state.owned.find(part);
        if (owned == state.owned.end())
            return refuse(kGrantPartMissing);
        const store::Owned& entry = owned->second;
        // Set parts are stored with price 0, while a single carries the grant's price, which
        // mirrors how grant_missing wrote them.
        const std::int64_t expected_price = is_set ? 0 : grant.price_minor;
        if (entry.source_kind != "collection" || entry.source_id != key || entry.request_id != key
            || entry.acquired_at != grant.acquired_at || entry.price != expected_price
            || !contains(receipt.snapshot->owned_item_ids, part))
            return refuse(kGrantOwnedMismatch);
    }
    // A set part not granted here must have been owned already at or before this grant's time;
    // otherwise the set was sold with a gap.
    for (const std::string& part : allowed) {
        if (contains(grant.component_ids, part))
            continue;
        const auto owned = state.owned.find(part);
        if (owned == state.owned.end() || owned->second.acquired_at > grant.acquired_at)
            return refuse(kSetPartSkipped);
    }

    std::vector<const store::Entry*> rows;
    // All ledger rows carrying this request id are collected, so check_payment can also refuse
    // extra rows.
    for (const store::Entry& entry : backup.entries) {
        if (entry.request_id == key)
            rows.push_back(&entry);
    }
    return check_payment(backup, grant, action, rows);
}

} // namespace

const store::Request* find_request_by_id(const std::vector<store::Request>& requests, std::string_view id)
{
    // Linear search that returns the first request with the id, or nullptr when none matches.
    for (const store::Request& request : requests) {
        if (request.id == id)
            return &request;
    }
    return nullptr;
}

bool has_ungranted_collection_item(
    const std::map<std::string, store::Owned>& owned, const std::set<std::string>& granted_parts)
{
    // Only entries whose source kind is "collection" need a grant; items from other sources are
    // ignored.
    for (const auto& [id, entry] : owned) {
        if (entry.source_kind == "collection" && !granted_parts.contains(id))
            return true;
    }
    return false;
}

Result<void> validate_backup_collection(const CollectionBackupView& backup, Instant now)
{
    // Schema 5 and earlier pass without any collection check.
    if (backup.schema_version <= 5)
        return {};
    APP_TRY(check_outfits(backup));
    std::set<std::string> granted;
    for (const auto& [key, grant] : backup.state.collection_grants)
        APP_TRY(check_grant(backup, now, key, grant, granted));
    if (has_ungranted_collection_item(backup.state.owned, granted))
        return refuse(kOwnedWithoutGrant);
    return {};
}

} // namespace app::collection_store
