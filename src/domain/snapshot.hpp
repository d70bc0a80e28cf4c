#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/achievement_progress.hpp"
#include "domain/settings.hpp"
#include "domain/wallet_records.hpp"

namespace app::domain {

// The view of the user's state at one instant that every page reads. Fields stand in declared order,
// the order of the text form and of the array form. The schedule view fills the time, day-state and
// income fields; the store fills the rest. A default-constructed snapshot holds what the schedule view
// leaves for the store: not adopted, revision 0, an empty wallet, level 1, the lilac skin, the starter
// item and the five starter characters, no outfits kept per character, empty achievements, no warnings.
struct Snapshot {
    Settings settings = default_settings();
    std::optional<Settings> pending_settings;
    bool adopted = false;
    std::uint64_t revision = 0;
    std::string now; // RFC 3339 in UTC with "+00:00"
    std::string clock; // local "%H:%M:%S"
    std::string date; // local "%Y-%m-%d"
    std::string state; // "before", "working", "lunch", "off", "rest" or "unconfigured"
    std::string status_text;
    std::optional<std::int64_t> countdown_seconds;
    std::int64_t day_work_seconds = 0;
    std::int64_t day_elapsed_seconds = 0;
    std::int64_t month_work_seconds = 0;
    std::int64_t month_elapsed_seconds = 0;
    double progress = 0.0; // percent of the day's work time, one decimal
    // Money as decimal texts of minor units; kept as text end to end so no page rounds them.
    std::string earned_today_minor = "0";
    std::string earned_month_minor = "0";
    std::string per_minute_minor = "0";
    std::string hourly_minor = "0";
    std::string daily_target_minor = "0";
    Wallet wallet;
    Growth growth;
    Equipment equipment;
    std::vector<std::string> owned_item_ids = { "skin.lilac" };
    std::string active_character_id = "tolv";
    std::vector<std::string> owned_character_ids = { "tolv", "cat", "cat-mochi", "cat-ragdoll", "cat-bluebell" };
    std::map<std::string, Equipment> equipment_by_character;
    AchievementProgress achievements;
    std::optional<std::string> calendar_warning;
    std::optional<std::string> clock_warning;

    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

} // namespace app::domain
