#include "domain/achievement_progress_json.hpp"

#include "base/time/instant_json.hpp"
#include "base/time/rfc3339.hpp"

namespace app::domain {

namespace {

// The achievement start is shown in the offset form "+00:00", like every instant of the task views
// next to it, while it reads in any RFC 3339 form.
struct OffsetInstantCodec {
    static constexpr const char* kExpected = InstantCodec::kExpected;

    [[nodiscard]] static Result<Instant> read(json::Reader& reader) { return InstantCodec::read(reader); }
    static void write(json::JsonWriter& writer, const Instant& instant)
    {
        writer.value(format_rfc3339_offset(instant));
    }
    [[nodiscard]] static nlohmann::json to_value(const Instant& instant) { return format_rfc3339_offset(instant); }
};

} // namespace

const json::RecordDecl<AchievementProgress>& json_record(json::Tag<AchievementProgress>)
{
    static const json::RecordDecl<AchievementProgress> decl {
        "AchievementProgress",
        {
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
