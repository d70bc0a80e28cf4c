#include "manual_reminders/manual_input.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/time/time_zone.hpp"
#include "base/unicode.hpp"
#include "manual_reminders/manual_time.hpp"

namespace app::manual_reminders {

namespace {

// 9999-12-31T23:59:59Z as Unix seconds: the last second that time text can hold.
constexpr std::int64_t kLastWritableSecond = 253402300799;

// The character that ends just before `end`, for trimming from the back without decoding the rest.
std::optional<Utf8Char> decode_utf8_char_before(std::string_view text, std::size_t end)
{
    std::size_t begin = end - 1;
    while (begin > 0 && end - begin < 4 && (static_cast<unsigned char>(text[begin]) & 0xC0U) == 0x80U)
        --begin;
    std::optional<Utf8Char> c = decode_utf8_char(text.substr(begin, end - begin));
    if (!c || c->length != end - begin)
        return std::nullopt;
    c->offset = begin;
    return c;
}

// Trims from both ends one character at a time and decodes only what lies between, and only when
// it can be short enough: a title of 60 characters has at most 240 bytes, so a huge text is refused
// without being decoded (decoding it whole once took gigabytes).
Result<std::string> normalize_title(std::string_view title)
{
    std::size_t first = 0;
    while (first < title.size()) {
        std::optional<Utf8Char> c = decode_utf8_char(title.substr(first));
        if (!c)
            return fail(kInvalidTitle);
        if (!is_unicode_white_space(c->value))
            break;
        first += c->length;
    }
    std::size_t last = title.size();
    while (last > first) {
        std::optional<Utf8Char> c = decode_utf8_char_before(title, last);
        if (!c)
            return fail(kInvalidTitle);
        if (!is_unicode_white_space(c->value))
            break;
        last = c->offset;
    }
    if (last == first || last - first > kMaxTitleChars * kMaxUtf8CharBytes)
        return fail(kInvalidTitle);
    const std::string_view trimmed = title.substr(first, last - first);
    const auto chars = decode_utf8(trimmed);
    if (!chars || chars->size() > kMaxTitleChars)
        return fail(kInvalidTitle);
    for (const Utf8Char& c : *chars) {
        if (is_control_character(c.value))
            return fail(kInvalidTitle);
    }
    return std::string(trimmed);
}

} // namespace

bool is_writable_instant(Instant instant)
{
    return instant.unix_seconds() <= kLastWritableSecond;
}

Result<ManualReminderInput> normalize_manual_input(const ManualReminderInput& input)
{
    // The title is checked before anything is copied, so a huge one is refused without a copy.
    APP_ASSIGN_OR_RETURN(std::string title, normalize_title(input.title));
    ManualReminderInput out { std::move(title), input.mode, input.minutes, input.due_at, input.time_zone };
    if (!find_time_zone(input.time_zone))
        return fail(kInvalidTimeZone);
    if (input.mode == kModeRelative) {
        if (input.due_at || !input.minutes || *input.minutes < 1 || *input.minutes > kMaxRelativeMinutes)
            return fail(kInvalidSchedule);
        return out;
    }
    if (input.mode == kModeAbsolute) {
        if (input.minutes || !input.due_at)
            return fail(kInvalidSchedule);
        APP_ASSIGN_OR_RETURN(Instant due, parse_manual_time(*input.due_at));
        out.due_at = manual_time_text(due);
        return out;
    }
    return fail(kInvalidSchedule);
}

Result<Instant> manual_due_time(const ManualReminderInput& input, Instant now)
{
    Instant due;
    if (input.mode == kModeRelative && input.minutes) {
        due = now.plus_seconds(static_cast<std::int64_t>(*input.minutes) * 60);
        if (!is_writable_instant(due))
            return fail(kDueOutOfRange);
    } else if (input.mode == kModeAbsolute && input.due_at) {
        APP_ASSIGN_OR_RETURN(due, parse_manual_time(*input.due_at));
    } else {
        // Only an input that skipped normalisation gets here.
        return fail(kInvalidSchedule);
    }
    if (due <= now)
        return fail(kDueNotInFuture);
    return due;
}

} // namespace app::manual_reminders
