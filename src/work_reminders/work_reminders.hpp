#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/poison_mutex.hpp"
#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "sql/database.hpp"
#include "work_reminders/work_reminder_records.hpp"

namespace app::work_reminders {

inline constexpr std::string_view kDatabaseFile = "work-reminders.sqlite3";

// What the service's one lock guards: the connection and the evaluated-until instant together, since
// an evaluation reads the instant, moves it and looks up shown reminders as one step.
struct WorkReminderState {
    sql::Connection connection;
    // The end of the last window evaluated. Reminders scheduled at or before it are never produced, so
    // a reminder cannot come twice from overlapping windows, nor come late after a pause.
    Instant evaluated_until;
};

// The lunch and end-of-work reminders' database and clock, shared by the ticker thread, the main
// thread and the session watcher. Once a holder of the lock fails half-way, every operation answers
// "作息提醒暂不可用。" for the rest of the run, except the clock reset, which then does nothing.
class WorkReminders {
public:
    explicit WorkReminders(WorkReminderState state)
        : m_state(poison_text::kWorkReminders, std::move(state))
    {
    }
    WorkReminders(const WorkReminders&) = delete;
    WorkReminders& operator=(const WorkReminders&) = delete;

    PoisonMutex<WorkReminderState>& state() { return m_state; }

private:
    PoisonMutex<WorkReminderState> m_state;
};

// Opens (creating when missing, private to the user) the database at `path` and brings its two tables
// up to date; an existing database keeps its switches and its shown reminders. The evaluated-until
// instant starts at `now`, so nothing scheduled before the program started is produced. Fails with
// "无法打开作息提醒设置。" or "无法初始化作息提醒。"; start-up stops on either.
[[nodiscard]] Result<std::unique_ptr<WorkReminders>> open_work_reminders(const std::string& path, Instant now);

// The stored switches. Fails with the poisoned text, or with "作息提醒设置无效。" when the row cannot be
// read, is missing or holds something other than integers.
[[nodiscard]] Result<WorkReminderSettings> load_work_reminder_settings(WorkReminders& reminders);

// Stores the switches and moves the evaluated-until instant to `now`, so switching a reminder on never
// produces one whose time already passed. Answers the settings as stored. Fails with the poisoned text,
// or with "无法保存作息提醒。", leaving the clock where it was.
[[nodiscard]] Result<WorkReminderSettings> write_work_reminder_settings(
    WorkReminders& reminders, const WorkReminderSettings& settings, Instant now);

// Moves the evaluated-until instant to `at`, after which reminders scheduled at or before `at` are not
// produced (after a sleep, a lock of the session or a backup import). Does nothing on a poisoned lock:
// the callers are event handlers that have nobody to report to.
void reset_work_reminder_clock(WorkReminders& reminders, Instant at);

// Records the reminder `id` as shown at `shown_at`. Answers true when this call recorded it and false
// when it was recorded before, in which case the caller must not show it: a reminder is shown at most
// once, across restarts too. Fails with the poisoned text or "作息提醒记录未保存。".
[[nodiscard]] Result<bool> mark_work_reminder_presented(
    WorkReminders& reminders, std::string_view id, Instant shown_at);

} // namespace app::work_reminders
