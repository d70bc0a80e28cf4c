#pragma once

#include <vector>

#include "achievement_store/care_evidence.hpp"
#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "domain/achievement_progress.hpp"
#include "store/collection_standin.hpp"
#include "store/state.hpp"

namespace app::achievement_store {

// The fold of a health-day map into qualified days and streaks lives in the store, whose snapshot
// builder calls it on every snapshot; the store cannot link this module, so the one fold is shared
// from there rather than written twice.
using store::fold_achievement_progress;

// The progress of the state as seen at `now`, counting only evidence that `occurrences` backs up: an
// evidence entry stays only when an occurrence with its id was completed at or before `now`. Claims
// pass every stored occurrence and their own time; backup checks pass the backup's occurrences and a
// grant's time, so evidence that a document cannot prove never unlocks anything. The state is not
// changed. Fails with "failed to parse timezone" for an unknown achievement zone.
[[nodiscard]] Result<domain::AchievementProgress> achievement_progress_at(
    const store::State& state, const std::vector<CareOccurrence>& occurrences, Instant now);

} // namespace app::achievement_store
