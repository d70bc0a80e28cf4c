#pragma once

// Three small records that travel inside every snapshot and, for the outfit, inside the stored state.
// They check nothing of their own: the values are kept as read, and their consistency is the business
// of the state checks and the collection rules.

#include <cstdint>
#include <optional>
#include <string>

namespace app::domain {

// Wallet totals in minor units, as decimal texts of signed 64-bit integers (a leading "-" when
// negative). Text, so that no page ever rounds money through a float.
struct Wallet {
    std::string balance_minor = "0";
    std::string earned_minor = "0";
    std::string spent_minor = "0";
    // Older records lack it: it then reads as "0".
    std::string task_earned_minor = "0";

    friend bool operator==(const Wallet&, const Wallet&) = default;
};

// The pet's growth in points: one point per whole minute of work plus care-task points.
struct Growth {
    std::uint64_t today_points = 0;
    std::uint64_t total_points = 0;
    std::uint64_t level = 1; // total_points / 600 + 1
    double progress = 0.0; // percent of the current level: (total_points % 600) / 6
    std::uint64_t work_today_points = 0;
    std::uint64_t task_today_points = 0;

    friend bool operator==(const Growth&, const Growth&) = default;
};

// The outfit: one base skin and four optional wearable slots (catalogue item ids).
struct Equipment {
    std::string skin = "skin.lilac";
    std::optional<std::string> head;
    std::optional<std::string> neck;
    std::optional<std::string> face;
    std::optional<std::string> clothes;

    friend bool operator==(const Equipment&, const Equipment&) = default;
};

} // namespace app::domain
