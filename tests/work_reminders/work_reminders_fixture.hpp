#pragma once

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "domain/settings.hpp"
#include "sql/database.hpp"
#include "support/instants.hpp"
#include "support/temp_dir.hpp"
#include "work_reminders/evaluation.hpp"
#include "work_reminders/work_reminders.hpp"

namespace app::work_reminders::testing {

using app::testing::at;

// Monday 2 March 2026 in Shanghai (UTC+8), a plain working day: work 09:00–12:00 and 13:30–18:00.
inline Instant local(const std::string& hms, const std::string& date = "2026-03-02")
{
    return at(date + "T" + hms + "+08:00");
}

// A real database in a fresh folder, opened the way start-up opens it.
class WorkRemindersFixture : public ::testing::Test {
protected:
    void SetUp() override { open(); }

    void open(Instant now = local("08:00:00"))
    {
        reminders.reset();
        auto opened = open_work_reminders(path(), now);
        ASSERT_TRUE(opened) << opened.error();
        reminders = std::move(*opened);
    }

    std::string path() const { return dir.file("work-reminders.sqlite3"); }

    // A second connection, as another program damaging the file would use.
    void execute(const char* sql)
    {
        auto connection = sql::Connection::open(path(), sql::Connection::Mode::ReadWrite);
        ASSERT_TRUE(connection) << connection.error();
        auto done = connection->execute_batch(sql);
        ASSERT_TRUE(done) << done.error();
    }

    std::optional<std::string> query_text(const char* sql)
    {
        auto statement = reminders->state().lock().value()->connection.prepare(sql);
        EXPECT_TRUE(statement);
        if (!statement)
            return std::nullopt;
        auto row = statement->step();
        if (!row || !*row)
            return std::nullopt;
        return statement->column_text(0);
    }

    // The schedule of `date` under the default settings with the given lunch break.
    static std::optional<WorkDayContext> day(
        LocalDate date = { 2026, 3, 2 }, const char* break_start = "12:00", const char* break_end = "13:30")
    {
        domain::Settings settings = domain::default_settings();
        settings.break_start = break_start;
        settings.break_end = break_end;
        auto schedule = domain::work_day_for_date(settings, date);
        EXPECT_TRUE(schedule) << schedule.error();
        if (!schedule)
            return std::nullopt;
        return work_day_context_of(*schedule);
    }

    // One evaluation after setting the previous one to `previous`.
    std::optional<WorkReminderEvent> tick_after(Instant previous, Instant now,
        const std::optional<WorkDayContext>& context = day(), ReminderWindow window = ReminderWindow::MayShow)
    {
        reset_work_reminder_clock(*reminders, previous);
        return tick(now, context, window);
    }

    std::optional<WorkReminderEvent> tick(Instant now, const std::optional<WorkDayContext>& context = day(),
        ReminderWindow window = ReminderWindow::MayShow)
    {
        auto produced = tick_work_reminders(*reminders, context, now, window);
        EXPECT_TRUE(produced) << produced.error();
        return produced ? *produced : std::nullopt;
    }

    app::testing::TempDir dir;
    std::unique_ptr<WorkReminders> reminders;
};

} // namespace app::work_reminders::testing
