#pragma once

// Checking what a page sends for a reminder, and working out when it falls due. Pure: nothing here
// reads the clock or the database.

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "manual_reminders/manual_records.hpp"

namespace app::manual_reminders {

inline constexpr char kInvalidTitle[] = "提醒内容需为1至60个字符，不能包含控制字符。";
inline constexpr char kInvalidTimeZone[] = "提醒时区无效。";
inline constexpr char kInvalidSchedule[] = "请选择1至10080的整数分钟，或指定未来的日期时间。";
inline constexpr char kDueOutOfRange[] = "提醒日期时间超出范围。";
inline constexpr char kDueNotInFuture[] = "请选择当前时间之后的提醒时间。";

inline constexpr std::size_t kMaxTitleChars = 60;
inline constexpr std::uint32_t kMaxRelativeMinutes = 10080;

// The input as it is stored and journalled, checked in this order:
//   1. the title, trimmed of Unicode white space at both ends (the ideographic space among it), must
//      hold 1 to 60 characters and no control character (U+0000–U+001F, U+007F–U+009F) anywhere;
//      text that is not well-formed UTF-8 fails here too: "提醒内容需为1至60个字符，不能包含控制字符。";
//   2. the zone must be an IANA zone or alias name, exact in case: "提醒时区无效。";
//   3. "relative" needs `minutes` from 1 to 10080 and no `dueAt`; "absolute" needs a `dueAt` and no
//      `minutes`, and its `dueAt` is rewritten as UTC time text (a text without an offset fails with
//      "提醒日期时间无效，请使用含时区的日期时间。"); anything else fails with
//      "请选择1至10080的整数分钟，或指定未来的日期时间。".
// A normalised input normalises to itself, so replays and backup checks can run it again.
[[nodiscard]] Result<ManualReminderInput> normalize_manual_input(const ManualReminderInput& input);

// When a normalised input falls due at `now`: `minutes` after it (fractions of a second kept) or the
// absolute time. It must lie strictly after `now`: "请选择当前时间之后的提醒时间。"; a relative time past
// the years the program can write gives "提醒日期时间超出范围。".
[[nodiscard]] Result<Instant> manual_due_time(const ManualReminderInput& input, Instant now);

// Whether `instant` lies within the years 0000 to 9999, which is all that time text can hold.
bool is_writable_instant(Instant instant);

} // namespace app::manual_reminders
