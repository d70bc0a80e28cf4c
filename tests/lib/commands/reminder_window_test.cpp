#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/time/rfc3339.hpp"
#include "lib/command_fixture.hpp"
#include "shell/periodic_ticks.hpp"
#include "shell/shell.hpp"
#include "work_reminders/work_reminders.hpp"

namespace app::lib {
namespace {

using namespace std::chrono_literals;

// Shanghai is 8 hours ahead of UTC; kMondayMorning is 08:00 there.
platform::WallTime local(std::chrono::sys_days day, std::chrono::seconds time_of_day)
{
    return day + time_of_day - 8h;
}

// The application with real stores and the fake platform, an adopted pet, and the shell's ticker driven
// by hand: every half second of fake time is one tick whose posted work runs on the main thread.
class ReminderWindowTest : public testing::CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        adopt_unlocked();
        shell = app.services().get<shell::ShellState>();
        ASSERT_NE(shell, nullptr);
    }

    // Moves the clock to `at` and starts the ticker there, as a program whose ticker starts then.
    void start_ticker_at(platform::WallTime at)
    {
        fake.clock.set_utc(at);
        ticker = std::make_unique<shell::ShellTicker>(*shell);
    }

    // Ticks for `span`; with `dismiss_tasks`, the user closes every care-task card at once.
    void run_for(std::chrono::milliseconds span, bool dismiss_tasks = false)
    {
        for (auto passed = 0ms; passed < span; passed += shell::kWorkerTick) {
            fake.clock.advance(shell::kWorkerTick);
            ASSERT_TRUE(ticker->tick());
            fake.main_thread.run_until_idle();
            if (dismiss_tasks && (*shell->reminder.lock())->task_card)
                dismiss(delivery()["generation"]);
        }
    }

    nlohmann::json delivery() { return data_of(call("get_reminder_delivery")); }

    void dismiss(const nlohmann::json& generation)
    {
        ASSERT_EQ(call("dismiss_reminder_delivery", nlohmann::json { { "generation", generation } }.dump()), "ok null");
    }

    bool reminder_window_visible() { return fake.windows.window("reminder")->visible; }

    shell::ShellState* shell = nullptr;
    std::unique_ptr<shell::ShellTicker> ticker;
};

TEST_F(ReminderWindowTest, TheLunchReminderComesOnceOnAWorkingDayAtItsTime)
{
    const auto monday = std::chrono::sys_days { std::chrono::year { 2026 } / 3 / 2 };
    start_ticker_at(local(monday, 11h + 59min + 50s));
    run_for(8s, true);
    EXPECT_TRUE(delivery()["work"].is_null()) << "not before noon";

    run_for(6s, true);
    nlohmann::json card = delivery();
    ASSERT_FALSE(card["work"].is_null()) << card.dump();
    EXPECT_EQ(card["work"]["id"], "work:2026-03-02:lunch");
    EXPECT_EQ(card["work"]["kind"], "lunch");
    EXPECT_EQ(json_of(call("get_work_reminder")), card["work"]);
    EXPECT_TRUE(reminder_window_visible());

    // Dismissed, it does not come back, neither later that day nor in a fresh run whose reminder clock
    // starts again before noon: the shown reminder is remembered in its database.
    ASSERT_EQ(call("dismiss_work_reminder", R"({"reminderId":"work:2026-03-02:lunch"})"), "ok null");
    EXPECT_FALSE(reminder_window_visible());
    auto* reminders = app.services().get<work_reminders::WorkReminders>();
    ASSERT_NE(reminders, nullptr);
    fake.clock.set_utc(local(monday, 11h + 59min + 50s));
    work_reminders::reset_work_reminder_clock(*reminders, Instant::from_time_point(fake.clock.now_utc()));
    start_ticker_at(fake.clock.now_utc());
    run_for(20s, true);
    EXPECT_TRUE(delivery()["work"].is_null());
}

TEST_F(ReminderWindowTest, NoLunchReminderOnARestDay)
{
    const auto saturday = std::chrono::sys_days { std::chrono::year { 2026 } / 3 / 7 };
    start_ticker_at(local(saturday, 11h + 59min + 50s));
    run_for(20s, true);
    EXPECT_TRUE(delivery()["work"].is_null());
    EXPECT_FALSE(reminder_window_visible());
}

TEST_F(ReminderWindowTest, ACareTaskComesUpWhenItBecomesDueAndIsMarkedReminded)
{
    // The first task of the day that is not available yet.
    const nlohmann::json list = data_of(call("list_daily_tasks"));
    const Instant now = Instant::from_time_point(fake.clock.now_utc());
    std::optional<nlohmann::json> next;
    for (const nlohmann::json& t : list["tasks"]) {
        Result<Instant> available = parse_rfc3339(t["availableAt"].get<std::string>());
        ASSERT_TRUE(available);
        if (now < *available && (!next || t["availableAt"] < (*next)["availableAt"]))
            next = t;
    }
    ASSERT_TRUE(next) << list.dump();
    const Instant available = *parse_rfc3339((*next)["availableAt"].get<std::string>());

    start_ticker_at(platform::WallTime(std::chrono::seconds(available.unix_seconds())) - 10s);
    run_for(16s);
    const nlohmann::json card = delivery();
    ASSERT_FALSE(card["task"].is_null()) << card.dump();
    EXPECT_EQ(card["task"]["availableAt"], (*next)["availableAt"]);
    EXPECT_TRUE(reminder_window_visible());
    EXPECT_EQ(data_of(call("get_task_reminder"))["id"], card["task"]["id"]);

    // The store has it as reminded: today's list no longer offers it for a card.
    const nlohmann::json after = data_of(call("list_daily_tasks"));
    for (const nlohmann::json& t : after["tasks"])
        if (t["id"] == card["task"]["id"]) {
            EXPECT_FALSE(t["reminderEligible"].get<bool>());
        }

    ASSERT_EQ(call("dismiss_task_reminder", nlohmann::json { { "taskId", card["task"]["id"] } }.dump()), "ok null");
    EXPECT_FALSE(reminder_window_visible());
    EXPECT_TRUE(delivery()["task"].is_null());
}

TEST_F(ReminderWindowTest, AManualReminderShowsOnceIsConfirmedAndASnoozeBringsItBackTenMinutesLater)
{
    const auto monday = std::chrono::sys_days { std::chrono::year { 2026 } / 3 / 2 };
    const std::string created = call("create_manual_reminder",
        R"({"input":{"title":"交周报","mode":"absolute","dueAt":"2026-03-02T15:00:00+08:00",)"
        R"("timeZone":"Asia/Shanghai"},"requestId":"create-1"})");
    ASSERT_TRUE(created.starts_with("ok ")) << created;
    const nlohmann::json reminder = json_of(created);

    start_ticker_at(local(monday, 14h + 59min + 55s));
    run_for(4s, true);
    EXPECT_TRUE(delivery()["manual"].is_null()) << "not before 15:00";
    run_for(4s, true);
    nlohmann::json card = delivery();
    ASSERT_FALSE(card["manual"].is_null()) << card.dump();
    EXPECT_EQ(card["manual"]["totalCount"], 1);
    EXPECT_EQ(card["manual"]["reminders"][0]["id"], reminder["id"]);
    EXPECT_TRUE(reminder_window_visible());

    // Confirmed once shown; a stale generation confirms nothing.
    const nlohmann::json generation = card["generation"];
    const nlohmann::json delivery_id = card["manual"]["id"];
    EXPECT_EQ(
        call("ack_manual_reminder_delivery",
            nlohmann::json { { "generation", generation.get<std::uint64_t>() - 1 }, { "deliveryId", delivery_id } }
                .dump()),
        "ok false");
    EXPECT_EQ(call("ack_manual_reminder_delivery",
                  nlohmann::json { { "generation", generation }, { "deliveryId", delivery_id } }.dump()),
        "ok true");

    // One card only: the next evaluations keep it and claim nothing new.
    run_for(10s, true);
    EXPECT_EQ(delivery()["generation"], generation);

    // Snoozed from the card: the card notes it and is dismissed; ten minutes later it is back.
    const std::string snoozed = call("snooze_manual_reminder",
        nlohmann::json {
            { "id", reminder["id"] }, { "requestId", "snooze-1" }, { "expectedRevision", reminder["revision"] } }
            .dump());
    ASSERT_TRUE(snoozed.starts_with("ok ")) << snoozed;
    card = delivery();
    ASSERT_FALSE(card["resolution"].is_null()) << card.dump();
    dismiss(card["generation"]);
    EXPECT_FALSE(reminder_window_visible());

    run_for(590s, true);
    EXPECT_TRUE(delivery()["manual"].is_null()) << "not before its new time";
    // A care-task card that came up meanwhile may hold the next card back for its 60 seconds.
    run_for(75s, true);
    card = delivery();
    ASSERT_FALSE(card["manual"].is_null()) << card.dump();
    EXPECT_EQ(card["manual"]["reminders"][0]["id"], reminder["id"]);
    EXPECT_TRUE(reminder_window_visible());
}

} // namespace
} // namespace app::lib
