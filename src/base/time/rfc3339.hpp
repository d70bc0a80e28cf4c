#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/time/instant.hpp"

namespace app {

// Failure texts of the instant reader. Records that hold instants pass them on to the user inside
// their own texts, so they are part of the program's observable behaviour.
inline constexpr char kInstantTooShort[] = "premature end of input";
inline constexpr char kInstantInvalid[] = "input contains invalid characters";
inline constexpr char kInstantOutOfRange[] = "input is out of range";
inline constexpr char kInstantTrailing[] = "trailing input";

// Reads an RFC 3339 date and time: "YYYY-MM-DD", then "T", "t" or a blank, then "hh:mm:ss" with an
// optional fraction of a second of any length (digits past the ninth are dropped, not rounded), then
// "Z", "z" or a numeric offset "+hh:mm" / "-hh:mm". The offset is applied and only the UTC instant is
// kept. The text is checked byte by byte and the first fault decides the failure:
//   - the text ends where a further byte is required: "premature end of input";
//   - a byte that cannot stand where it stands: "input contains invalid characters" (an offset without
//     its colon, "+0800", fails here: the program writes and accepts the colon form only);
//   - a field outside its range (month 13, day 32, hour 24, minute or second 60, offset +24:00):
//     "input is out of range";
//   - anything after the offset: "trailing input";
//   - then a day that its month does not have (2026-02-30), or an instant whose UTC date leaves the
//     years 0000 to 9999 once the offset is applied: "input is out of range". Keeping every instant
//     inside the writable years means whatever is read can be written and read back.
// A leap second (":60") is refused as out of range: an instant here has no place for it.
[[nodiscard]] Result<Instant> parse_rfc3339(std::string_view text);

// How the UTC offset of a written instant is spelled.
enum class UtcSuffix {
    Z, // "2026-03-01T00:00:00Z": the stored records.
    PlusZero, // "2026-03-01T00:00:00+00:00": the forms shown to the pages.
};

// Writes "YYYY-MM-DDThh:mm:ss", a fraction only when the instant has one, with 3, 6 or 9 digits (the
// fewest that hold it exactly: 0.5 s is ".500", 1 µs ".000001"), and the suffix.
std::string format_rfc3339(Instant instant, UtcSuffix suffix);
inline std::string format_rfc3339_z(Instant instant)
{
    return format_rfc3339(instant, UtcSuffix::Z);
}
inline std::string format_rfc3339_offset(Instant instant)
{
    return format_rfc3339(instant, UtcSuffix::PlusZero);
}

} // namespace app
