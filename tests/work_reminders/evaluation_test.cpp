/*
 * Checks when tick_work_reminders yields a lunch or off reminder for the fixture's working day. A
 * tick looks at the span from the stored clock to now, which must be at most 8 seconds long, and
 * yields a reminder due inside it only when the window may show a card, the kind is switched on
 * and its id has not been shown. The tests also cover days without work or context, saved
 * switches, shown records across a reopen, clock resets and saves, and failing reads.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "work_reminders/work_reminder_records_json.hpp"
#include "work_reminders_fixture.hpp"

namespace app::work_reminders::testing {
namespace {

using WorkReminderEvaluation = WorkRemindersFixture;

// Reduces a reminder to its id so cases compare as optional strings; no reminder gives nullopt.
std::optional<std::string> id_of(const std::optional<WorkReminderEvent>& event)
{
    return event ? std::optional<std::string>(event->id) : std::nullopt;
}

TEST_F(WorkReminderEvaluation, LunchComesWithItsScheduledTimeInTheWindowAfterBreakStart)
{
    // 12:00 local lies in (11:59:58, 12:00:01]; occurredAt is that due time, 04:00Z in UTC, not
    // the tick's time.
    auto event = tick_after(local("11:59:58"), local("12:00:01"));
    ASSERT_TRUE(event);
    EXPECT_EQ(write_work_reminder_event_json(*event),
        R"({"id":"work:2026-03-02:lunch","occurredAt":"2026-03-02T04:00:00Z","kind":"lunch","title":"午休时间到啦",)"
        R"("message":"先放下手里的事，好好吃饭、歇一会儿。休息也是今天的一部分。"})");

    auto off = tick_after(local("17:59:59"), local("18:00:00"));
    ASSERT_TRUE(off);
    EXPECT_EQ(write_work_reminder_event_json(*off),
        R"({"id":"work:2026-03-02:off","occurredAt":"2026-03-02T10:00:00Z","kind":"off",)"
        R"("title":"今天辛苦啦，可以下班了","message":"今天的工作时间结束了，把接下来的时间留给自己吧。"})");
}

TEST_F(WorkReminderEvaluation, WindowIsHalfOpenAndAtMostEightSecondsLong)
{
    // Each case sets the stored clock to previous and then ticks at now.
    struct Case {
        const char* name;
        Instant previous;
        Instant now;
        ReminderWindow window;
        std::optional<std::string> expected;
    };
    const std::string lunch = "work:2026-03-02:lunch";
    const auto show = ReminderWindow::MayShow;
    // The window is (previous, now]: a due time equal to now counts, one equal to previous does
    // not. The gap may be exactly 8 s, but 8 s plus 1 ns or 11 s gives nothing, as does a now
    // earlier than previous.
    const Case cases[] = {
        { "due exactly now", local("11:59:57"), local("12:00:00"), show, lunch },
        { "gap of exactly 8 s", local("11:59:55"), local("12:00:03"), show, lunch },
        { "previous evaluation at the due time", local("12:00:00"), local("12:00:03"), show, std::nullopt },
        { "gap of 11 s", local("11:59:50"), local("12:00:01"), show, std::nullopt },
        { "gap of 8 s and 1 ns", local("11:59:55"), local("12:00:03").plus_nanos(1), show, std::nullopt },
        { "window may not show a card", local("11:59:58"), local("12:00:01"), ReminderWindow::MayNotShow,
            std::nullopt },
        { "clock went back", local("12:00:05"), local("12:00:01"), show, std::nullopt },
        { "not due yet", local("11:59:50"), local("11:59:58"), show, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(id_of(tick_after(c.previous, c.now, day(), c.window)), c.expected);
    }
}

TEST_F(WorkReminderEvaluation, MissedWindowIsNeverMadeUpLater)
{
    struct Case {
        const char* name;
        Instant previous;
        Instant now;
        ReminderWindow window;
    };
    const Case cases[] = {
        { "gap too long", local("11:59:50"), local("12:00:01"), ReminderWindow::MayShow },
        { "window busy", local("11:59:58"), local("12:00:01"), ReminderWindow::MayNotShow },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tick at 12:00:01 moves the stored clock there, so 12:00 never falls in a later
        // window: 12:00:03 covers (12:00:01, 12:00:03], and 13:00 is far more than 8 s past its
        // previous tick.
        EXPECT_EQ(tick_after(c.previous, c.now, day(), c.window), std::nullopt);
        for (const char* later : { "12:00:03", "12:00:06", "13:00:00" })
            EXPECT_EQ(tick(local(later)), std::nullopt) << later;
    }
}

TEST_F(WorkReminderEvaluation, DaysWithoutWorkOrWithoutContextGiveNothing)
{
    // No context at all gives no reminder.
    EXPECT_EQ(tick_after(local("11:59:58"), local("12:00:01"), std::nullopt), std::nullopt);
    // Saturday 7 March 2026 is a rest day under the default weekdays.
    auto saturday = day(LocalDate { 2026, 3, 7 });
    ASSERT_TRUE(saturday);
    EXPECT_FALSE(saturday->schedule.has_work_time());
    EXPECT_EQ(tick_after(local("11:59:58", "2026-03-07"), local("12:00:01", "2026-03-07"), saturday), std::nullopt);
    EXPECT_EQ(tick_after(local("17:59:58", "2026-03-07"), local("18:00:01", "2026-03-07"), saturday), std::nullopt);
}

TEST_F(WorkReminderEvaluation, DayWithoutLunchBreakStillEndsWithTheOffReminder)
{
    // With the break starting and ending at 12:00 there is no lunch break, so 12:00 yields nothing
    // while 18:00 still gives the off reminder.
    auto no_break = day(LocalDate { 2026, 3, 2 }, "12:00", "12:00");
    EXPECT_EQ(tick_after(local("11:59:58"), local("12:00:01"), no_break), std::nullopt);
    EXPECT_EQ(id_of(tick_after(local("17:59:58"), local("18:00:01"), no_break)), "work:2026-03-02:off");
}

TEST_F(WorkReminderEvaluation, SwitchedOffKindIsSkippedAndTheOtherStillComes)
{
    // Switches are ordered { lunch, off }; the save at 09:00 also moves the clock, which
    // tick_after resets anyway.
    ASSERT_TRUE(write_work_reminder_settings(*reminders, { false, true }, local("09:00:00")));
    EXPECT_EQ(tick_after(local("11:59:58"), local("12:00:01")), std::nullopt);
    EXPECT_EQ(id_of(tick_after(local("17:59:58"), local("18:00:01"))), "work:2026-03-02:off");

    ASSERT_TRUE(write_work_reminder_settings(*reminders, { true, false }, local("09:00:00")));
    EXPECT_EQ(id_of(tick_after(local("11:59:58"), local("12:00:01"))), "work:2026-03-02:lunch");
    EXPECT_EQ(tick_after(local("17:59:58"), local("18:00:01")), std::nullopt);
}

TEST_F(WorkReminderEvaluation, ShownReminderIsNotProducedAgainAfterARestart)
{
    auto event = tick_after(local("11:59:58"), local("12:00:01"));
    ASSERT_TRUE(event);
    // The first mark of an id returns true, a new shown record.
    ASSERT_EQ(mark_work_reminder_presented(*reminders, event->id, local("12:00:01")), true);

    // Reopening starts the clock at 11:59:58, so 12:00 falls in the next window and only the
    // stored shown record keeps lunch from coming again.
    open(local("11:59:58"));
    EXPECT_EQ(tick(local("12:00:01")), std::nullopt);
    // The next day's lunch has an id of its own.
    EXPECT_EQ(id_of(tick_after(
                  local("11:59:58", "2026-03-03"), local("12:00:01", "2026-03-03"), day(LocalDate { 2026, 3, 3 }))),
        "work:2026-03-03:lunch");
}

TEST_F(WorkReminderEvaluation, SavingSwitchesAndResettingTheClockCloseTheWindowUpToTheirTime)
{
    // Reset to 17:59:57, then the save at 17:59:59 moves the clock, so the tick at 18:00:01 covers
    // (17:59:59, 18:00:01] and 18:00 is inside.
    reset_work_reminder_clock(*reminders, local("17:59:57"));
    ASSERT_TRUE(write_work_reminder_settings(*reminders, { true, true }, local("17:59:59")));
    EXPECT_EQ(id_of(tick(local("18:00:01"))), "work:2026-03-02:off");

    // Resuming from sleep: the reset after the wake-up lies past the end of work.
    reset_work_reminder_clock(*reminders, local("17:59:57"));
    reset_work_reminder_clock(*reminders, local("18:00:05"));
    // The window (18:00:05, 18:00:07] no longer holds 18:00.
    EXPECT_EQ(tick(local("18:00:07")), std::nullopt);

    // A save after the due time also keeps the passed reminder from coming.
    reset_work_reminder_clock(*reminders, local("17:59:57"));
    ASSERT_TRUE(write_work_reminder_settings(*reminders, { true, true }, local("18:00:00")));
    // The save leaves (18:00:00, 18:00:02], and the half-open window excludes its start, 18:00
    // itself.
    EXPECT_EQ(tick(local("18:00:02")), std::nullopt);
}

TEST_F(WorkReminderEvaluation, UnreadableSwitchesLeaveTheClockWhereItWas)
{
    reset_work_reminder_clock(*reminders, local("11:59:58"));
    // A text switch makes the settings unreadable, so the tick fails with the invalid-settings
    // text.
    execute("UPDATE preferences SET lunch='x'");
    auto failed = tick_work_reminders(*reminders, day(), local("11:59:59"), ReminderWindow::MayShow);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "作息提醒设置无效。");

    execute("UPDATE preferences SET lunch=1");
    // With the switch readable again, the 3 s window from 11:59:58 to 12:00:01 holds 12:00 and
    // lunch comes.
    EXPECT_EQ(id_of(tick(local("12:00:01"))), "work:2026-03-02:lunch");
}

TEST_F(WorkReminderEvaluation, UnreadableShownListFailsAndStillMovesTheClock)
{
    // Dropping the shown table through a second connection makes the shown-record check fail at
    // the due time.
    execute("DROP TABLE presented");
    reset_work_reminder_clock(*reminders, local("11:59:58"));
    auto failed = tick_work_reminders(*reminders, day(), local("12:00:01"), ReminderWindow::MayShow);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "作息提醒记录不可用。");

    execute("CREATE TABLE presented(id TEXT PRIMARY KEY,at TEXT NOT NULL)");
    // The failed tick still moved the clock to 12:00:01, so (12:00:01, 12:00:03] misses 12:00;
    // from 11:59:58 the 5 s window would have held lunch.
    EXPECT_EQ(tick(local("12:00:03")), std::nullopt);
}

} // namespace
} // namespace app::work_reminders::testing
