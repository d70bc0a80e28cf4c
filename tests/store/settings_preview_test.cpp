/*
 * Exercises preview_salary_change and preview_public_settings, which work out the snapshot a
 * change would produce without writing anything. The tests build state through adopt_pet and the
 * apply_* calls. They compare preview fields with the reply the real change later returns, and
 * compare the database file and its write-ahead log byte for byte across previews.
 * settings_change_preview_to_json_value is checked for its key names and for which object the
 * output begins with.
 */
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/writer.hpp"
#include "domain/settings.hpp"
#include "operation_frame_fixture.hpp"
#include "store/adoption.hpp"
#include "store/settings_change.hpp"
#include "store/settings_preview.hpp"
#include "store/state_store.hpp"
#include "store_test_steps.hpp"

namespace app::store {
namespace {

using testing::at;

// Builds a patch that changes only the work start, leaving the other public settings as they are.
domain::PublicSettingsPatch work_start_patch(const char* time)
{
    domain::PublicSettingsPatch patch;
    patch.work_start = time;
    return patch;
}

// The same raise as in the change tests: 1500000 on the net basis.
const domain::SalaryPatch kRaise { "1500000", "net" };

// A pet adopted on Monday 2 March 2026 at 09:00 in Shanghai (revision 1) with the default settings.
class SettingsPreview : public testing::StoreFixture {
protected:
    SettingsPreview()
        : StoreFixture(testing::open_test_store)
    {
    }

    // Adoption at 09:00 Shanghai leaves revision 1.
    void adopt()
    {
        auto adopted = adopt_pet(db(), domain::default_settings(), "adopt", at("2026-03-02T01:00:00Z"));
        ASSERT_TRUE(adopted) << adopted.error();
    }
    // Scheduled from 10 March, the raise waits for 16:00Z on 31 March and takes the revision to 2.
    void change_salary_next_month()
    {
        auto changed = apply_salary_change(db(), kRaise, "nextMonth", "r1", 1, at("2026-03-10T02:00:00Z"));
        ASSERT_TRUE(changed) << changed.error();
    }

    SettingsChangePreview ok(Result<SettingsChangePreview> preview)
    {
        EXPECT_TRUE(preview) << preview.error();
        return preview ? *preview : SettingsChangePreview {};
    }

    // The database's files byte for byte, the write-ahead log included.
    std::string files()
    {
        std::string bytes;
        // A missing file is written as "-" and each part ends with "|", so a file being created or
        // removed also changes the string.
        for (const char* suffix : { "", "-wal" }) {
            const std::string file = path() + suffix;
            bytes += std::filesystem::exists(file) ? testing::read_file(file) : std::string("-");
            bytes += '|';
        }
        return bytes;
    }
};

// With the state JSON set to "[]" reading fails, yet an empty patch and an invalid mode still get
// their own texts, so those checks run before the read; a valid request then reports the damage by
// its prefix.
TEST_F(SettingsPreview, RefusalsComeInOrder)
{
    // An unreadable state shows which refusals come before the state is read.
    testing::execute(db(), "UPDATE app_state SET json='[]' WHERE id=1");
    const Instant now = at("2026-03-02T02:00:00Z");
    auto empty = preview_public_settings(db(), {}, "later", now);
    EXPECT_EQ(empty.error(), "请至少修改一项设置。");
    auto effective = preview_salary_change(db(), kRaise, "Now", now);
    EXPECT_EQ(effective.error(), "设置生效方式无效。");
    auto damaged = preview_salary_change(db(), kRaise, "now", now);
    EXPECT_EQ(damaged.error().rfind("本地存档损坏：", 0), 0U) << damaged.error();

    store(default_state());
    auto unadopted = preview_public_settings(db(), work_start_patch("08:30"), "now", now);
    EXPECT_EQ(unadopted.error(), "请先完成领养与排班设置。");
}

TEST_F(SettingsPreview, WritesNothingEvenWhenAPendingChangeHasFallenDue)
{
    adopt();
    change_salary_next_month();
    const std::string before = files();
    // In April the March raise is due; the previews apply it only in memory.
    const Instant april = at("2026-04-02T02:00:00Z");
    for (const char* effective : { "now", "nextMonth" }) {
        SCOPED_TRACE(effective);
        const SettingsChangePreview salary = ok(preview_salary_change(db(), { "1600000", "gross" }, effective, april));
        ok(preview_public_settings(db(), work_start_patch("08:30"), effective, april));
        // In memory the due change became a rule: the revision the change must send already counts it.
        EXPECT_EQ(salary.expected_revision, 3U);
        EXPECT_EQ(salary.current.settings.salary_minor, "1500000");
        // The due change was folded into the rules, so no pending settings remain in the current
        // snapshot.
        EXPECT_FALSE(salary.current.pending_settings);
    }
    EXPECT_EQ(files(), before);
}

// The preview at 02:00:00.600Z starts at the whole second and expects revision 2; proposed shows
// the new start in both the settings and the pending settings with revision 3, and the real change
// sent with expected_revision returns a snapshot equal to proposed.
TEST_F(SettingsPreview, NowPreviewShowsWhatTheChangeThenReplies)
{
    adopt();
    change_salary_next_month();
    const Instant now = at("2026-03-11T02:00:00.600Z");
    const SettingsChangePreview preview = ok(preview_public_settings(db(), work_start_patch("08:30"), "now", now));
    EXPECT_EQ(preview.expected_revision, 2U);
    EXPECT_EQ(preview.effective_at, at("2026-03-11T02:00:00Z"));
    EXPECT_EQ(preview.proposed.settings.work_start, "08:30");
    ASSERT_TRUE(preview.proposed.pending_settings);
    EXPECT_EQ(preview.proposed.pending_settings->work_start, "08:30");
    EXPECT_EQ(preview.proposed.pending_settings->salary_minor, "1500000");
    EXPECT_EQ(preview.proposed.revision, 3U);

    auto applied = apply_public_settings(db(), work_start_patch("08:30"), "now", "r2", preview.expected_revision, now);
    ASSERT_TRUE(applied) << applied.error();
    EXPECT_EQ(*applied, preview.proposed);
}

// 31 March 16:00Z is local midnight of 1 April in Shanghai, hence proposed.date; the proposed
// revision is two above the expected one, one step for scheduling and one for the change falling
// due.
TEST_F(SettingsPreview, NextMonthPreviewShowsTheFirstMomentOfNextMonthWithTodaysMoney)
{
    adopt();
    const Instant now = at("2026-03-15T02:00:00Z");
    const SettingsChangePreview preview
        = ok(preview_public_settings(db(), work_start_patch("08:30"), "nextMonth", now));
    EXPECT_EQ(preview.effective_at, at("2026-03-31T16:00:00Z"));
    EXPECT_EQ(preview.proposed.now, "2026-03-31T16:00:00+00:00");
    EXPECT_EQ(preview.proposed.date, "2026-04-01");
    EXPECT_EQ(preview.proposed.settings.work_start, "08:30");
    EXPECT_FALSE(preview.proposed.pending_settings);
    EXPECT_EQ(preview.proposed.revision, preview.expected_revision + 2);
    // Two weeks of work lie between now and next month; none of it is counted in advance.
    EXPECT_GT(preview.current.growth.total_points, 0U);
    EXPECT_EQ(preview.proposed.growth, preview.current.growth);
    EXPECT_EQ(preview.proposed.wallet, preview.current.wallet);

    // The JSON form uses camelCase keys, and its written text begins with the current snapshot.
    const nlohmann::json value = settings_change_preview_to_json_value(preview);
    EXPECT_EQ(value.at("effectiveAt"), "2026-03-31T16:00:00+00:00");
    EXPECT_EQ(value.at("expectedRevision"), 1);
    EXPECT_EQ(value.at("notice"), "仅更新本次编辑的设置；其他已预约的薪资或排班保留，已发放奖励不变。");
    EXPECT_EQ(value.at("proposed").at("date"), "2026-04-01");
    EXPECT_EQ(json::write_value(value).rfind("{\"current\":{", 0), 0U);

    // The real change only waits as pending, so it returns revision 2 rather than the previewed 3.
    auto applied = apply_public_settings(db(), work_start_patch("08:30"), "nextMonth", "r1", 1, now);
    ASSERT_TRUE(applied) << applied.error();
    EXPECT_EQ(applied->revision, 2U);
}

// The preview adds the raise on top of the pending 08:30 start rather than on the settings in
// force.
TEST_F(SettingsPreview, SalaryPreviewForNextMonthKeepsThePendingSchedule)
{
    adopt();
    auto scheduled
        = apply_public_settings(db(), work_start_patch("08:30"), "nextMonth", "r1", 1, at("2026-03-10T02:00:00Z"));
    ASSERT_TRUE(scheduled) << scheduled.error();
    const SettingsChangePreview preview
        = ok(preview_salary_change(db(), kRaise, "nextMonth", at("2026-03-15T02:00:00Z")));
    EXPECT_EQ(preview.proposed.settings.work_start, "08:30");
    EXPECT_EQ(preview.proposed.settings.salary_minor, "1500000");
    EXPECT_EQ(preview.proposed.settings.salary_basis, "net");
}

// Lunch at 12:30 is in force with 12:00 pending, so a 12:15 start fails in the preview exactly as
// in the change; a New York patch with every weekday puts a 02:30 start into the skipped hour of 8
// March.
TEST_F(SettingsPreview, RefusesWhatTheChangeWouldRefuse)
{
    adopt();
    domain::PublicSettingsPatch lunch;
    lunch.break_start = "12:30";
    ASSERT_TRUE(apply_public_settings(db(), lunch, "now", "r1", 1, at("2026-03-03T02:00:00Z")));
    lunch.break_start = "12:00";
    ASSERT_TRUE(apply_public_settings(db(), lunch, "nextMonth", "r2", 2, at("2026-03-04T02:00:00Z")));
    auto broken = preview_public_settings(db(), work_start_patch("12:15"), "now", at("2026-03-05T02:00:00Z"));
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error(), "时间须按上班、午休开始、午休结束、下班顺序填写；首版不支持跨夜班。");

    domain::PublicSettingsPatch new_york = work_start_patch("02:30");
    new_york.timezone = "America/New_York";
    new_york.weekdays = std::vector<std::uint32_t> { 1, 2, 3, 4, 5, 6, 7 };
    auto ambiguous = preview_public_settings(db(), new_york, "nextMonth", at("2026-03-05T02:00:00Z"));
    ASSERT_FALSE(ambiguous);
    EXPECT_EQ(ambiguous.error(), "2026-03-08 02:30:00 存在夏令时歧义，请调整该日排班。");
}

} // namespace
} // namespace app::store
