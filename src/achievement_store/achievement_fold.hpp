#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "achievement_store/care_evidence.hpp"
#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "domain/achievement_progress.hpp"
#include "store/state.hpp"

namespace app::achievement_store {

// The achievement progress of the recorded health days as seen on the local date `today`
// ("%Y-%m-%d"): qualified working days (water, lunch and stretch all done), the current and best
// streak of them, and today's own standing. Days after `today` are not looked at; a rest day neither
// counts nor breaks a streak, and today may still be completed, so an unfinished today keeps the
// streak. `starts_at` is carried into the result. The store's snapshot reaches it through the step
// `lib` fills at start-up.
[[nodiscard]] domain::AchievementProgress fold_achievement_progress(
    const std::map<std::string, store::HealthDay>& health_days, std::string_view today,
    std::optional<Instant> starts_at);

// The progress of the state as seen at `now`, counting only evidence that `occurrences` backs up: an
// evidence entry stays only when an occurrence with its id was completed at or before `now`. Claims
// pass every stored occurrence and their own time; backup checks pass the backup's occurrences and a
// grant's time, so evidence that a document cannot prove never unlocks anything. The state is not
// changed. Fails with "failed to parse timezone" for an unknown achievement zone.
[[nodiscard]] Result<domain::AchievementProgress> achievement_progress_at(
    const store::State& state, const std::vector<CareOccurrence>& occurrences, Instant now);

} // namespace app::achievement_store
