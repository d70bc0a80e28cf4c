/*
 * Tests the command dispatcher as pages reach it through the fake bridge. Each call is an
 * invocation whose reply text is read back after the fake main thread is drained, while the fake
 * journal records emitted events, replies and the loop's exit in order. The fixture points the
 * data root at a temporary folder and routes invocations to invoke_handler before setup_app runs.
 * It then clears the journal, so each test sees only its own entries. The tests cover unknown
 * names, argument refusals in parameter order, shortening of long values, the described contract,
 * event order around privacy commands, secret values and quitting.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib/app/app.hpp"
#include "lib/app/setup.hpp"
#include "lib/bridge/command_contract.hpp"
#include "lib/bridge/command_table.hpp"
#include "lib/bridge/command_texts.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "lib/lib_test_support.hpp"
#include "platform/fake/fake_platform.hpp"

namespace app::lib {
namespace {

using testing::reply_text;

// A set-up application over the fake platform, its databases in a temporary folder, with the
// dispatcher behind the fake bridge.
class DispatcherTest : public ::testing::Test {
protected:
    DispatcherTest()
    {
        // This is done in the constructor, before SetUp calls setup_app, so the databases are
        // created inside the temporary folder.
        fake.paths.set_app_data_root(dir.path());
        fake.bridge.set_invoke_handler(
            [this](platform::Invocation invocation) { return invoke_handler(app, std::move(invocation)); });
    }

    void SetUp() override
    {
        Result<void> setup = setup_app(app);
        ASSERT_TRUE(setup) << setup.error();
        // Drops what setup wrote, so journal checks count only entries made by the test itself.
        fake.journal.clear();
    }

    // Calls a command and returns its reply, draining the main thread while a task works.
    std::string call(const std::string& command, const std::string& args = "{}", const std::string& window = "main")
    {
        // The window name decides which page the journal's reply line is addressed to.
        auto pending = fake.bridge.invoke(window, command, args);
        // Polls at most 2000 times, each running queued main-thread work and then waiting up to 5
        // ms. A task that posts back to the main thread can finish, and a hung command ends after
        // roughly 10 s with whatever reply_text makes of a missing reply.
        for (int i = 0; i < 2000 && !pending->reply(); ++i) {
            fake.main_thread.run_until_idle();
            (void)pending->wait(std::chrono::milliseconds(5));
        }
        return reply_text(pending->reply());
    }

    testing::TempDir dir;
    platform::fake::FakePlatform fake;
    // Declared after `fake` so it is built from an existing platform and destroyed before it;
    // `dir` goes last, after both are gone.
    App app { fake.platform(), testing::fast_app_options() };
};

TEST_F(DispatcherTest, NamesOutsideTheTableAreNotFound)
{
    // The names differ from table entries only by case, a trailing space, a shortened name,
    // emptiness or a trailing underscore, so lookup must match exactly.
    for (const std::string name : { "Quit_app", "quit_app ", "quit", "", "get_privacy_status_" })
        EXPECT_EQ(call(name), "err Command " + name + " not found");
    // An unknown name neither emits an event nor ends the loop.
    EXPECT_EQ(fake.journal.lines_of({ "emit", "exit" }), std::vector<std::string>());
}

TEST_F(DispatcherTest, TheFirstUnreadableArgumentInParameterOrderIsNamed)
{
    struct Case {
        std::string command;
        std::string args;
        std::string reply;
    };
    // Each reply names one key: the first, in the command's own parameter order, that is missing
    // or of the wrong type, followed by the reader's description of the fault.
    const Case cases[] = {
        { "purchase_item", "{}",
            "err invalid args `itemId` for command `purchase_item`: command purchase_item missing required key "
            "itemId" },
        // requestId comes before equipAfter and expectedPriceMinor, whatever the object's key order.
        { "purchase_item", R"({"expectedPriceMinor":1,"equipAfter":"yes","itemId":"hat"})",
            "err invalid args `requestId` for command `purchase_item`: command purchase_item missing required "
            "key requestId" },
        { "purchase_item", R"({"itemId":"hat","requestId":"r","equipAfter":"yes","expectedPriceMinor":1})",
            "err invalid args `equipAfter` for command `purchase_item`: invalid type: string \"yes\", expected a "
            "boolean" },
        { "equip_item", R"({"itemId":null})",
            "err invalid args `slot` for command `equip_item`: command equip_item missing required key slot" },
        { "apply_salary_change",
            R"({"patch":{"salaryMinor":"1","salaryBasis":"gross"},"effective":"now","requestId":"r","expectedRevision":"3"})",
            "err invalid args `expectedRevision` for command `apply_salary_change`: invalid type: string \"3\", "
            "expected u64" },
        { "companion_ready", R"({"generation":1,"ticket":-2})",
            "err invalid args `ticket` for command `companion_ready`: invalid value: integer `-2`, expected u64" },
        // Deferred commands read their arguments in their task, with the same texts.
        { "pin_hover", R"({"pinned":"true"})",
            "err invalid args `pinned` for command `pin_hover`: invalid type: string \"true\", expected a boolean" },
        { "ack_manual_reminder_delivery", R"({"generation":1.5,"deliveryId":7})",
            "err invalid args `generation` for command `ack_manual_reminder_delivery`: invalid type: floating "
            "point `1.5`, expected u64" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(call(c.command, c.args), c.reply) << c.command << " " << c.args;
    // Argument refusals emit no event, including those of deferred commands.
    EXPECT_EQ(fake.journal.lines_of({ "emit" }), std::vector<std::string>());
}

// A huge value must not come back whole in its refusal, and a huge argument text is refused unread;
// short values keep being repeated exactly as before.
TEST_F(DispatcherTest, HugeArgumentsAreRefusedWithoutBeingRepeatedWhole)
{
    // A million digits are quoted where a u64 is expected, so the refusal repeats the string
    // value, cut to its first 64 bytes plus an ellipsis.
    const std::string megabyte(1'000'000, '9');
    EXPECT_EQ(call("companion_ready", R"({"generation":")" + megabyte + R"(","ticket":1})"),
        "err invalid args `generation` for command `companion_ready`: invalid type: string \"" + std::string(64, '9')
            + "…\", expected u64");
    // Cut before a character, never inside one: 21 three-byte characters fill 63 of the 64 bytes.
    const std::string chinese = [] {
        std::string text;
        for (int i = 0; i < 100; ++i)
            text += "水";
        return text;
    }();
    std::string twenty_one;
    for (int i = 0; i < 21; ++i)
        twenty_one += "水";
    EXPECT_EQ(call("pin_hover", R"({"pinned":")" + chinese + R"("})"),
        "err invalid args `pinned` for command `pin_hover`: invalid type: string \"" + twenty_one
            + "…\", expected a boolean");
    // An unknown command name is shortened in the same way.
    EXPECT_EQ(call(megabyte), "err Command " + std::string(64, '9') + "… not found");

    // The whole text is kMaxArgsBytes spaces plus the 13 bytes of JSON around them, and the
    // refusal reports that full count.
    const std::string oversized = R"({"pinned":")" + std::string(kMaxArgsBytes, ' ') + R"("})";
    EXPECT_EQ(call("pin_hover", oversized),
        "err invalid args for command `pin_hover`: argument text of " + std::to_string(oversized.size())
            + " bytes exceeds the limit of 30000000 bytes");
}

// The refusal comes from the store, which has no adoption after setup alone. This shows the
// missing itemId and the extra key did not stop argument reading.
TEST_F(DispatcherTest, ACommandGetsPastItsArgumentsToItsBody)
{
    // equip_item without itemId reads it as null and gets past its arguments to the store.
    EXPECT_EQ(call("equip_item", R"({"slot":"hat","requestId":"r","expectedCharacterId":"moonbud"})"),
        "err 请先完成领养与排班设置。");
}

TEST_F(DispatcherTest, EveryCommandOfTheTableIsAnsweredWithWhateverArguments)
{
    // quit_app is skipped because it would end the main loop for the remaining calls.
    for (const CommandInfo& command : kCommands) {
        if (command.name == "quit_app")
            continue;
        // The same arguments go to every command, so most commands meet unknown keys or lack
        // required ones; any reply but a missing one or "not found" passes.
        const std::string reply = call(std::string(command.name), R"({"password":"","confirmation":"x"})");
        EXPECT_NE(reply, "<no reply>") << command.name;
        EXPECT_NE(reply, "err Command " + std::string(command.name) + " not found");
    }
}

TEST_F(DispatcherTest, TheDescribedArgumentsAreTheOnesTheBodiesRead)
{
    // Called with no arguments, each command is refused for its first required key as described, or
    // gets past its arguments when it has none.
    const nlohmann::json contract = nlohmann::json::parse(describe_command_contract());
    for (const nlohmann::json& command : contract["commands"]) {
        const std::string name = command["name"];
        if (name == "quit_app")
            continue;
        std::string first_required;
        for (const nlohmann::json& arg : command["args"]) {
            // Takes the first non-optional argument in the order the contract lists them, which
            // must be the order the body reads them.
            if (!arg["optional"].get<bool>()) {
                first_required = arg["key"];
                break;
            }
        }
        const std::string reply = call(name);
        // A command without required keys passes with any reply except an argument refusal.
        if (first_required.empty())
            EXPECT_FALSE(reply.starts_with("err invalid args")) << name << ": " << reply;
        else
            EXPECT_EQ(reply,
                "err invalid args `" + first_required + "` for command `" + name + "`: command " + name
                    + " missing required key " + first_required);
    }
}

TEST_F(DispatcherTest, PrivacyStatusAndLockSendPrivacyChangedBeforeTheirReply)
{
    const std::string locked_at_1 = R"({"configured":false,"unlocked":false,"remainingSeconds":0,"epoch":1,)"
                                    R"("retryAfterSeconds":0})";
    // The event goes to every window ("*") and comes before the reply to the calling window.
    // Locking raised the epoch from 0 to 1.
    EXPECT_EQ(call("lock_privacy", "{}", "hover"), "ok " + locked_at_1);
    // A plain status read still emits privacy_changed, and the epoch stays at 1.
    EXPECT_EQ(call("get_privacy_status", "{}", "pet"), "ok " + locked_at_1);
    EXPECT_EQ(fake.journal.lines_of({ "emit", "reply" }),
        (std::vector<std::string> { "emit * privacy_changed " + locked_at_1, "reply hover ok " + locked_at_1,
            "emit * privacy_changed " + locked_at_1, "reply pet ok " + locked_at_1 }));
}

TEST_F(DispatcherTest, CredentialCommandsRunAsTasksAndReportTheStatusEvenWhenTheyFail)
{
    EXPECT_EQ(call("unlock_privacy", R"({"password":"abcd"})"), "err 请先设置查看密码。");
    const std::string setup = call("setup_privacy", R"({"password":"abcd1","confirmation":"abcd1"})");
    EXPECT_TRUE(setup.starts_with(R"(ok {"privacy":{"configured":true,"unlocked":true,"remainingSeconds":300,)"))
        << setup;
    EXPECT_EQ(call("unlock_privacy", R"({"password":"wrong"})"), "err 验证未通过，请检查密码或恢复码。");

    const std::vector<std::string> lines = fake.journal.lines_of({ "emit", "reply" });
    // Each of the three calls leaves one event followed by one reply.
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_TRUE(lines[0].starts_with("emit * privacy_changed {\"configured\":false")) << lines[0];
    EXPECT_TRUE(lines[2].starts_with("emit * privacy_changed {\"configured\":true,\"unlocked\":true")) << lines[2];
    // The failed unlock still reports the status before its refusal.
    EXPECT_TRUE(lines[4].starts_with("emit * privacy_changed {\"configured\":true")) << lines[4];
    EXPECT_EQ(lines[5], "reply main err 验证未通过，请检查密码或恢复码。");
}

// A password typed into a number field still is the password: no refusal may repeat the value of a
// secret argument, whatever its kind. Earlier keys hold good strings, so each key is the one refused.
TEST_F(DispatcherTest, NoRefusalRepeatsTheValueOfASecretArgument)
{
    // Each command lists its secret keys in parameter order.
    const std::vector<std::pair<std::string, std::vector<std::string>>> commands {
        { "setup_privacy", { "password", "confirmation" } },
        { "unlock_privacy", { "password" } },
        { "recover_privacy", { "recoveryCode", "newPassword", "confirmation" } },
        { "change_privacy_password", { "currentPassword", "newPassword", "confirmation" } },
    };
    // Each value is paired with the kind named in its refusal. The numeric and sequence values
    // contain "7391", which the journal check looks for.
    const std::vector<std::pair<std::string, std::string>> values {
        { "73914682", "integer" },
        { "-73914682", "integer" },
        { "18446744073914682", "integer" },
        { "7391.4682", "floating point" },
        { "7.3914682e7", "floating point" },
        { "true", "boolean" },
        { "null", "null" },
        { R"(["73914682"])", "sequence" },
    };
    for (const auto& [command, keys] : commands) {
        for (std::size_t refused = 0; refused < keys.size(); ++refused) {
            for (const auto& [value, kind] : values) {
                // Cleared for each case, so the journal check sees only this call's event and
                // reply.
                fake.journal.clear();
                nlohmann::json args = nlohmann::json::object();
                for (std::size_t i = 0; i < refused; ++i)
                    args[keys[i]] = "abcd1234";
                std::string text = args.dump();
                // The value is inserted as raw text before the closing brace, so numbers stay
                // exactly as typed. A comma is needed only after earlier keys; refused 1 for
                // setup_privacy gives {"password":"abcd1234","confirmation":73914682}.
                text.insert(
                    text.size() - 1, std::string(refused == 0 ? "" : ",") + "\"" + keys[refused] + "\":" + value);
                EXPECT_EQ(call(command, text),
                    "err invalid args `" + keys[refused] + "` for command `" + command + "`: invalid type: " + kind
                        + ", expected a string")
                    << text;
                for (const std::string& line : fake.journal.lines_of({ "emit", "reply" }))
                    EXPECT_EQ(line.find("7391"), std::string::npos) << text << " -> " << line;
            }
        }
    }
}

TEST_F(DispatcherTest, QuitAppRepliesNullAndEndsTheLoopWithStatusZero)
{
    // quit_app replies null, then ends the main loop with exit code 0.
    EXPECT_EQ(call("quit_app"), "ok null");
    EXPECT_EQ(fake.main_thread.exit_code(), 0);
    EXPECT_TRUE(fake.main_thread.loop_ended());
}

TEST(DispatcherWithoutSetup, AServiceParameterThatIsNotRegisteredIsRefusedBeforeTheArguments)
{
    // No data root is set and setup_app is never called, so no store is registered.
    platform::fake::FakePlatform fake;
    App app(fake.platform(), testing::fast_app_options());
    fake.bridge.set_invoke_handler(
        [&app](platform::Invocation invocation) { return invoke_handler(app, std::move(invocation)); });
    // The refusal names the unregistered `store` parameter even though the empty arguments also
    // lack required keys.
    EXPECT_EQ(reply_text(fake.bridge.invoke("main", "switch_character", "{}")->reply()),
        "err state not managed for field `store` on command `switch_character`. You must call `.manage()` before "
        "using this command");
}

} // namespace
} // namespace app::lib
