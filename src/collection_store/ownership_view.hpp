#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "collection_store/catalog.hpp"

namespace app::collection_store {

// Ownership as a snapshot shows it: the owned item ids (`ownedItemIds`) and the owned character ids
// without prefix (`ownedCharacterIds`). The shop pages and the collection status judge from these lists
// rather than from the stored state, so both agree on what is missing.
struct OwnedView {
    const std::vector<std::string>& item_ids;
    const std::vector<std::string>& character_ids;
};

// A character item ("character.{id}") is unowned when its character id is not listed; any other id when
// it is not among the owned item ids. Byte-for-byte comparison.
[[nodiscard]] bool is_unowned_in_view(const OwnedView& owned, std::string_view item_id);

// The ids of `ids` that `is_unowned_in_view` reports, in their order.
[[nodiscard]] std::vector<std::string> collect_unowned_ids(const OwnedView& owned, const std::vector<std::string>& ids);

// What the user still lacks of `item`: for a set, its parts not owned, in component order (a set itself
// is never owned, only its parts are); for any other item, its own id when unowned. Empty when nothing
// is missing.
[[nodiscard]] std::vector<std::string> missing_parts_for_view(const CatalogItem& item,
    const std::vector<std::string>& owned_item_ids, const std::vector<std::string>& owned_character_ids);

} // namespace app::collection_store
