#pragma once

// JSON forms of the wallet, growth and equipment records.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/reader.hpp"
#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "base/result.hpp"
#include "domain/wallet_records.hpp"

namespace app::domain {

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
