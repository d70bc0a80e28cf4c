#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "sql/database.hpp"
#include "store/migration.hpp"
#include "store/open_store.hpp"
#include "store/store_steps.hpp"

namespace app::store::testing {

// The store's own tests run without the modules above it. These steps stand in for them: the care
// tasks and the health days change nothing, the state owns the characters whose "character.{id}" items
// it holds (in the items' order), and the achievement progress is the empty record with its start.
// A test that watches a step replaces it.
inline StoreSteps bare_store_steps()
{
    StoreSteps steps;
    steps.refresh_daily_tasks = [](sql::Transaction&, State&, Instant) -> Result<void> { return {}; };
    steps.refresh_health_days = [](sql::Transaction&, State&, Instant, HealthWalk) -> Result<void> { return {}; };
    steps.snapshot.owned_character_ids = [](const State& state) {
        constexpr std::string_view kPrefix = "character.";
        std::vector<std::string> ids;
        for (const auto& [item_id, owned] : state.owned) {
            if (item_id.starts_with(kPrefix))
                ids.push_back(item_id.substr(kPrefix.size()));
        }
        return ids;
    };
    steps.snapshot.fold_achievement_progress
        = [](const std::map<std::string, HealthDay>&, std::string_view, std::optional<Instant> starts_at) {
              domain::AchievementProgress progress;
              progress.starts_at = starts_at;
              return progress;
          };
    return steps;
}

// Migration steps that leave the modules above the store alone: no restore points, no task records,
// no economy or statistics catch-up. The clock is the system's.
inline MigrationHooks bare_migration_hooks()
{
    MigrationHooks hooks;
    hooks.clock = [] { return Instant::from_time_point(std::chrono::system_clock::now()); };
    const auto no_restore_point = [](sql::Connection&, std::int64_t, const State&) -> Result<void> { return {}; };
    hooks.restore_point_before_changes = no_restore_point;
    hooks.restore_point_after_task_tables = no_restore_point;
    hooks.restore_point_legacy_backup = no_restore_point;
    hooks.migrate_task_records = [](sql::Connection&, const State&) -> Result<void> { return {}; };
    const auto no_catch_up = [](sql::Connection&, State&, Instant) -> Result<void> { return {}; };
    hooks.migrate_economy = no_catch_up;
    hooks.start_task_statistics = no_catch_up;
    return hooks;
}

// The main database at `path`, opened with the steps above.
inline Result<sql::Connection> open_test_store(const std::string& path)
{
    return open_store(path, bare_store_steps(), bare_migration_hooks());
}

} // namespace app::store::testing
