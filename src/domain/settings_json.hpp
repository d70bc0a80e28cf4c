#pragma once

// JSON forms of the settings record and its parts. Readers check only the JSON shape (keys, kinds of
// values, array lengths); the content is for validate_settings, which the callers run.
//
// Text writers put the keys in declared order (stored documents); the value writers build
// nlohmann::json objects, whose keys stand in ascending byte order (request payloads, replies,
// restore points), so the same record always gives the same payload text.

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/reader.hpp"
#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "base/result.hpp"
#include "domain/settings.hpp"

namespace app::domain {

// Settings: an object of the fourteen keys "petName", "salaryMinor", "salaryBasis", "workStart",
// "breakStart", "breakEnd", "workEnd", "weekdays", "timezone", "confirmedMonths", "overrides",
// "privacyMode", "alwaysOnTop", "reduceMotion" (all required, none nullable), or an array of the
// fourteen values in that order. Errors name "struct Settings".
void write_settings_json(const Settings& settings, json::JsonWriter& writer);
[[nodiscard]] nlohmann::json settings_to_json_value(const Settings& settings);
// Reads one settings record at the reader's position (the text around it belongs to the caller).
[[nodiscard]] Result<Settings> read_settings(json::Reader& reader);
[[nodiscard]] Result<Settings> settings_from_json_value(const nlohmann::json& value);

// DayOverride: "date" and "working" required; the four times optional (absent or null: unset),
// always written, an unset time as null. The array form holds exactly six values.
void write_day_override_json(const DayOverride& entry, json::JsonWriter& writer);
[[nodiscard]] nlohmann::json day_override_to_json_value(const DayOverride& entry);
[[nodiscard]] Result<DayOverride> read_day_override(json::Reader& reader);
[[nodiscard]] Result<DayOverride> day_override_from_json_value(const nlohmann::json& value);

// PublicSettingsPatch: eleven optional keys; absent and null both mean "leave unchanged". The array
// form may leave trailing values off. Written with its present keys only, so a key sent as null and a
// key left out give byte-identical request payloads.
[[nodiscard]] Result<PublicSettingsPatch> public_patch_from_json_value(const nlohmann::json& value);
[[nodiscard]] nlohmann::json public_patch_to_json_value(const PublicSettingsPatch& patch);

// SalaryPatch: "salaryMinor" and "salaryBasis", both required strings (an amount never travels as a
// JSON number).
[[nodiscard]] Result<SalaryPatch> salary_patch_from_json_value(const nlohmann::json& value);
[[nodiscard]] nlohmann::json salary_patch_to_json_value(const SalaryPatch& patch);

// The record declarations, so that containing records can hold these as fields
// (json::required("settings", &State::settings) and the like).
const json::RecordDecl<Settings>& json_record(json::Tag<Settings>);
const json::RecordDecl<DayOverride>& json_record(json::Tag<DayOverride>);
const json::RecordDecl<PublicSettingsPatch>& json_record(json::Tag<PublicSettingsPatch>);
const json::RecordDecl<SalaryPatch>& json_record(json::Tag<SalaryPatch>);

} // namespace app::domain
