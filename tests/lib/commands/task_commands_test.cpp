#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib/command_fixture.hpp"
#include "support/instants.hpp"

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

// Adopted at 16:00 on a working day: the day view lists the tasks that were due before, as expired,
// but the care summary counts as expired only the tasks the user could have done once adopted.
class LateAdoptionTest : public testing::CommandTest { };

TEST_F(LateAdoptionTest, TasksThatLapsedBeforeAdoptionAreListedButNotCountedAsExpired)
{
    fake.clock.advance(8h);
    ASSERT_TRUE(call("setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})").starts_with("ok "));
    ASSERT_TRUE(call("adopt_pet", R"({"settings":)" + kSettings + R"(,"requestId":"adopt-1"})").starts_with("ok "));
    auto expired_listed = [](const nlohmann::json& day) {
        return std::count_if(
            day["tasks"].begin(), day["tasks"].end(), [](const nlohmann::json& t) { return t["status"] == "expired"; });
    };

    const nlohmann::json at_adoption = data_of(call("list_daily_tasks"));
    EXPECT_EQ(expired_listed(at_adoption), 21); // 09:30 to 15:30: ten water, ten stretch, lunch
    const nlohmann::json none_settled = at_adoption["statistics"];
    EXPECT_EQ(none_settled["expiredCount"], 0);
    EXPECT_EQ(none_settled["settledCount"], 0);
    EXPECT_TRUE(none_settled["completionRate"].is_null());

    // 16:45: the water and stretch tasks of 16:00 and 16:30 lapsed while the pet was there.
    fake.clock.advance(45min);
    const nlohmann::json later = data_of(call("list_daily_tasks"));
    EXPECT_EQ(expired_listed(later), 25);
    EXPECT_EQ(later["statistics"]["expiredCount"], 4);
    EXPECT_EQ(later["statistics"]["settledCount"], 4);
    EXPECT_EQ(later["statistics"]["completionRate"], 0);
}

// Berlin's clock skips 02:00-03:00 on Sunday 29 March 2026 and repeats it on Sunday 25 October 2026.
// With the break at 03:00 the lunch task falls due at 02:30, a time that day has not once or twice.
struct DaylightSavingCase {
    const char* name;
    const char* adopted_at; // the Friday before, 10:00 UTC
    std::vector<const char*> day; // instants across the changed local day, its last one 23:30 local
    const char* date;
    const char* next_noon; // the Monday after, 12:00 local
    bool working_day;
    bool lunch_enabled;
};

void PrintTo(const DaylightSavingCase& c, std::ostream* out)
{
    *out << c.name << (c.working_day ? ", working day" : ", rest day")
         << (c.lunch_enabled ? ", lunch enabled" : ", lunch disabled");
}

class DaylightSavingTasksTest
    : public testing::CommandTest
    , public ::testing::WithParamInterface<DaylightSavingCase> {
protected:
    void move_clock_to(const char* when)
    {
        const Instant target = app::testing::at(when);
        const Instant now = Instant::from_time_point(fake.clock.now_utc());
        fake.clock.advance(std::chrono::seconds(seconds_between(now, target)));
    }

    // The template ids of the tasks listed for `date`; the call must answer.
    std::vector<std::string> templates_listed(const std::string& date, const char* when)
    {
        const nlohmann::json tasks = data_of(call("list_daily_tasks"));
        EXPECT_EQ(tasks["date"], date) << when;
        std::vector<std::string> ids;
        for (const nlohmann::json& t : tasks["tasks"])
            ids.push_back(t["templateId"]);
        return ids;
    }
};

TEST_P(DaylightSavingTasksTest, ALunchTimeTheClockSkipsOrRepeatsIsLeftOutAndTheDayGoesOn)
{
    const DaylightSavingCase& c = GetParam();
    move_clock_to(c.adopted_at);
    nlohmann::json settings = nlohmann::json::parse(kSettings);
    settings["workStart"] = "01:00";
    settings["breakStart"] = "03:00";
    settings["breakEnd"] = "03:30";
    settings["workEnd"] = "06:00";
    settings["timezone"] = "Europe/Berlin";
    settings["weekdays"] = c.working_day ? nlohmann::json { 1, 2, 3, 4, 5, 6, 7 } : nlohmann::json { 1, 2, 3, 4, 5 };
    ASSERT_TRUE(call("setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})").starts_with("ok "));
    const nlohmann::json adopt { { "settings", settings }, { "requestId", "adopt-1" } };
    ASSERT_TRUE(call("adopt_pet", adopt.dump()).starts_with("ok "));
    nlohmann::json schedule = data_of(call("list_daily_tasks"))["schedule"];
    for (nlohmann::json& t : schedule["templates"])
        if (t["id"] == "lunch") {
            EXPECT_EQ(t["time"], "02:30");
            t["enabled"] = c.lunch_enabled;
        }
    const nlohmann::json save { { "schedule", schedule }, { "requestId", "schedule-1" } };
    ASSERT_TRUE(call("save_task_schedule", save.dump()).starts_with("ok ")) << c.name;

    for (const char* when : c.day) {
        move_clock_to(when);
        const std::string snapshot = call("get_snapshot");
        EXPECT_TRUE(snapshot.starts_with("ok ")) << c.name << " at " << when << ": " << snapshot;
        const std::vector<std::string> ids = templates_listed(c.date, when);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), "lunch"), 0) << c.name << " at " << when;
        EXPECT_EQ(std::count(ids.begin(), ids.end(), "water") > 0, c.working_day) << c.name << " at " << when;
    }
    // The lunch task is back the day after.
    move_clock_to(c.next_noon);
    const std::vector<std::string> next = templates_listed(std::string(c.next_noon).substr(0, 10), c.next_noon);
    EXPECT_EQ(std::count(next.begin(), next.end(), "lunch"), 1) << c.name;
}

std::vector<DaylightSavingCase> daylight_saving_cases()
{
    const DaylightSavingCase gap { "gap", "2026-03-27T10:00:00Z",
        { "2026-03-28T23:30:00Z", "2026-03-29T00:59:00Z", "2026-03-29T01:00:00Z", "2026-03-29T10:00:00Z",
            "2026-03-29T21:30:00Z" },
        "2026-03-29", "2026-03-30T10:00:00Z", false, false };
    // 02:30 comes twice: at 00:30 and at 01:30 UTC.
    const DaylightSavingCase overlap { "overlap", "2026-10-23T10:00:00Z",
        { "2026-10-24T22:30:00Z", "2026-10-25T00:30:00Z", "2026-10-25T01:30:00Z", "2026-10-25T11:00:00Z",
            "2026-10-25T22:30:00Z" },
        "2026-10-25", "2026-10-26T11:00:00Z", false, false };
    std::vector<DaylightSavingCase> cases;
    for (DaylightSavingCase c : { gap, overlap }) {
        for (bool working_day : { false, true }) {
            for (bool lunch_enabled : { true, false }) {
                c.working_day = working_day;
                c.lunch_enabled = lunch_enabled;
                cases.push_back(c);
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(GapAndOverlap, DaylightSavingTasksTest, ::testing::ValuesIn(daylight_saving_cases()),
    [](const ::testing::TestParamInfo<DaylightSavingCase>& param_info) {
        return std::string(param_info.param.name) + (param_info.param.working_day ? "WorkingDay" : "RestDay")
            + (param_info.param.lunch_enabled ? "LunchEnabled" : "LunchDisabled");
    });

} // namespace
} // namespace app::lib
