/*
 * Folds health days into achievement progress; achievement_progress_at first strips evidence that
 * the given occurrences do not back by `now`, then folds the copy as seen on `now`'s local date in
 * the achievement zone.
 */
#include "achievement_store/achievement_fold.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>

#include "achievement_store/health_refresh.hpp"
#include "base/time/local_text.hpp"

namespace app::achievement_store {

namespace {

constexpr std::array<std::string_view, 3> kCareTemplateIds = { "water", "lunch", "stretch" };

// A day qualifies only when each of the three template ids is a key of its evidence; its working
// flag is checked by the caller.
bool qualifies(const store::HealthDay& day)
{
    return std::all_of(kCareTemplateIds.begin(), kCareTemplateIds.end(),
        [&](std::string_view id) { return day.evidence.find(std::string(id)) != day.evidence.end(); });
}

} // namespace

domain::AchievementProgress fold_achievement_progress(const std::map<std::string, store::HealthDay>& health_days,
    std::string_view today, std::optional<Instant> starts_at)
{
    domain::AchievementProgress progress;
    progress.starts_at = starts_at;
    // Keys are "%Y-%m-%d" text, so map order is date order; for working days qualified, qualified,
    // then unqualified before today, the streak goes 1, 2, 0 and the best stays 2.
    for (const auto& [date, day] : health_days) {
        if (std::string_view(date) > today)
            break; // keys ascend, so every later key is after today as well
        const bool qualified = day.working && qualifies(day);
        if (qualified) {
            ++progress.qualified_days;
            ++progress.current_streak;
            progress.best_streak = std::max(progress.best_streak, progress.current_streak);
        } else if (day.working && std::string_view(date) < today) {
            // Only a working day before today resets; rest days and an unqualified today leave the
            // streak as it is.
            progress.current_streak = 0;
        }
        if (std::string_view(date) == today) {
            progress.today_qualified = qualified;
            // Every evidence key of today is listed, in key order, including any outside the
            // three.
            for (const auto& [template_id, occurrence_id] : day.evidence)
                progress.today_completed_template_ids.push_back(template_id);
        }
    }
    return progress;
}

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
    std::map<std::string, store::HealthDay> backed = state.health_days;
    for (auto& [date, day] : backed)
        std::erase_if(day.evidence, [&](const auto& entry) { return !completed_by_now.contains(entry.second); });
    return fold_achievement_progress(backed, today, state.achievements_start_at);
}

} // namespace app::achievement_store
