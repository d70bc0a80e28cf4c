#pragma once

// Three small records that travel inside every snapshot and, for the outfit, inside the stored state.
// They check nothing of their own: the values are kept as read, and their consistency is the business
// of the state checks and the collection rules.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/reader.hpp"
#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "base/result.hpp"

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

// Readers take one record at the reader's position, as an object of its keys in any order or an
// array of its values in declared order:
// - Wallet "balanceMinor", "earnedMinor", "spentMinor" (required strings), "taskEarnedMinor"
//   (string, "0" when absent); arrays of 3 or 4 values.
// - Growth "todayPoints", "totalPoints", "level" (required u64), "progress" (required, any number),
//   "workTodayPoints", "taskTodayPoints" (u64, 0 when absent); arrays of 4 to 6 values.
// - Equipment "skin" (required string), "head", "neck", "face", "clothes" (string or null, empty
//   when absent); arrays of 4 or 5 values (only "clothes" may be left off).
// null is never taken for a defaulted key: only absence gives the default.
[[nodiscard]] Result<Wallet> read_wallet(json::Reader& reader);
[[nodiscard]] Result<Growth> read_growth(json::Reader& reader);
[[nodiscard]] Result<Equipment> read_equipment(json::Reader& reader);

// Text writers: every key in declared order; an empty outfit slot is written as null.
void write_wallet_json(const Wallet& wallet, json::JsonWriter& writer);
void write_growth_json(const Growth& growth, json::JsonWriter& writer);
void write_equipment_json(const Equipment& equipment, json::JsonWriter& writer);

// The same records as JSON values (keys in ascending byte order when written).
[[nodiscard]] nlohmann::json wallet_to_json_value(const Wallet& wallet);
[[nodiscard]] nlohmann::json growth_to_json_value(const Growth& growth);
[[nodiscard]] nlohmann::json equipment_to_json_value(const Equipment& equipment);

// The declared index of `key` in the record, or the unknown-field error listing the record's keys.
[[nodiscard]] Result<std::size_t> visit_wallet_field(std::string_view key);
[[nodiscard]] Result<std::size_t> visit_growth_field(std::string_view key);
[[nodiscard]] Result<std::size_t> visit_equipment_field(std::string_view key);

// The record declarations, so that containing records can hold these as fields
// (json::required("settings", &State::settings) and the like).
const json::RecordDecl<Wallet>& json_record(json::Tag<Wallet>);
const json::RecordDecl<Growth>& json_record(json::Tag<Growth>);
const json::RecordDecl<Equipment>& json_record(json::Tag<Equipment>);

} // namespace app::domain
