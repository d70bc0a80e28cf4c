/*
 * Works out achievement progress at `now`: the local date comes from the state's achievement zone,
 * and a copy of the health days keeps only evidence whose occurrence id was completed at or before
 * `now` before it is folded.
 */
#include "achievement_store/achievement_progress.hpp"

#include <map>
#include <set>
#include <string>

#include "achievement_store/health_refresh.hpp"
#include "base/time/local_text.hpp"

namespace app::achievement_store {

Result<domain::AchievementProgress> achievement_progress_at(
    const store::State& state, const std::vector<CareOccurrence>& occurrences, Instant now)
{
    APP_ASSIGN_OR_RETURN(const TimeZone zone, achievement_zone(state));
    const std::string today = format_local_date(zone.local_date(now));

    std::set<std::string, std::less<>> completed_by_now;
    for (const CareOccurrence& occurrence : occurrences) {
        if (occurrence.completed_at && *occurrence.completed_at <= now)
            completed_by_now.insert(occurrence.id);
    }
    // The copy leaves the caller's state unchanged; an occurrence completed one second after `now`
    // backs nothing.
    std::map<std::string, store::HealthDay> backed = state.health_days;
    for (auto& [date, day] : backed)
        std::erase_if(day.evidence, [&](const auto& entry) { return !completed_by_now.contains(entry.second); });
    return fold_achievement_progress(backed, today, state.achievements_start_at);
}

} // namespace app::achievement_store
