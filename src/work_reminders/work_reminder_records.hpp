#pragma once

#include <string>

#include "base/time/instant.hpp"

namespace app::work_reminders {

// The two switches as the pages see them. A new database has both on.
struct WorkReminderSettings {
    bool lunch_enabled = true;
    bool off_enabled = true;

    friend bool operator==(const WorkReminderSettings&, const WorkReminderSettings&) = default;
};

// One lunch or end-of-work reminder that has come due. `occurred_at` is the scheduled time of the
// reminder, not the time it was noticed, so the card shows when the break or the evening began.
struct WorkReminderEvent {
    std::string id; // "work:<YYYY-MM-DD>:<kind>", the key of the shown-reminder table
    Instant occurred_at;
    std::string kind; // "lunch" or "off"
    std::string title;
    std::string message;

    friend bool operator==(const WorkReminderEvent&, const WorkReminderEvent&) = default;
};

} // namespace app::work_reminders
