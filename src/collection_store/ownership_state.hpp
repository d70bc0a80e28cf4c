#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "collection_store/catalog.hpp"
#include "store/state.hpp"

namespace app::collection_store {

inline constexpr char kCharacterChangedError[] = "当前角色已改变，请刷新试穿和报价后重试。";

// Ownership as the stored state knows it, the judge of purchases and claims. The snapshot's lists
// (`ownership_view.hpp`) are derived from the same document, so both answer alike.

// A character item ("character.{id}") is unowned when the state does not own that character (the
// default characters are owned by every pet); any other id when it is not a key of `owned`.
[[nodiscard]] bool is_unowned_in_state(const store::State& state, std::string_view item_id);

// What the user still lacks of `item`: for a set, its parts not owned, in component order; for any
// other item, its own id when unowned. Empty when nothing is missing.
[[nodiscard]] std::vector<std::string> missing_parts_for_state(const CatalogItem& item, const store::State& state);

// Refuses with "当前角色已改变，请刷新试穿和报价后重试。" when the page tried an outfit or quoted a price
// for another character than the active one; passes when the page sent no expectation.
[[nodiscard]] Result<void> check_expected_character(
    const std::optional<std::string>& expected_character_id, const store::State& state);

} // namespace app::collection_store
