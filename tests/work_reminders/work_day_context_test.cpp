/*
 * Checks load_work_day_context against a real composed main store: before adoption, after it, and
 * at a time earlier than the adoption. The fixture adopts with default settings, loads the context
 * for an instant, and reads the stored app state so a test can see that loading wrote nothing.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "store/adoption.hpp"
#include "store/open_store.hpp"
#include "support/composed_store.hpp"
#include "work_reminders/work_day_context.hpp"
#include "work_reminders_fixture.hpp"

namespace app::work_reminders::testing {
namespace {

// The main store in a fresh folder, read the way the ticker reads it.
class WorkDayContextLoad : public ::testing::Test {
protected:
    // Each test gets a new store file in its own temporary folder.
    void SetUp() override
    {
        auto opened = app::testing::open_composed_store(dir.file("store.sqlite3"));
        ASSERT_TRUE(opened) << opened.error();
        store.emplace(std::move(*opened));
    }

    void adopt(Instant now)
    {
        auto adopted = store::adopt_pet(*store, domain::default_settings(), "adopt-1", now);
        ASSERT_TRUE(adopted) << adopted.error();
    }

    std::optional<WorkDayContext> context_at(Instant now)
    {
        auto loaded = load_work_day_context(*store, now);
        EXPECT_TRUE(loaded) << loaded.error();
        // A load error fails the test and is then treated as no context.
        return loaded ? *loaded : std::nullopt;
    }

    std::string stored_state()
    {
        auto statement = store->prepare("SELECT json FROM app_state WHERE id=1");
        EXPECT_TRUE(statement);
        auto row = statement->step();
        // The whole app state JSON as stored, or an empty string when row 1 is absent.
        return row && *row ? statement->column_text(0) : std::string();
    }

    app::testing::TempDir dir;
    std::optional<sql::Connection> store;
};

TEST_F(WorkDayContextLoad, GivesTodaysLocalDateAndScheduleWithoutWritingAnything)
{
    adopt(local("08:00:00"));
    const std::string before = stored_state();

    auto noon = context_at(local("12:00:00"));
    ASSERT_TRUE(noon);
    EXPECT_EQ(noon->date, "2026-03-02");
    EXPECT_EQ(noon->schedule.break_start, local("12:00:00"));
    EXPECT_EQ(noon->schedule.work_end, local("18:00:00"));

    // Half past midnight in Shanghai is still the previous day in UTC: the date is the local one.
    auto after_midnight = context_at(local("00:30:00", "2026-03-03"));
    ASSERT_TRUE(after_midnight);
    EXPECT_EQ(after_midnight->date, "2026-03-03");
    EXPECT_TRUE(after_midnight->schedule.has_work_time());

    // Both loads left the stored state exactly as adoption wrote it.
    EXPECT_EQ(stored_state(), before);
}

TEST_F(WorkDayContextLoad, NoPetOrAClockBehindTheStoreGivesNoContext)
{
    // Without an adopted pet there is no context; 12:00:01, four seconds before the adoption at
    // 12:00:05, gives none either, while the adoption's own instant does.
    EXPECT_EQ(context_at(local("12:00:00")), std::nullopt);
    adopt(local("12:00:05"));
    EXPECT_EQ(context_at(local("12:00:01")), std::nullopt);
    EXPECT_TRUE(context_at(local("12:00:05")));
}

} // namespace
} // namespace app::work_reminders::testing
