#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "achievement_store/care_evidence.hpp"
#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "domain/snapshot.hpp"
#include "store/operation_frame.hpp"

namespace app::collection_store {

inline constexpr char kClaimNotSupportedError[] = "这件收藏不支持条件领取。";
inline constexpr char kConditionMissingError[] = "解锁条件缺失。";
inline constexpr char kConditionNotMetError[] = "还未达到领取条件，请继续按自己的节奏照顾自己。";
inline constexpr char kPriceChangedError[] = "套装缺件或价格已改变，请刷新报价后重试。";
inline constexpr char kBalanceTooLowError[] = "装扮余额不足，健康关怀完成后可以积攒装扮币。";
inline constexpr char kPartAcquisitionError[] = "套装获取方式与部件不一致。";

inline constexpr char kCollectionSourceKind[] = "collection";
inline constexpr char kPurchaseSource[] = "purchase";
inline constexpr char kConditionSource[] = "condition";

// Buying spends coins on a coin item; claiming takes a condition item free once its condition is met.
enum class AcquireMode { Purchase, Claim };

// Reads every stored care-task occurrence inside the operation's transaction. A claim proves its
// condition from these: evidence in the health record counts only when an occurrence backs it. The
// care-task module owns the occurrence tables, so the command layer hands its reader in.
using CareOccurrenceReader = std::function<Result<std::vector<achievement_store::CareOccurrence>>(sql::Transaction&)>;

// Buys (`Purchase`) or claims (`Claim`) the catalogue item `item_id` in one transaction of the
// operation frame and replies with the new snapshot. The state is first brought up to the effective
// time (salary, today's care tasks, health days); then the parts still missing are granted, their price
// debited and recorded as a grant and a "purchase" ledger row; with `equip_after` the item is put on,
// and when that fails nothing is bought. An item with nothing missing costs nothing and grants
// nothing, but the request is still recorded and the item may still be worn.
//
// `expected_price` is the page's quote as it sent it (checked against the price charged now);
// `expected_character_id` the character the page quoted for. Either refuses the whole request when it
// no longer holds. The first failure is returned and nothing is kept; a repeated request id replays
// the first reply.
[[nodiscard]] Result<domain::Snapshot> acquire_item(sql::Connection& connection, std::string_view item_id,
    std::string_view request_id, bool equip_after, AcquireMode mode, const std::optional<std::string>& expected_price,
    const std::optional<std::string>& expected_character_id, Instant now, const CareOccurrenceReader& occurrences);

} // namespace app::collection_store
