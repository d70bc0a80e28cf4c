#pragma once

#include <cstddef>

#include "achievement_store/health_day_inputs.hpp"
#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "base/time/time_zone.hpp"
#include "store/snapshot_builder.hpp"
#include "store/state.hpp"
#include "store/store_steps.hpp"

namespace app::achievement_store {

// The time-zone library's own text for a zone name it does not know; the pages show it unchanged. The
// snapshot reports the same text for the same zone, so both read the one constant.
using store::kAchievementZoneInvalid;
inline constexpr char kDateRangeTooLongError[] = "成就日期范围过长。";
inline constexpr char kMissingDateError[] = "成就日期缺失。";
inline constexpr char kDateOverflowError[] = "成就日期超限。";

// The most local dates one refresh walks: a hundred years of record, so a start instant far in the
// past (a damaged or hand-made backup) cannot make every transaction crawl through millennia.
inline constexpr std::size_t kMaxRefreshDates = 36600;

// The zone the achievement record counts its local dates in: `achievementTimezone`, or the zone of
// the settings when the record has none of its own. An unknown name fails with "failed to parse
// timezone".
[[nodiscard]] Result<TimeZone> achievement_zone(const store::State& state);

// Brings `state.health_days` up to `now`: every local date from the achievement start to today gets
// its record the first time a refresh reaches it, and each working day gains, per care template, the
// first occurrence (in the inputs' order) that counts for achievements and was planned in the day's
// zone. Existing records are never recomputed and their evidence is never replaced or removed.
//
// Nothing happens without an achievement start, or when `now` lies before the start or before the
// store's last clock (a clock that went back must not record days that later look different).
// Runs inside the caller's transaction; the caller saves the state. On failure the state is left
// exactly as it was, so a caller that keeps using it in memory sees no half-recorded days.
//
// With `walk` recent the dates before the last three of the record are skipped, together with their
// occurrences, when the record runs without a gap from the start: the result is the same as the full
// walk's (see `store::HealthWalk`), at a cost that no longer grows with the years of history.
[[nodiscard]] Result<void> refresh_health_days(
    store::State& state, Instant now, HealthDayInputs& inputs, store::HealthWalk walk = store::HealthWalk::full);

} // namespace app::achievement_store
