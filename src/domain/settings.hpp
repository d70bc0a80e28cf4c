#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/time/local_date_time.hpp"
#include "domain/amount.hpp"

namespace app::domain {

// One personal exception for a single local date. An unset time means "the settings' own time of the
// same name", which is why the times are optional rather than copied in when the override is made:
// a later change of the usual times then reaches the override too.
struct DayOverride {
    std::string date; // "%Y-%m-%d"
    bool working = false;
    std::optional<std::string> work_start;
    std::optional<std::string> break_start;
    std::optional<std::string> break_end;
    std::optional<std::string> work_end;

    friend bool operator==(const DayOverride&, const DayOverride&) = default;
};

// Everything the user configures, kept exactly as received: texts are validated by
// `validate_settings`, never normalised, so what the user typed is what is stored and shown.
// Fields stand in the order of the record's JSON keys.
struct Settings {
    std::string pet_name;
    std::string salary_minor; // amount text, see parse_minor_amount
    std::string salary_basis; // "gross" or "net"; a label only
    std::string work_start; // "HH:MM"
    std::string break_start;
    std::string break_end; // equal to break_start: no lunch break
    std::string work_end;
    std::vector<std::uint32_t> weekdays; // ISO numbers, 1 = Monday … 7 = Sunday
    std::string timezone; // IANA name
    std::vector<std::string> confirmed_months; // "YYYY-MM"
    std::vector<DayOverride> overrides;
    bool privacy_mode = false;
    bool always_on_top = true;
    bool reduce_motion = false;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// A partial change of everything but the salary. A present field replaces the setting whole (lists
// included); an absent one leaves it. There is deliberately no way to touch the salary or the
// privacy flag through this patch.
struct PublicSettingsPatch {
    std::optional<std::string> pet_name;
    std::optional<std::string> work_start;
    std::optional<std::string> break_start;
    std::optional<std::string> break_end;
    std::optional<std::string> work_end;
    std::optional<std::vector<std::uint32_t>> weekdays;
    std::optional<std::string> timezone;
    std::optional<std::vector<std::string>> confirmed_months;
    std::optional<std::vector<DayOverride>> overrides;
    std::optional<bool> always_on_top;
    std::optional<bool> reduce_motion;

    friend bool operator==(const PublicSettingsPatch&, const PublicSettingsPatch&) = default;
};

// The salary and its basis always change together.
struct SalaryPatch {
    std::string salary_minor;
    std::string salary_basis;

    friend bool operator==(const SalaryPatch&, const SalaryPatch&) = default;
};

// The settings of a fresh state: "棉棉", 1200000 minor units gross, 09:00–12:00 and 13:30–18:00,
// Monday to Friday in Asia/Shanghai, no confirmed months or overrides, privacy off, always on top,
// full motion.
Settings default_settings();

// Checks, in this order, the pet name, the salary, the basis, the time zone, the work times, the
// weekdays, the record counts, the confirmed months and the overrides, and returns the text of the
// first failure. Callers run it on every record they produce or load; the patch operations below
// deliberately do not.
[[nodiscard]] Result<void> validate_settings(const Settings& settings);

// Exactly five bytes "HH:MM" with hour 00–23 and minute 00–59; the time has zero seconds.
// Fails with "时间必须为 HH:MM。" (not five bytes) or "时间必须为有效的 HH:MM。".
[[nodiscard]] Result<LocalTime> parse_clock_time(std::string_view text);

// Parses the four times in this order and requires work start < break start <= break end < work end
// (one calendar day, no night shifts). Returns the first parse failure or the order text.
[[nodiscard]] Result<void> check_work_time_order(
    std::string_view work_start, std::string_view break_start, std::string_view break_end, std::string_view work_end);

// Exactly seven bytes "YYYY-MM" of a real month in the years 2000–2100; gives the month's first day.
// Fails with "月份格式应为 YYYY-MM。", "月份无效。" or "支持 2000 至 2100 年的排班。".
[[nodiscard]] Result<LocalDate> parse_schedule_month(std::string_view text);

// A copy of `settings` with every present patch field laid over it. Cannot fail and does not validate.
Settings apply_public_patch(const PublicSettingsPatch& patch, const Settings& settings);
// A copy of `settings` with the patch's salary and basis. Cannot fail and does not validate.
Settings apply_salary_patch(const SalaryPatch& patch, const Settings& settings);

// Fails with "请至少修改一项设置。" when no field of the patch is present. A present field counts even
// when it equals the current value: the user asked for it, and the request is recorded as such.
[[nodiscard]] Result<void> require_patch_change(const PublicSettingsPatch& patch);

// "排班时区无效。": every place that refuses a time-zone name reports this same text.
std::string timezone_invalid_error();
// "日期覆盖的日期无效。"
std::string override_date_invalid_error();

} // namespace app::domain
