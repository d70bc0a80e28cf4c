#include "manual_reminders/manual_time.hpp"

#include "base/time/rfc3339.hpp"

namespace app::manual_reminders {

Result<Instant> parse_manual_time(std::string_view text)
{
    // The reader's own texts say which byte was wrong; the page only needs to know the input is unusable.
    auto instant = parse_rfc3339(text);
    if (!instant)
        return fail(kInvalidManualTime);
    return *instant;
}

std::string manual_time_text(Instant instant)
{
    return format_rfc3339_offset(instant);
}

} // namespace app::manual_reminders
