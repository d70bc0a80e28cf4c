#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "achievement_store/care_evidence.hpp"
#include "base/result.hpp"
#include "base/time/instant.hpp"

namespace app::achievement_store {

// The members of a stored day plan that decide how its date is recorded.
struct DayPlanFacts {
    std::string timezone;
    std::string rule_id;
    Instant created_at;
    bool has_work_intervals = false;

    friend bool operator==(const DayPlanFacts&, const DayPlanFacts&) = default;
};

// What the health-day refresh reads from the care-task tables of the caller's transaction. The
// care-task module implements it over its own readers; tests give fixed lists. Errors are passed on
// unchanged by the refresh.
class HealthDayInputs {
public:
    virtual ~HealthDayInputs() = default;

    // Every stored occurrence, ordered by local date and then template id. Read once per refresh.
    [[nodiscard]] virtual Result<std::vector<CareOccurrence>> list_occurrences() = 0;

    // The same list cut to the occurrences of `first_date` ("%Y-%m-%d") and later, for the refresh
    // that only walks the last few dates. Implementations with an index override it; this one filters.
    [[nodiscard]] virtual Result<std::vector<CareOccurrence>> list_occurrences_from(std::string_view first_date)
    {
        APP_ASSIGN_OR_RETURN(std::vector<CareOccurrence> all, list_occurrences());
        std::erase_if(all, [&](const CareOccurrence& occurrence) { return occurrence.local_date < first_date; });
        return all;
    }

    // The stored plan of the local date ("%Y-%m-%d"), or none when that date was never planned. Asked
    // only for dates that have no health day yet.
    [[nodiscard]] virtual Result<std::optional<DayPlanFacts>> load_day_plan(std::string_view local_date) = 0;
};

} // namespace app::achievement_store
