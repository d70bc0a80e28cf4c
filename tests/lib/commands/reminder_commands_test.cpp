/*
 * Drives the manual and work reminder commands through the fixture's call, checking each reply
 * string and the events that reach the pages through take_events. The helpers build argument JSON
 * by plain string concatenation, so a test can send exact forms, including the array form and
 * deliberately malformed values. The tests cover request-id idempotency, revision checks on
 * updates and actions, which key an argument error names, refusal on a poisoned store, and work
 * reminder switches read back by a second App on the same data directory.
 */
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib/app/data_dir.hpp"
#include "lib/command_fixture.hpp"
#include "work_reminders/work_reminders.hpp"

namespace app::lib {
namespace {

using namespace std::chrono_literals;

// Compared verbatim with replies and events, so it must match the command layer's message byte for
// byte.
constexpr char kStoreUnavailable[] = "本地存档暂时不可用，请重启应用。";
constexpr char kWorkRemindersUnavailable[] = "作息提醒暂不可用。";
// What every successful manual-reminder write sends, in this order, with the reply's "ok" last;
// reads and refusals send only their reply.
const std::vector<std::string> kManualChanged { "manual_reminders_changed null", "reminder_delivery_changed null",
    "ok" };

// The title is spliced in without escaping, so callers pass only titles with no quotes or
// backslashes; the mode is always relative and the zone fixed.
std::string input(const std::string& title, int minutes)
{
    return R"({"title":")" + title + R"(","mode":"relative","minutes":)" + std::to_string(minutes)
        + R"(,"timeZone":"Asia/Shanghai"})";
}

// input_json goes in raw, so the object form, the array form or a deliberately wrong value can all
// be passed through unchanged.
std::string create_args(const std::string& input_json, const std::string& request_id)
{
    return R"({"input":)" + input_json + R"(,"requestId":")" + request_id + R"("})";
}

// The revision is written as an unsigned integer literal, the only form the action commands accept
// for expectedRevision.
std::string action_args(const std::string& id, const std::string& request_id, std::uint64_t revision)
{
    return R"({"id":")" + id + R"(","requestId":")" + request_id + R"(","expectedRevision":)" + std::to_string(revision)
        + "}";
}

// Adds a helper for tests that need existing reminders but check only later commands' events.
class ReminderCommandsTest : public testing::CommandTest {
protected:
    // Creates a reminder and returns it, leaving no events behind.
    nlohmann::json create(const std::string& title, int minutes, const std::string& request_id)
    {
        nlohmann::json reminder
            = json_of(call("create_manual_reminder", create_args(input(title, minutes), request_id)));
        // Drains the create's events so the caller's next take_events sees only its own commands.
        take_events();
        return reminder;
    }
};

TEST_F(ReminderCommandsTest, ACreatedReminderIsListedAndARepeatAnswersTheFirstRunAgain)
{
    EXPECT_EQ(call("list_manual_reminders"), "ok []");
    EXPECT_EQ(take_events(), std::vector<std::string> { "ok" });

    const std::string first = call("create_manual_reminder", create_args(input("喝水", 30), "r-1"));
    const nlohmann::json reminder = json_of(first);
    EXPECT_EQ(reminder["title"], "喝水");
    EXPECT_EQ(reminder["status"], "pending");
    EXPECT_EQ(reminder["revision"], 1);
    // The fake clock starts at 00:00 UTC, and a relative 30 minutes lands the due time at 00:30
    // UTC.
    EXPECT_EQ(reminder["dueAt"], "2026-03-02T00:30:00+00:00");
    // The reply is the record's own form, keys in declared order, and no envelope.
    EXPECT_TRUE(first.starts_with(R"(ok {"id":)")) << first;
    EXPECT_EQ(take_events(), kManualChanged);

    // The same request in the array form of the input: the stored reminder again, and the pages hear
    // of it again.
    fake.clock.advance(1min);
    // After the one-minute advance, a recomputed reminder would be due at 00:31; an identical
    // reply shows the stored record is returned for request id r-1.
    EXPECT_EQ(
        call("create_manual_reminder", create_args(R"(["喝水","relative",30,null,"Asia/Shanghai"])", "r-1")), first);
    EXPECT_EQ(take_events(), kManualChanged);

    // The same request id for another input is refused and sends nothing.
    EXPECT_EQ(
        call("create_manual_reminder", create_args(input("喝水", 31), "r-1")), "err 相同请求标识不能用于不同操作。");
    // A refusal sends only the reply itself, without either change event.
    EXPECT_EQ(take_events(), std::vector<std::string> { "err 相同请求标识不能用于不同操作。" });

    const nlohmann::json listed = json_of(call("list_manual_reminders"));
    ASSERT_EQ(listed.size(), 1U);
    // The list entry equals the create reply field for field, so nothing but the hidden delivery
    // state separates them.
    EXPECT_EQ(listed[0], reminder);
    // The delivery state stays inside the store.
    EXPECT_FALSE(listed[0].contains("displayedRevision"));
    EXPECT_EQ(take_events(), std::vector<std::string> { "ok" });
}

TEST_F(ReminderCommandsTest, UpdateSnoozeCompleteAndCancelEachWriteAndNotifyWhileStaleOnesSendNothing)
{
    const std::string id = create("喝水", 1, "c-1")["id"];
    const std::string other = create("站起来", 60, "c-2")["id"];

    nlohmann::json updated = json_of(call("update_manual_reminder",
        R"({"id":")" + other + R"(","input":)" + input("伸展", 90) + R"(,"requestId":"u-1","expectedRevision":1})"));
    EXPECT_EQ(updated["title"], "伸展");
    // An update bumps the revision from 1 to 2, so the cancel below, still holding revision 1, is
    // stale.
    EXPECT_EQ(updated["revision"], 2);
    EXPECT_EQ(take_events(), kManualChanged);

    // An action against the revision before the update is refused without a word to the pages.
    const std::string stale = call("cancel_manual_reminder", action_args(other, "x-1", 1));
    EXPECT_EQ(stale, "err 这条提醒已更新，请刷新后再操作。");
    // The stale cancel does not bump the revision; the later cancel with revision 2 still matches.
    EXPECT_EQ(take_events(), std::vector<std::string> { stale });

    // Two minutes pass the first reminder's one-minute due time before it is snoozed.
    fake.clock.advance(2min);
    nlohmann::json snoozed = json_of(call("snooze_manual_reminder", action_args(id, "s-1", 1)));
    EXPECT_EQ(snoozed["status"], "pending");
    // A snooze keeps the reminder pending but still bumps its revision from 1 to 2, which the
    // complete below must quote.
    EXPECT_EQ(snoozed["revision"], 2);
    EXPECT_EQ(take_events(), kManualChanged);

    nlohmann::json completed = json_of(call("complete_manual_reminder", action_args(id, "d-1", 2)));
    EXPECT_EQ(completed["status"], "completed");
    EXPECT_EQ(take_events(), kManualChanged);

    nlohmann::json cancelled = json_of(call("cancel_manual_reminder", action_args(other, "x-2", 2)));
    EXPECT_EQ(cancelled["status"], "cancelled");
    EXPECT_EQ(take_events(), kManualChanged);

    // Finished reminders stay in the list.
    const nlohmann::json listed = json_of(call("list_manual_reminders"));
    std::vector<std::string> statuses;
    for (const nlohmann::json& reminder : listed)
        statuses.push_back(reminder["status"]);
    // Sorted because the test does not assert the list's order.
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (std::vector<std::string> { "cancelled", "completed" }));
}

TEST_F(ReminderCommandsTest, ArgumentErrorsNameTheFirstBadKeyAndRunNothing)
{
    struct Case {
        const char* command;
        std::string args;
        const char* key;
    };
    const std::string good_input = input("喝水", 30);
    // Each case has one wrong key, e.g. a string or a three-element array for input, a float,
    // negative or string expectedRevision, or settings missing a switch or holding a non-boolean.
    const std::vector<Case> cases = {
        { "create_manual_reminder", R"({"requestId":"r"})", "input" },
        { "create_manual_reminder", R"({"input":"喝水","requestId":"r"})", "input" },
        { "create_manual_reminder", R"({"input":["喝水","relative",30],"requestId":"r"})", "input" },
        { "create_manual_reminder", R"({"input":)" + good_input + R"(,"requestId":null})", "requestId" },
        { "update_manual_reminder", R"({"id":1,"input":"x"})", "id" },
        { "update_manual_reminder",
            R"({"id":"a","input":)" + good_input + R"(,"requestId":"r","expectedRevision":3.0})", "expectedRevision" },
        { "update_manual_reminder", R"({"id":"a","input":)" + good_input + R"(,"requestId":"r","expectedRevision":-1})",
            "expectedRevision" },
        { "complete_manual_reminder", R"({"requestId":"r","expectedRevision":1})", "id" },
        { "snooze_manual_reminder", R"({"id":"a","requestId":"r","expectedRevision":"1"})", "expectedRevision" },
        { "cancel_manual_reminder", R"({"id":"a","expectedRevision":1})", "requestId" },
        { "save_work_reminder_settings", R"({})", "settings" },
        { "save_work_reminder_settings", R"({"settings":{"lunchEnabled":"no","offEnabled":true}})", "settings" },
        { "save_work_reminder_settings", R"({"settings":{"lunchEnabled":true}})", "settings" },
        { "save_work_reminder_settings", R"({"settings":[true]})", "settings" },
    };
    for (const Case& c : cases) {
        const std::string reply = call(c.command, c.args);
        // The reply names the first bad key in backticks, then the command, then the parser's own
        // message after the colon.
        const std::string prefix
            = "err invalid args `" + std::string(c.key) + "` for command `" + std::string(c.command) + "`: ";
        EXPECT_TRUE(reply.starts_with(prefix)) << c.command << " " << c.args << " -> " << reply;
        EXPECT_EQ(take_events(), std::vector<std::string> { reply }) << c.command << " " << c.args;
    }
    // No case wrote anything: the list is still empty and both work switches keep their default of
    // true.
    EXPECT_EQ(call("list_manual_reminders"), "ok []");
    EXPECT_EQ(call("get_work_reminder_settings"), R"(ok {"lunchEnabled":true,"offEnabled":true})");
}

TEST_F(ReminderCommandsTest, AnUnusableStoreRefusesEveryReminderCommandSilently)
{
    poison_store();
    // Covers a read, a create and an action, each expected to fail with the same store message
    // before running.
    for (const auto& [command, args] : std::vector<std::pair<std::string, std::string>> {
             { "list_manual_reminders", "{}" },
             { "create_manual_reminder", create_args(input("喝水", 30), "r-1") },
             { "complete_manual_reminder", action_args("a", "r-2", 1) },
         }) {
        EXPECT_EQ(call(command, args), "err " + std::string(kStoreUnavailable)) << command;
        EXPECT_EQ(take_events(), std::vector<std::string> { "err " + std::string(kStoreUnavailable) }) << command;
    }
}

TEST_F(ReminderCommandsTest, SavedWorkReminderSwitchesAreReadBackAndAnnouncedOnce)
{
    EXPECT_EQ(call("get_work_reminder_settings"), R"(ok {"lunchEnabled":true,"offEnabled":true})");
    EXPECT_EQ(take_events(), std::vector<std::string> { "ok" });

    // The input gives offEnabled first, but the reply lists lunchEnabled first.
    EXPECT_EQ(call("save_work_reminder_settings", R"({"settings":{"offEnabled":true,"lunchEnabled":false}})"),
        R"(ok {"lunchEnabled":false,"offEnabled":true})");
    EXPECT_EQ(take_events(), (std::vector<std::string> { "work_reminder_changed null", "ok" }));

    // The array form of the same record.
    EXPECT_EQ(call("save_work_reminder_settings", R"({"settings":[false,false]})"),
        R"(ok {"lunchEnabled":false,"offEnabled":false})");
    EXPECT_EQ(take_events(), (std::vector<std::string> { "work_reminder_changed null", "ok" }));
    EXPECT_EQ(call("get_work_reminder_settings"), R"(ok {"lunchEnabled":false,"offEnabled":false})");

    // A later start reads the switches from the file.
    app.services().get<DataDirLock>()->release();
    // The first App's DataDirLock is released just above so a second App, on a fresh fake platform
    // rooted at the same directory, can set up there.
    platform::fake::FakePlatform again;
    again.paths.set_app_data_root(dir.path());
    App second(again.platform(), testing::fast_app_options());
    ASSERT_TRUE(setup_app(second));
    auto* reminders = second.services().get<work_reminders::WorkReminders>();
    ASSERT_NE(reminders, nullptr);
    // Read straight from the service rather than through a command, so the check depends only on
    // what was saved to the file.
    auto loaded = work_reminders::load_work_reminder_settings(*reminders);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(*loaded, (work_reminders::WorkReminderSettings { false, false }));
}

TEST_F(ReminderCommandsTest, UnusableWorkRemindersFailBothSettingsCommandsWithoutAnEvent)
{
    auto* reminders = app.services().get<work_reminders::WorkReminders>();
    ASSERT_NE(reminders, nullptr);
    // Poisons the work reminders' own state rather than the store, which yields a message
    // different from kStoreUnavailable.
    poison(reminders->state());
    const std::string refused = "err " + std::string(kWorkRemindersUnavailable);
    EXPECT_EQ(call("get_work_reminder_settings"), refused);
    EXPECT_EQ(call("save_work_reminder_settings", R"({"settings":{"lunchEnabled":false,"offEnabled":true}})"), refused);
    // Neither refused command sends a change event; only the two replies appear.
    EXPECT_EQ(take_events(), (std::vector<std::string> { refused, refused }));
}

} // namespace
} // namespace app::lib
