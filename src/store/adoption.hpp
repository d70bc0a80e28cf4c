#pragma once

#include <string_view>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "domain/settings.hpp"
#include "domain/snapshot.hpp"
#include "sql/database.hpp"
#include "store/state.hpp"

namespace app::store {

inline constexpr char kAlreadyAdopted[] = "已经领养过宠物，不能重复领取初始存档。";
inline constexpr char kInitialSourceKind[] = "initial";
inline constexpr char kInitialCharacterItemId[] = "character.tolv";

// Adopts the pet with the user's first settings, once, in one write transaction on the store's
// connection, and replies with the Snapshot. Every instant it sets is `now` cut to whole seconds: the
// adoption, the settlement start, the clock, the first rule, the achievement, statistics and coin
// starts and the initial items. It settles nothing and refreshes no care tasks: nothing has happened
// before the adoption. The caller holds the store lock and has found the privacy protection unlocked.
//
// In this order: `validate_settings`; the daylight-saving check of this month and the next; the
// request id ("请求标识无效。"); BEGIN IMMEDIATE; the replay (so a repeated adoption gets its first
// reply, not a refusal); "已经领养过宠物，不能重复领取初始存档。" for a state that has a pet. Any failure
// after BEGIN rolls everything back.
[[nodiscard]] Result<domain::Snapshot> adopt_pet(
    sql::Connection& connection, const domain::Settings& settings, std::string_view request_id, Instant now);

// The changes of an adoption at `adopted_at` (whole seconds) on a loaded state, in their order.
// Balances, totals, growth, the outfit worn, the active character, any pending change and the device id
// keep their values. Fails only with the calendar's load text of the first rule.
[[nodiscard]] Result<void> set_up_adopted_state(State& state, const domain::Settings& settings, Instant adopted_at);

} // namespace app::store
