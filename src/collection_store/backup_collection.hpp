#pragma once

// The collection's part of the checks of an imported backup: the worn outfits, every grant of the shop
// and every owned item it handed out, replayed against the stored request, its reply, the ledger and
// the historic prices and conditions of the catalogue.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "achievement_store/care_evidence.hpp"
#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "collection_store/wearing.hpp"
#include "store/entry.hpp"
#include "store/request_log.hpp"
#include "store/state.hpp"

namespace app::collection_store {

inline constexpr char kActiveCharacterNotOwned[] = "当前角色未拥有或不存在。";
inline constexpr char kActiveOutfitMismatch[] = "当前角色穿搭不一致。";
inline constexpr char kWardrobeNotOwned[] = "角色衣橱未拥有。";
inline constexpr char kWardrobeSlotInvalid[] = "角色穿戴槽位或库存无效。";
inline constexpr char kGrantSourceInvalid[] = "收藏来源无效。";
inline constexpr char kGrantReceiptMissing[] = "收藏请求回执缺失。";
inline constexpr char kGrantRequestMismatch[] = "收藏请求不一致。";
inline constexpr char kGrantReceiptFailed[] = "收藏回执未成功。";
inline constexpr char kGrantTimeMismatch[] = "收藏授予时刻不一致。";
inline constexpr char kGrantPartInvalid[] = "收藏部件重复或不属于套装。";
inline constexpr char kGrantPartMissing[] = "授予部件缺失。";
inline constexpr char kGrantOwnedMismatch[] = "收藏库存与来源不一致。";
inline constexpr char kSetPartSkipped[] = "套装遗漏了当时未拥有的部件。";
inline constexpr char kGrantPriceInvalid[] = "收藏购买金额无效。";
inline constexpr char kGrantLedgerMismatch[] = "收藏购买流水不一致。";
inline constexpr char kClaimSourceInvalid[] = "条件领取来源无效。";
inline constexpr char kClaimConditionMissing[] = "历史目录不包含该条件收藏。";
inline constexpr char kClaimNotEarned[] = "条件领取缺少有效成就。";
inline constexpr char kGrantSourceUnknown[] = "未知收藏来源。";
inline constexpr char kOwnedWithoutGrant[] = "收藏库存缺少授予来源。";

// What of a backup document the collection check reads. The occurrences are the document's care tasks
// in the members the achievement progress reads.
struct CollectionBackupView {
    std::uint32_t schema_version = 0;
    const store::State& state;
    const std::vector<store::Request>& requests;
    const std::vector<store::Entry>& entries;
    const std::vector<achievement_store::CareOccurrence>& occurrences;
};

// The first request whose id equals `id` byte for byte, or none.
const store::Request* find_request_by_id(const std::vector<store::Request>& requests, std::string_view id);

// Whether some owned item that the shop handed out ("collection") is missing from `granted_parts`.
bool has_ungranted_collection_item(
    const std::map<std::string, store::Owned>& owned, const std::set<std::string>& granted_parts);

// Documents of schema version 5 or lower predate the collection and pass. Otherwise the active
// character and every character's outfit must be owned and fit, and every grant must be proven by its
// request, its successful reply at the grant's instant, the owned entries of its parts, and for a
// purchase the historic price and its one ledger row, for a claim the achievement progress at the
// grant's instant. Every item the shop handed out needs a grant. Returns the first failure's text
// unchanged (no prefix); the texts of the catalogue, the price list, the progress, the JSON reader and
// the date parser pass through.
[[nodiscard]] Result<void> validate_backup_collection(const CollectionBackupView& backup, Instant now);

} // namespace app::collection_store
