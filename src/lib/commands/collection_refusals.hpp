#pragma once

#include <array>
#include <string_view>

#include "collection_store/acquisition.hpp"
#include "collection_store/catalog.hpp"
#include "collection_store/wearing.hpp"
#include "privacy/privacy_texts.hpp"
#include "store/request_id.hpp"
#include "store/request_log.hpp"
#include "store/working_time.hpp"

namespace app::lib {

// The refusals of the closet's commands (buying, claiming, wearing, taking off, switching the
// character) that leave nothing done and that no retry of the same request turns into a success.
// After one of them the closet lets the action's request id go; after any other failure (a reply
// that never came, a store that was busy) it sends the action again under the same id, so that a
// first attempt that did reach the store is answered from its record instead of acted on twice.
// The pages take this list from the command contract.
inline constexpr std::array<std::string_view, 11> kFinalCollectionRefusals {
    privacy::kLockedText,
    collection_store::kBalanceTooLowError,
    collection_store::kUnknownItemError,
    store::kRequestIdReused,
    store::kNotAdopted,
    store::kInvalidRequestId,
    collection_store::kNotOwnedWearableError,
    collection_store::kInvalidSlotError,
    collection_store::kUnknownWearableError,
    collection_store::kWrongSlotError,
    collection_store::kBaseSkinRemovalError,
};

} // namespace app::lib
