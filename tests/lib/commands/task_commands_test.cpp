#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib/command_fixture.hpp"

namespace app::lib {
namespace {

using namespace std::chrono_literals;

const std::string kSettings
    = R"({"petName":"小禾","salaryMinor":"1200000","salaryBasis":"gross","workStart":"09:00","breakStart":"12:00",)"
      R"("breakEnd":"13:30","workEnd":"18:00","weekdays":[1,2,3,4,5],"timezone":"Asia/Shanghai",)"
      R"("confirmedMonths":[],"overrides":[],"privacyMode":false,"alwaysOnTop":true,"reduceMotion":false})";

// Adopted at 08:00 on a working Monday with the view protection set up and unlocked.
class TaskCommandsTest : public testing::CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        ASSERT_TRUE(call("setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})").starts_with("ok "));
        ASSERT_TRUE(call("adopt_pet", R"({"settings":)" + kSettings + R"(,"requestId":"adopt-1"})").starts_with("ok "));
        take_events();
    }

    static std::string task_id(const nlohmann::json& tasks, const std::string& template_id, const std::string& slot)
    {
        for (const nlohmann::json& t : tasks["tasks"])
            if (t["templateId"] == template_id && t["slotKey"] == slot)
                return t["id"];
        ADD_FAILURE() << "no task " << template_id << " " << slot;
        return "";
    }
};

TEST_F(TaskCommandsTest, CompletingWaterOnTimeRewardsOnceAndAnnouncesIt)
{
    const nlohmann::json morning = data_of(call("list_daily_tasks"));
    EXPECT_EQ(take_events(), (std::vector<std::string> { "privacy_changed", "ok" }));
    EXPECT_EQ(morning["date"], "2026-03-02");
    std::vector<std::string> templates;
    for (const nlohmann::json& t : morning["tasks"])
        if (std::find(templates.begin(), templates.end(), t["templateId"]) == templates.end())
            templates.push_back(t["templateId"]);
    // In due order; at 09:30 stretch comes before water.
    EXPECT_EQ(templates, (std::vector<std::string> { "stretch", "water", "lunch" }));

    // 10:30, when the third water task is due.
    fake.clock.advance(150min);
    const std::string water = task_id(morning, "water", "work:90");
    const std::string args = R"({"id":")" + water + R"(","requestId":"done-1"})";
    const std::string done = call("complete_task", args);
    const nlohmann::json result = data_of(done);
    EXPECT_EQ(result["awardedGrowth"], 10);
    EXPECT_EQ(result["awardedMinor"], "2000");
    EXPECT_EQ(result["snapshot"]["wallet"]["balanceMinor"], "2000");
    EXPECT_EQ(result["snapshot"]["wallet"]["taskEarnedMinor"], "2000");
    EXPECT_EQ(result["tasks"]["todayGrowth"], 10);
    const std::vector<std::string> announced { "state_changed 1", "daily_tasks_changed null", "privacy_changed", "ok" };
    EXPECT_EQ(take_events(), announced);

    const nlohmann::json ledger = data_of(call("list_wallet_entries", R"({"limit":10})"));
    ASSERT_EQ(ledger.size(), 1U);
    EXPECT_EQ(ledger[0]["description"], "日常陪伴 · 喝一杯水");
    EXPECT_EQ(ledger[0]["amountMinor"], "2000");
    take_events();

    // The same request later: the identical reply, nothing added, the pages told again.
    fake.clock.advance(2min);
    EXPECT_EQ(call("complete_task", args), done);
    EXPECT_EQ(take_events(), announced);
    EXPECT_EQ(data_of(call("list_wallet_entries", R"({"limit":10})")).size(), 1U);
    take_events();

    // A failed action (the 09:30 task has expired) replies with its text and sends nothing.
    EXPECT_EQ(call("snooze_task", R"({"id":")" + task_id(morning, "water", "work:30") + R"(","requestId":"s-1"})"),
        "err 这件健康事项已经过期，不能补做或推迟。");
    EXPECT_EQ(take_events(), (std::vector<std::string> { "err 这件健康事项已经过期，不能补做或推迟。" }));
}

TEST_F(TaskCommandsTest, ScheduleSavesAnnounceOnlyTheTaskListAndPreviewsPassNoGate)
{
    const nlohmann::json morning = data_of(call("list_daily_tasks"));
    nlohmann::json schedule = morning["schedule"];
    take_events();

    const std::string preview = call("preview_task_schedule", R"({"schedule":)" + schedule.dump() + "}");
    EXPECT_EQ(json_of(preview)["schedule"], schedule);
    EXPECT_EQ(take_events(), (std::vector<std::string> { "ok" }));

    const std::string patch
        = R"({"patch":{"enabled":false},"expectedSchedule":)" + schedule.dump() + R"(,"requestId":"p-1"})";
    const nlohmann::json off = data_of(call("save_task_schedule_patch", patch));
    EXPECT_EQ(off["schedule"]["enabled"], false);
    EXPECT_EQ(take_events(), (std::vector<std::string> { "daily_tasks_changed null", "privacy_changed", "ok" }));

    // The argument readers refuse what is not a schedule before anything runs.
    const std::string bad = call("save_task_schedule", R"({"schedule":{"enabled":true},"requestId":"s-1"})");
    EXPECT_TRUE(bad.starts_with("err invalid args `schedule` for command `save_task_schedule`")) << bad;
    // The stored schedule is now off, so the same patch under a new id names a stale schedule.
    const std::string stale
        = R"({"patch":{"enabled":false},"expectedSchedule":)" + schedule.dump() + R"(,"requestId":"p-2"})";
    EXPECT_EQ(call("save_task_schedule_patch", stale), "err 健康关怀规则已在其他页面更新，请重新载入后再保存。");
    schedule["enabled"] = false;
    const std::string whole = R"({"schedule":)" + schedule.dump() + R"(,"requestId":"s-2"})";
    EXPECT_EQ(data_of(call("save_task_schedule", whole))["schedule"], schedule);
}

} // namespace
} // namespace app::lib
