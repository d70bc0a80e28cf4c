/*
 * Checks the work reminders database as open_work_reminders creates and reopens it: owner-only
 * file rights, WAL journal, the exact preferences and presented tables, and both switches on by
 * default. Further tests show switches and shown records surviving a reopen, a first mark winning
 * over a repeat, refused writes and damaged files or rows each giving a fixed error text, and a
 * poisoned state lock failing every call but the clock reset.
 */
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "work_reminders/work_reminder_records_json.hpp"
#include "work_reminders_fixture.hpp"

namespace app::work_reminders::testing {
namespace {

using WorkReminderStore = WorkRemindersFixture;

TEST_F(WorkReminderStore, NewDatabaseIsPrivateInWalModeWithBothSwitchesOn)
{
    // Masked to permission bits, the file must be 0600: read and write for the owner only.
    auto permissions = std::filesystem::status(path()).permissions() & std::filesystem::perms::all;
    EXPECT_EQ(permissions, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(query_text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(query_text("SELECT sql FROM sqlite_master WHERE name='preferences'"),
        "CREATE TABLE preferences(id INTEGER PRIMARY KEY CHECK(id=1),lunch INTEGER NOT NULL,off INTEGER NOT NULL)");
    EXPECT_EQ(query_text("SELECT sql FROM sqlite_master WHERE name='presented'"),
        "CREATE TABLE presented(id TEXT PRIMARY KEY,at TEXT NOT NULL)");

    auto settings = load_work_reminder_settings(*reminders);
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ(write_work_reminder_settings_json(*settings), R"({"lunchEnabled":true,"offEnabled":true})");
}

TEST_F(WorkReminderStore, SwitchesAndShownRemindersSurviveAReopen)
{
    auto saved = write_work_reminder_settings(*reminders, { false, true }, local("09:00:00"));
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, (WorkReminderSettings { false, true }));
    // Marking returns true when it stores a new record.
    ASSERT_EQ(mark_work_reminder_presented(*reminders, "work:2026-03-02:off", local("18:00:01")), true);

    open(local("19:00:00"));
    EXPECT_EQ(load_work_reminder_settings(*reminders), (WorkReminderSettings { false, true }));
    // 18:00:01 at +08:00 is kept as 10:00:01 in UTC with a +00:00 offset.
    EXPECT_EQ(query_text("SELECT at FROM presented WHERE id='work:2026-03-02:off'"), "2026-03-02T10:00:01+00:00");
    // A second mark of the same id returns false and keeps the first time.
    EXPECT_EQ(mark_work_reminder_presented(*reminders, "work:2026-03-02:off", local("18:00:02")), false);
    EXPECT_EQ(query_text("SELECT at FROM presented WHERE id='work:2026-03-02:off'"), "2026-03-02T10:00:01+00:00");
}

TEST_F(WorkReminderStore, ShownTimeKeepsItsFractionInTheOffsetForm)
{
    ASSERT_EQ(
        mark_work_reminder_presented(*reminders, "work:2026-03-02:lunch", local("12:00:00").plus_nanos(1'000)), true);
    // 1000 ns past 12:00 local keeps six fraction digits: .000001.
    EXPECT_EQ(query_text("SELECT at FROM presented"), "2026-03-02T04:00:00.000001+00:00");
}

TEST_F(WorkReminderStore, UnopenableOrForeignFilesFailTheOpen)
{
    std::filesystem::create_directory(dir.file("folder"));
    // A folder at the path cannot be opened, while a file of 4096 'g' bytes fails later, at
    // initialisation, with a different text.
    auto folder = open_work_reminders(dir.file("folder"), local("08:00:00"));
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "无法打开作息提醒设置。");

    std::ofstream(dir.file("garbage.sqlite3")) << std::string(4096, 'g');
    auto garbage = open_work_reminders(dir.file("garbage.sqlite3"), local("08:00:00"));
    ASSERT_FALSE(garbage);
    EXPECT_EQ(garbage.error(), "无法初始化作息提醒。");
}

TEST_F(WorkReminderStore, DamagedSwitchesAreReportedNotGuessed)
{
    struct Case {
        const char* name;
        const char* change;
    };
    const Case cases[] = {
        { "text switch", "UPDATE preferences SET lunch='on'" },
        { "real switch", "UPDATE preferences SET off=0.5" },
        { "null switch",
            "DROP TABLE preferences; CREATE TABLE preferences(id INTEGER PRIMARY KEY,lunch,off); "
            "INSERT INTO preferences VALUES(1,NULL,1);" },
        { "row missing", "DELETE FROM preferences" },
        { "table missing", "DROP TABLE preferences" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a good row with both switches on, so one case's damage does not
        // carry into the next.
        execute("DROP TABLE IF EXISTS preferences; CREATE TABLE preferences(id INTEGER PRIMARY KEY CHECK(id=1),"
                "lunch INTEGER NOT NULL,off INTEGER NOT NULL); INSERT INTO preferences VALUES(1,1,1);");
        execute(c.change);
        auto settings = load_work_reminder_settings(*reminders);
        ASSERT_FALSE(settings);
        EXPECT_EQ(settings.error(), "作息提醒设置无效。");
    }
}

TEST_F(WorkReminderStore, NonZeroIntegersReadAsOn)
{
    execute("UPDATE preferences SET lunch=7,off=0");
    // 7 reads as on and 0 as off.
    EXPECT_EQ(load_work_reminder_settings(*reminders), (WorkReminderSettings { true, false }));
}

TEST_F(WorkReminderStore, SaveThatStoresNothingIsAFailure)
{
    execute("DELETE FROM preferences");
    // With the row gone the save changes nothing, and that counts as a failed save.
    auto saved = write_work_reminder_settings(*reminders, { false, false }, local("09:00:00"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "无法保存作息提醒。");

    // The next opening puts the row back with both switches on.
    open();
    EXPECT_EQ(load_work_reminder_settings(*reminders), (WorkReminderSettings { true, true }));
}

TEST_F(WorkReminderStore, RefusedWritesReportTheirOwnTexts)
{
    // Triggers abort every update of preferences and every insert into presented, so both writes
    // fail inside the database.
    execute("CREATE TRIGGER no_save BEFORE UPDATE ON preferences BEGIN SELECT RAISE(ABORT,'read only'); END;"
            "CREATE TRIGGER no_mark BEFORE INSERT ON presented BEGIN SELECT RAISE(ABORT,'read only'); END;");
    auto saved = write_work_reminder_settings(*reminders, { false, false }, local("09:00:00"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "无法保存作息提醒。");
    auto marked = mark_work_reminder_presented(*reminders, "work:2026-03-02:lunch", local("12:00:00"));
    ASSERT_FALSE(marked);
    EXPECT_EQ(marked.error(), "作息提醒记录未保存。");
}

TEST_F(WorkReminderStore, PoisonedLockFailsEverythingButTheReset)
{
    try {
        auto guard = reminders->state().lock();
        ASSERT_TRUE(guard);
        // Throwing while the guard is held poisons the state lock.
        throw std::runtime_error("holder failed half-way");
    } catch (const std::runtime_error&) {
    }
    const std::string poisoned = "作息提醒暂不可用。";
    EXPECT_EQ(load_work_reminder_settings(*reminders).error(), poisoned);
    EXPECT_EQ(write_work_reminder_settings(*reminders, {}, local("09:00:00")).error(), poisoned);
    EXPECT_EQ(mark_work_reminder_presented(*reminders, "work:2026-03-02:off", local("18:00:00")).error(), poisoned);
    EXPECT_EQ(tick_work_reminders(*reminders, day(), local("12:00:01"), ReminderWindow::MayShow).error(), poisoned);
    // The reset returns nothing and must still run on a poisoned lock without throwing.
    reset_work_reminder_clock(*reminders, local("12:00:00"));
}

} // namespace
} // namespace app::work_reminders::testing
