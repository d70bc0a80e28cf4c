#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/time/local_date_time.hpp"

namespace app {

// Readers and writers of the local forms that settings and records use. A reader returns no value
// when the text does not hold a real date or time; callers attach their own user-facing texts.
//
// Dates ("%Y-%m-%d") take a four-digit year and a month and day of one or two digits, so "2026-3-5"
// reads as 2026-03-05; callers that require the ten-byte form check the length themselves and report
// it with their own text. Months ("%Y-%m") follow the same rule. Times keep exactly two digits for
// every field. Nothing may follow the last field. 2026-02-30, 24:00 and 12:60 are refused; a leap
// second (":60") is refused as well, since local schedules never name one.
std::optional<LocalDate> parse_local_date(std::string_view text);
std::optional<YearMonth> parse_year_month(std::string_view text);
std::optional<LocalTime> parse_time_hm(std::string_view text);
std::optional<LocalTime> parse_time_hms(std::string_view text);

// Writers always pad: "2026-03-05", "2026-03", "08:05", "08:05:09".
std::string format_local_date(const LocalDate& date);
std::string format_year_month(const YearMonth& month);
std::string format_time_hm(const LocalTime& time);
std::string format_time_hms(const LocalTime& time);

} // namespace app
