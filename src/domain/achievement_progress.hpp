#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

} // namespace app::domain
