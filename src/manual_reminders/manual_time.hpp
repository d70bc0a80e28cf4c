#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/time/instant.hpp"

namespace app::manual_reminders {

inline constexpr char kInvalidManualTime[] = "提醒日期时间无效，请使用含时区的日期时间。";

// Reads a due date and time as the reminders accept it: an RFC 3339 date-time that names its offset
// ("Z" or "+hh:mm"/"-hh:mm"), with "T", "t" or a blank between date and time and an optional fraction of
// a second, taken as its UTC instant. A text without an offset is refused: the reminder would otherwise
// fall due at a different moment depending on where it is read. Fails with
// "提醒日期时间无效，请使用含时区的日期时间。".
[[nodiscard]] Result<Instant> parse_manual_time(std::string_view text);

// The time text the reminders hold: UTC, a fraction of 3, 6 or 9 digits only when there is one, and
// "+00:00" (never "Z").
std::string manual_time_text(Instant instant);

} // namespace app::manual_reminders
