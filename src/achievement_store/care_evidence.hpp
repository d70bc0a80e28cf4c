#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/time/instant.hpp"
#include "store/state.hpp"

namespace app::achievement_store {

// The three care templates a working day needs for it to qualify.
inline constexpr std::array<std::string_view, 3> kCareTemplateIds = { "water", "lunch", "stretch" };

// The occurrence status that marks a care task as done.
inline constexpr std::string_view kCompletedStatus = "completed";

// The care-task rule version whose completions are proof of a healthy day; older occurrences are
// raised to it by the economy migration before they can count.
inline constexpr std::uint32_t kEvidenceRuleVersion = 2;

// The members of a stored care-task occurrence that the health record reads. The care-task module
// owns the full record; its readers hand over these members so that the rules here do not depend on
// how occurrences are stored.
struct CareOccurrence {
    std::string id;
    std::string template_id;
    std::string local_date; // "%Y-%m-%d", the date of the plan it belongs to
    std::string timezone;
    Instant due_at;
    Instant deadline;
    std::string status;
    std::optional<Instant> completed_at;
    bool reward_eligible = true;
    std::uint32_t rule_version = 0;
    std::optional<Instant> available_at;

    friend bool operator==(const CareOccurrence&, const CareOccurrence&) = default;
};

// Whether the occurrence proves its template was done on time: completed under the current task
// rules, able to earn its reward, at or after `start`, no earlier than it became available (its due
// time when it has no separate availability) and before its deadline.
bool counts_for_achievements(const CareOccurrence& occurrence, Instant start);

// A working day whose evidence holds water, lunch and stretch; other evidence keys do not matter.
bool is_qualified_day(const store::HealthDay& day);

} // namespace app::achievement_store
