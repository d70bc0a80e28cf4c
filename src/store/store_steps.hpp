#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "domain/achievement_progress.hpp"
#include "sql/database.hpp"
#include "store/state.hpp"

namespace app::store {

// How far back a health-day refresh looks. `full` walks every date since the achievement start and
// reads every completed care task, as after an import, when the stored tasks were replaced wholesale.
// `recent` is the everyday catch-up: a task can only be completed on its own day, in the transaction
// that then records it, so on a record that already runs without a gap up to a recent date only the
// last few dates can still gain a day or a proof. It falls back to the full walk whenever the record
// is empty or has a gap, and gives the same record as the full walk in every other case.
enum class HealthWalk { full, recent };

// The text of every store operation that needs a step of the modules above the store and finds none:
// the store was opened without them, which only a composition root that forgot to pass them can do.
inline constexpr char kStoreStepsMissing[] = "本地存档打开时缺少上层模块的步骤，无法继续。";

// The two steps the snapshot takes from the modules above the store: which characters the state owns
// (the collection) and the achievement record (the health days). `build_snapshot` takes them as an
// argument, so it stays a function of its inputs alone.
struct SnapshotSteps {
    // The ids of the characters the state owns, in the order the pages list them.
    std::function<std::vector<std::string>(const State&)> owned_character_ids;
    // The achievement progress of the recorded health days as seen on the local date `today`.
    std::function<domain::AchievementProgress(
        const std::map<std::string, HealthDay>& health_days, std::string_view today, std::optional<Instant> starts_at)>
        fold_achievement_progress;
};

// The steps of the store's own work that belong to modules above it: the catch-up's care-task refresh
// and health days, and the snapshot's character ownership and achievement fold. The store cannot link
// those modules, so it declares what it needs here; `lib`, the composition root, fills every step and
// hands them to `open_store`, which keeps them with the store's connection for its whole life. Tests
// pass steps of their own.
struct StoreSteps {
    // Brings today's care tasks up to `at` (cut to whole seconds) inside the caller's transaction.
    std::function<Result<void>(sql::Transaction&, State&, Instant at)> refresh_daily_tasks;
    // Records the health days up to `at` inside the caller's transaction.
    std::function<Result<void>(sql::Transaction&, State&, Instant at, HealthWalk walk)> refresh_health_days;
    SnapshotSteps snapshot;
};

// Whether every step is filled.
[[nodiscard]] bool steps_complete(const SnapshotSteps& steps);
[[nodiscard]] bool steps_complete(const StoreSteps& steps);

// Keeps `steps` with `connection` for the connection's whole life. `open_store` does this for the store's
// connection; `steps` must be complete.
void keep_store_steps(sql::Connection& connection, StoreSteps steps);

// The steps kept with `connection`. Fails with `kStoreStepsMissing` on a connection that has none (one
// opened other than through `open_store`), so such a store refuses its operations with a clear text.
[[nodiscard]] Result<const StoreSteps*> store_steps(sql::Connection& connection);

} // namespace app::store
