/*
 * Declares the JSON mapping of AchievementProgress for the views, and sends reading, writing and
 * value building through that single declaration. The optional start instant goes through
 * OffsetInstantCodec, and the other fields use the library's handling for their types.
 */
#include "domain/achievement_progress_json.hpp"

#include "base/time/instant_json.hpp"

namespace app::domain {

const json::RecordDecl<AchievementProgress>& json_record(json::Tag<AchievementProgress>)
{
    // Built once on first call. The order of the entries fixes both the six-value array form and
    // the key order of written text.
    static const json::RecordDecl<AchievementProgress> decl {
        "AchievementProgress",
        {
            // Shown in the offset form, like every instant of the task views next to it.
            json::optional("startsAt", &AchievementProgress::starts_at, OffsetInstantCodec {}),
            json::required("qualifiedDays", &AchievementProgress::qualified_days),
            json::required("currentStreak", &AchievementProgress::current_streak),
            json::required("bestStreak", &AchievementProgress::best_streak),
            json::required("todayQualified", &AchievementProgress::today_qualified),
            json::required("todayCompletedTemplateIds", &AchievementProgress::today_completed_template_ids),
        },
    };
    return decl;
}

Result<AchievementProgress> read_achievement_progress(json::Reader& reader)
{
    // Accepts either the keyed object or the array of six values, with "startsAt" the only key
    // that may be absent.
    return json::read_record<AchievementProgress>(reader);
}

void write_achievement_progress_json(const AchievementProgress& progress, json::JsonWriter& writer)
{
    json::write_record(writer, progress);
}

nlohmann::json achievement_progress_to_json_value(const AchievementProgress& progress)
{
    return json::record_to_value(progress);
}

} // namespace app::domain
