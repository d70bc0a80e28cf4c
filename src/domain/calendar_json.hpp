#pragma once

#include <string_view>

#include "base/json/reader.hpp"
#include "base/json/record.hpp"
#include "base/result.hpp"
#include "domain/national_calendar.hpp"

namespace app::domain {

// Reads the record at the reader's position: an object with "verifiedYears", "restDays" and "workDays",
// each required and each at most once. Unlike the other records it skips keys it does not know (the
// document also names its sources, for its maintainers). The array form holds exactly the three values.
[[nodiscard]] Result<NationalCalendar> read_national_calendar(json::Reader& reader);
// Reads a whole document: the record followed by white space only.
[[nodiscard]] Result<NationalCalendar> read_national_calendar(std::string_view text);
const json::RecordDecl<NationalCalendar>& json_record(json::Tag<NationalCalendar>);

} // namespace app::domain
