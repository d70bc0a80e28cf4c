#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/reader.hpp"
#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "base/result.hpp"
#include "base/time/instant.hpp"

namespace app::domain {

// Qualified care days and the streaks of qualified working days, as the snapshot shows them. The
// default value is the empty record: no start, zero counts, today not qualified, nothing completed.
struct AchievementProgress {
    std::optional<Instant> starts_at;
    std::uint32_t qualified_days = 0;
    std::uint32_t current_streak = 0;
    std::uint32_t best_streak = 0;
    bool today_qualified = false;
    std::vector<std::string> today_completed_template_ids;

    friend bool operator==(const AchievementProgress&, const AchievementProgress&) = default;
};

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
