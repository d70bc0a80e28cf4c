/*
 * Fixed id lists and pure folds over the state. fold_achievement_progress walks the health days in
 * ascending date order, and owns_character checks the known list, then the starter list, then the
 * owned items.
 */
#include "store/collection_standin.hpp"

#include <algorithm>

namespace app::store {
namespace {

// The characters every pet has without buying them; the others are sold in the shop.
constexpr std::array<std::string_view, 5> kStarterCharacterIds
    = { "tolv", "cat", "cat-mochi", "cat-ragdoll", "cat-bluebell" };

constexpr std::array<std::string_view, 3> kCareTemplateIds = { "water", "lunch", "stretch" };

bool contains(const auto& list, std::string_view id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Only the presence of each template id as an evidence key matters; extra keys are ignored.
bool qualifies(const HealthDay& day)
{
    return std::all_of(kCareTemplateIds.begin(), kCareTemplateIds.end(),
        [&](std::string_view id) { return day.evidence.find(std::string(id)) != day.evidence.end(); });
}

} // namespace

Result<void> refresh_health_days(sql::Transaction& transaction, State& state, Instant at)
{
    (void)transaction;
    (void)state;
    (void)at;
    return {};
}

domain::AchievementProgress fold_achievement_progress(
    const std::map<std::string, HealthDay>& health_days, std::string_view today, std::optional<Instant> starts_at)
{
    domain::AchievementProgress progress;
    progress.starts_at = starts_at;
    // For example, working days D1 qualified, D2 not, D3 qualified, then today not yet: the streak
    // goes 1, 0, 1 and stays 1, so best is 1 and qualified is 2.
    for (const auto& [date, day] : health_days) {
        if (std::string_view(date) > today)
            break; // keys ascend, so every later key is after today as well
        const bool qualified = day.working && qualifies(day);
        if (qualified) {
            ++progress.qualified_days;
            ++progress.current_streak;
            progress.best_streak = std::max(progress.best_streak, progress.current_streak);
        } else if (day.working && std::string_view(date) < today) {
            progress.current_streak = 0;
        }
        if (std::string_view(date) == today) {
            progress.today_qualified = qualified;
            for (const auto& [template_id, occurrence_id] : day.evidence)
                progress.today_completed_template_ids.push_back(template_id);
        }
    }
    return progress;
}

bool owns_character(const State& state, std::string_view character_id)
{
    // This is checked first, so an owned item for an unknown id never counts.
    if (!contains(kKnownCharacterIds, character_id))
        return false;
    if (contains(kStarterCharacterIds, character_id))
        return true;
    // For example, "dog" is owned once state.owned has the key "character.dog".
    return state.owned.find("character." + std::string(character_id)) != state.owned.end();
}

} // namespace app::store
