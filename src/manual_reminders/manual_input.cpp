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

Result<std::string> normalize_title(std::string_view title)
{
    const auto chars = decode_utf8(title);
    if (!chars)
        return fail(kInvalidTitle);
    std::size_t first = 0;
    std::size_t last = chars->size();
    while (first < last && is_unicode_white_space((*chars)[first].value))
        ++first;
    while (last > first && is_unicode_white_space((*chars)[last - 1].value))
        --last;
    if (last - first < 1 || last - first > kMaxTitleChars)
        return fail(kInvalidTitle);
    for (std::size_t i = first; i < last; ++i) {
        if (is_control_character((*chars)[i].value))
            return fail(kInvalidTitle);
    }
    const std::size_t begin = (*chars)[first].offset;
    const std::size_t end = (*chars)[last - 1].offset + (*chars)[last - 1].length;
    return std::string(title.substr(begin, end - begin));
}

} // namespace

bool is_writable_instant(Instant instant)
{
    return instant.unix_seconds() <= kLastWritableSecond;
}

Result<ManualReminderInput> normalize_manual_input(const ManualReminderInput& input)
{
    ManualReminderInput out = input;
    APP_ASSIGN_OR_RETURN(out.title, normalize_title(input.title));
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
