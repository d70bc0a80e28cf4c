#pragma once

#include <nlohmann/json.hpp>

#include "base/json/reader.hpp"
#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "base/result.hpp"
#include "domain/achievement_progress.hpp"

namespace app::domain {

// Reads the record at the reader's position: an object with "startsAt" (RFC 3339 text; absent or null
// for none), "qualifiedDays", "currentStreak", "bestStreak" (u32), "todayQualified" (boolean) and
// "todayCompletedTemplateIds" (list of texts), every key but "startsAt" required, unknown and repeated
// keys refused; or an array of the six values in that order.
[[nodiscard]] Result<AchievementProgress> read_achievement_progress(json::Reader& reader);

// Compact text in declared order, an absent start written as null.
void write_achievement_progress_json(const AchievementProgress& progress, json::JsonWriter& writer);
[[nodiscard]] nlohmann::json achievement_progress_to_json_value(const AchievementProgress& progress);

const json::RecordDecl<AchievementProgress>& json_record(json::Tag<AchievementProgress>);

} // namespace app::domain
