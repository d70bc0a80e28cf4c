#pragma once

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "domain/snapshot.hpp"
#include "sql/database.hpp"
#include "store/settlement_progress.hpp"
#include "store/state.hpp"
#include "store/store_steps.hpp"

namespace app::store {

inline constexpr char kClockWarning[]
    = "系统时间早于上次有效时间，新增奖励暂时暂停；不会扣回或重复发放。设置从上次有效时间生效。";
// The time-zone library's own text for a zone name it does not know. The snapshot, the day plans and
// the task view report it unchanged, and the pages show it as it stands.
inline constexpr char kAchievementZoneInvalid[] = "failed to parse timezone";
inline constexpr char kUnconfiguredState[] = "unconfigured";
inline constexpr char kUnconfiguredStatusText[] = "等待领养";

// The whole view of `state` at `now` that every page reads: the settings in force with the day's
// status and income figures, the wallet, the pet's growth, the outfits and characters, the
// achievements and the clock warning. It reads the state and changes nothing; the owned characters and
// the achievements come from `steps`.
//
// The settings in force come from the last rule that has begun by the store's working time (so a clock
// set back still shows the settings the store already works under), for the month of `now` itself;
// without such a rule, the state's own settings. A state without a pet shows "unconfigured" and
// "等待领养" and owns only the starter skin.
//
// Fails, with no partial snapshot, with "排班时区无效。" for a rule whose zone is no IANA zone, the
// schedule view's own texts, "failed to parse timezone" when the achievement zone is no IANA zone, or
// `kStoreStepsMissing` when a step is missing.
[[nodiscard]] Result<domain::Snapshot> build_snapshot(const State& state, Instant now, const SnapshotSteps& steps);

// The snapshot transaction: where time passes for a user who only looks. In one write transaction it
// loads the state, settles the salary up to `now` and appends the ledger rows, refreshes today's care
// tasks and the health days, saves the state and builds the snapshot at `now`. There is no request id
// and no adoption check: a state without a pet goes through the same steps, which change nothing for
// it. Any failure rolls everything back and returns its text, so a snapshot that cannot be built
// leaves the salary unsettled. Settlement progress alone is saved as `progress` says. The caller holds
// the store lock.
[[nodiscard]] Result<domain::Snapshot> refresh_snapshot(
    sql::Connection& connection, Instant now, ProgressSave progress = ProgressSave::at_intervals);

} // namespace app::store
