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

// The steps of the store's own work that belong to modules above it: the catch-up's care-task refresh
// and health days, and the snapshot's character ownership and achievement fold. The store cannot link
// those modules, so it declares what it needs here and `lib`, the composition root, fills every step
// at start-up (as it hands `MigrationHooks` to `open_store`), before any store operation runs. They are
// installed once and only read afterwards, so no lock guards them.
struct StoreSteps {
    // Brings today's care tasks up to `at` (cut to whole seconds) inside the caller's transaction.
    std::function<Result<void>(sql::Transaction&, State&, Instant at)> refresh_daily_tasks;
    // Records the health days up to `at` inside the caller's transaction.
    std::function<Result<void>(sql::Transaction&, State&, Instant at, HealthWalk walk)> refresh_health_days;
    // The ids of the characters the state owns, in the order the pages list them.
    std::function<std::vector<std::string>(const State&)> owned_character_ids;
    // The achievement progress of the recorded health days as seen on the local date `today`.
    std::function<domain::AchievementProgress(
        const std::map<std::string, HealthDay>& health_days, std::string_view today, std::optional<Instant> starts_at)>
        fold_achievement_progress;
};

// Installs the steps; every one must be filled.
void install_store_steps(StoreSteps steps);

// The installed steps. Using the store before they are installed is a programming error.
[[nodiscard]] const StoreSteps& store_steps();

} // namespace app::store
