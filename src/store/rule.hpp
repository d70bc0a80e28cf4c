#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/time/instant.hpp"
#include "domain/settings.hpp"

namespace app::store {

inline constexpr char kLegacyCalendarPolicy[] = "legacy";
inline constexpr char kNationalCalendarPolicy[] = "national-v1";

// A dated revision of the settings. The rule in force at an instant is the last one in list order
// whose `starts_at` is at or before it.
struct Rule {
    std::string id; // UUID v4 text
    Instant starts_at;
    domain::Settings settings;
    // Month "YYYY-MM" to settings whose schedule members replace the rule's during that month.
    std::map<std::string, domain::Settings> calendar_patches;
    std::string calendar_policy = kLegacyCalendarPolicy;
    // The built-in holiday calendar as it stood when the rule was made; empty for a legacy rule.
    std::vector<domain::DayOverride> calendar_snapshot;

    friend bool operator==(const Rule&, const Rule&) = default;
};

} // namespace app::store
