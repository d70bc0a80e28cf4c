#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/json/record.hpp"
#include "base/result.hpp"
#include "work_reminders/work_reminder_records.hpp"

namespace app::work_reminders {

const json::RecordDecl<WorkReminderSettings>& json_record(json::Tag<WorkReminderSettings>);
const json::RecordDecl<WorkReminderEvent>& json_record(json::Tag<WorkReminderEvent>);

// {"lunchEnabled":…,"offEnabled":…}, compact.
[[nodiscard]] std::string write_work_reminder_settings_json(const WorkReminderSettings& settings);

// Reads the `settings` argument: an object with exactly `lunchEnabled` and `offEnabled`, both booleans,
// in any order, or an array of the two booleans in that order. A missing, repeated or unknown key, a
// value of another type and an array of another length fail with the record reader's text naming
// "struct WorkReminderSettings" (or "struct WorkReminderSettings with 2 elements").
[[nodiscard]] Result<WorkReminderSettings> work_settings_from_value(const nlohmann::json& value);
// The array form alone; anything else fails with "invalid type: …, expected struct WorkReminderSettings".
[[nodiscard]] Result<WorkReminderSettings> work_settings_from_seq(const nlohmann::json& value);

// The value form (keys in ascending byte order once written: id, kind, message, occurredAt, title), as
// the reminder window's delivery reply carries it, and the text form in declared key order.
[[nodiscard]] nlohmann::json work_reminder_event_to_value(const WorkReminderEvent& event);
[[nodiscard]] std::string write_work_reminder_event_json(const WorkReminderEvent& event);

} // namespace app::work_reminders
