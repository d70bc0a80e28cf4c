#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "domain/achievement_progress.hpp"
#include "sql/database.hpp"
#include "store/state.hpp"

namespace app::store {

// Stand-ins until the collection and achievements arrive: the real health-day refresh, achievement
// fold and character ownership of the collection module replace this file. The snapshot and the
// operation frame already call them at their final places.

// Every character the catalogue knows, in the order the pages list them.
inline constexpr std::array<std::string_view, 7> kKnownCharacterIds
    = { "tolv", "cat", "cat-mochi", "cat-ragdoll", "cat-bluebell", "dog", "moonbud" };

// Records the health days up to `at` inside the caller's transaction. The stand-in records none, so
// no day qualifies yet; it never fails.
[[nodiscard]] Result<void> refresh_health_days(sql::Transaction& transaction, State& state, Instant at);

// The achievement progress of the recorded health days as seen on the local date `today`
// ("%Y-%m-%d"): qualified working days (water, lunch and stretch all done), the current and best
// streak of them, and today's own standing. Days after `today` are not looked at; a rest day neither
// counts nor breaks a streak, and today may still be completed, so an unfinished today keeps the
// streak. `starts_at` is carried into the result.
domain::AchievementProgress fold_achievement_progress(
    const std::map<std::string, HealthDay>& health_days, std::string_view today, std::optional<Instant> starts_at);

// Whether the state owns the character: a known character that every pet has from the start, or one
// whose item "character.{id}" has been bought or claimed. Unknown ids are owned by nobody.
bool owns_character(const State& state, std::string_view character_id);

} // namespace app::store
