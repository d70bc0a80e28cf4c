/*
 * Reads and writes RFC 3339 instants. A Scanner walks the text once, and each step either consumes
 * the expected digits or character or returns one of the four failure texts, so the first fault
 * met decides the message. parse_rfc3339 collects the fields, fraction and offset this way. It
 * then checks the day against its month, turns the local fields into UTC seconds and rejects
 * results outside the writable span. format_rfc3339 goes the other way through the date library's
 * calendar split and the padded digit writers.
 */
#include "base/time/rfc3339.hpp"

#include <cstdint>

#include "base/time/digits.hpp"
#include "base/time/local_date_time.hpp"

namespace app {

namespace {

using time_detail::digit_value;
using time_detail::is_digit;

// A cursor over the text that reports the first fault with the reader's texts.
class Scanner {
public:
    explicit Scanner(std::string_view text)
        : m_text(text)
    {
    }

    bool at_end() const { return m_pos >= m_text.size(); }
    // There is no bounds check here; every caller tests at_end first.
    char peek() const { return m_text[m_pos]; }
    void advance() { ++m_pos; }

    // Exactly `digits` decimal digits, whose value must lie in [min, max].
    Result<unsigned> number(int digits, unsigned min, unsigned max)
    {
        unsigned value = 0;
        for (int i = 0; i < digits; ++i) {
            // Running out of text wins over a bad byte: "202" for the year is too short. In
            // "2026-1-05" the month read meets "-" as its second digit and reports invalid
            // characters.
            if (at_end())
                return fail(std::string(kInstantTooShort));
            if (!is_digit(peek()))
                return fail(std::string(kInstantInvalid));
            value = value * 10 + digit_value(peek());
            advance();
        }
        // The range is checked only after all digits are read, so month "13" is out of range, not
        // invalid.
        if (value < min || value > max)
            return fail(std::string(kInstantOutOfRange));
        return value;
    }

    Result<void> expect(char c)
    {
        if (at_end())
            return fail(std::string(kInstantTooShort));
        if (peek() != c)
            return fail(std::string(kInstantInvalid));
        advance();
        return {};
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z in seconds since 1970: the span that can be written.
constexpr std::int64_t kFirstWritableSecond = -62167219200;
constexpr std::int64_t kLastWritableSecond = 253402300799;

} // namespace

Result<Instant> parse_rfc3339(std::string_view text)
{
    Scanner in(text);
    APP_ASSIGN_OR_RETURN(unsigned year, in.number(4, 0, 9999));
    APP_TRY(in.expect('-'));
    APP_ASSIGN_OR_RETURN(unsigned month, in.number(2, 1, 12));
    APP_TRY(in.expect('-'));
    APP_ASSIGN_OR_RETURN(unsigned day, in.number(2, 1, 31));

    if (in.at_end())
        return fail(std::string(kInstantTooShort));
    // The separator is checked by hand because three different bytes are accepted.
    if (in.peek() != 'T' && in.peek() != 't' && in.peek() != ' ')
        return fail(std::string(kInstantInvalid));
    in.advance();

    APP_ASSIGN_OR_RETURN(unsigned hour, in.number(2, 0, 23));
    APP_TRY(in.expect(':'));
    APP_ASSIGN_OR_RETURN(unsigned minute, in.number(2, 0, 59));
    APP_TRY(in.expect(':'));
    APP_ASSIGN_OR_RETURN(unsigned second, in.number(2, 0, 59));

    std::int64_t nanos = 0;
    if (!in.at_end() && in.peek() == '.') {
        in.advance();
        if (in.at_end())
            return fail(std::string(kInstantTooShort));
        if (!is_digit(in.peek()))
            return fail(std::string(kInstantInvalid));
        // Any number of digits is taken; those past the ninth are below a nanosecond and dropped.
        int digits = 0;
        while (!in.at_end() && is_digit(in.peek())) {
            // Digits past the ninth are consumed but ignored, so ".1234567899" gives 123456789 ns.
            if (digits < 9) {
                nanos = nanos * 10 + digit_value(in.peek());
                ++digits;
            }
            in.advance();
        }
        // A short fraction is scaled up to nanoseconds: ".5" leaves nanos 5 after one digit, and
        // eight multiplications give 500000000.
        for (; digits < 9; ++digits)
            nanos *= 10;
    }

    // A zone is required; text that ends after the seconds or the fraction is too short.
    if (in.at_end())
        return fail(std::string(kInstantTooShort));
    std::int64_t offset_seconds = 0;
    char sign = in.peek();
    if (sign == 'Z' || sign == 'z') {
        in.advance();
    } else if (sign == '+' || sign == '-') {
        in.advance();
        APP_ASSIGN_OR_RETURN(unsigned offset_hour, in.number(2, 0, 23));
        APP_TRY(in.expect(':'));
        APP_ASSIGN_OR_RETURN(unsigned offset_minute, in.number(2, 0, 59));
        // "+05:30" gives 19800 seconds; a "-" sign makes it -19800.
        offset_seconds = static_cast<std::int64_t>(offset_hour) * 3600 + static_cast<std::int64_t>(offset_minute) * 60;
        if (sign == '-')
            offset_seconds = -offset_seconds;
    } else {
        return fail(std::string(kInstantInvalid));
    }
    if (!in.at_end())
        return fail(std::string(kInstantTrailing));

    // The day-of-month check waits until the whole text has been scanned, so a byte fault later in
    // the text is reported first. A well-formed 2026-02-30 is out of range.
    LocalDate date { static_cast<int>(year), month, day };
    if (!is_valid_date(date))
        return fail(std::string(kInstantOutOfRange));
    // Local seconds since 1970 are the days from the epoch times 86400 plus the time of day; only
    // the offset remains to reach UTC.
    std::int64_t local_seconds
        = days_between(LocalDate { 1970, 1, 1 }, date) * 86400 + seconds_of_day(LocalTime { hour, minute, second });
    // The offset is subtracted: 10:00+02:00 becomes 08:00 UTC. 9999-12-31T23:00:00-02:00 lands
    // past kLastWritableSecond and is refused.
    std::int64_t utc_seconds = local_seconds - offset_seconds;
    if (utc_seconds < kFirstWritableSecond || utc_seconds > kLastWritableSecond)
        return fail(std::string(kInstantOutOfRange));
    return Instant::from_unix(utc_seconds, nanos);
}

std::string format_rfc3339(Instant instant, UtcSuffix suffix)
{
    // The UTC seconds are relabelled as local_seconds so from_local_seconds splits them into
    // calendar fields with no zone applied. The fraction is dropped here and written separately
    // below.
    auto date_time = from_local_seconds(date::local_seconds { instant.to_sys_seconds().time_since_epoch() });
    std::string out;
    // 35 bytes covers the common longest form: 19 for date and time, 10 for a nine-digit fraction
    // and 6 for "+00:00".
    out.reserve(35);
    time_detail::append_year(out, date_time.date.year);
    out.push_back('-');
    time_detail::append_padded(out, date_time.date.month, 2);
    out.push_back('-');
    time_detail::append_padded(out, date_time.date.day, 2);
    out.push_back('T');
    time_detail::append_padded(out, date_time.time.hour, 2);
    out.push_back(':');
    time_detail::append_padded(out, date_time.time.minute, 2);
    out.push_back(':');
    time_detail::append_padded(out, date_time.time.second, 2);

    auto nanos = static_cast<std::uint64_t>(instant.subsecond_nanos());
    if (nanos != 0) {
        out.push_back('.');
        // The fewest of 3, 6 or 9 digits is chosen. 1500000 ns divides by 1000 but not by 1000000,
        // so it is written with 6 digits as ".001500".
        if (nanos % 1'000'000 == 0)
            time_detail::append_padded(out, nanos / 1'000'000, 3);
        else if (nanos % 1'000 == 0)
            time_detail::append_padded(out, nanos / 1'000, 6);
        else
            time_detail::append_padded(out, nanos, 9);
    }
    out += suffix == UtcSuffix::Z ? "Z" : "+00:00";
    return out;
}

} // namespace app
