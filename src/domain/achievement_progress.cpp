/*
 * Declares how an AchievementProgress record maps to JSON, and sends reading, streaming and value
 * building through that one declaration. The start instant uses the local InstantCodec. On reading
 * it accepts RFC 3339 text and reports a parse failure as a reader error at the text's position.
 * On writing it emits format_rfc3339_z text. The other five fields use the library's handling for
 * their types.
 */
#include "domain/achievement_progress.hpp"

#include "base/time/rfc3339.hpp"

namespace app::domain {

namespace {

// Instants in stored records are RFC 3339 texts in UTC; a text that does not parse fails with the
// instant reader's own message at the text's position.
struct InstantCodec {
    static Result<Instant> read(json::Reader& reader)
    {
        // The text passed describes what is expected here, for the reader's message when the value
        // is not a string.
        APP_ASSIGN_OR_RETURN(std::string text, reader.read_string("an RFC 3339 formatted date and time string"));
        Result<Instant> instant = parse_rfc3339(text);
        if (!instant)
            return fail(reader.error(instant.error()));
        return *instant;
    }
    // write streams into an open writer while to_value builds a standalone JSON string, and both
    // format the instant the same way, so the two output paths agree.
    static void write(json::JsonWriter& writer, const Instant& instant) { writer.value(format_rfc3339_z(instant)); }
    static nlohmann::json to_value(const Instant& instant) { return format_rfc3339_z(instant); }
};

} // namespace

const json::RecordDecl<AchievementProgress>& json_record(json::Tag<AchievementProgress>)
{
    // A function-local static, built once on first call. Its entry order is the order of the array
    // form and of the keys written.
    static const json::RecordDecl<AchievementProgress> decl {
        "AchievementProgress",
        {
            json::optional("startsAt", &AchievementProgress::starts_at, InstantCodec {}),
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
    // Reads through the declaration above, so the object form and the array form follow the same
    // six fields.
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
