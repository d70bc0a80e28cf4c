#pragma once

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "domain/settings.hpp"
#include "domain/snapshot.hpp"

namespace app::domain {

// The day as the user sees it at `now` under the settings in force (given without the holiday
// calendar, which is laid under their personal overrides here): the local clock and date, the state of
// the day, the countdown to the end of work, the day's and the month's scheduled and elapsed work
// seconds, the day's progress, the income figures and, for a year the built-in calendar has not
// verified, the calendar warning. Every other field keeps the snapshot's default for the store to fill.
//
// Fails with the calendar's load failure, "排班时区无效。", the month texts ("支持 2000 至 2100 年的排班。"
// for a local year outside 2000–2100), the clock-time texts of a working day, or the salary's amount
// texts. A working day whose work time a daylight-saving change skips or repeats counts as a day
// without work time (a rest day in the view) instead of failing the view.
[[nodiscard]] Result<Snapshot> build_schedule_view(const Settings& settings, Instant now);

} // namespace app::domain
