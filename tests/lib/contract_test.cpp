// The command contract as `tolv-host --describe` prints it, against the lists it must mirror:
// commands.def and events.def, read here as text so that a change to either that the contract does not
// follow shows up, and the handful of argument shapes the pages depend on.

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace app::lib {
namespace {

// Reads the whole file into one string. A path that cannot be opened gives an empty string, so the
// regex loops below find no lines and the count and size checks fail.
std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

nlohmann::json describe()
{
    // The path is single-quoted so that the shell passes it as one word even if it holds spaces.
    // TOLV_HOST_PATH is a string macro.
    const std::string command = std::string("'") + TOLV_HOST_PATH + "' --describe";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return nullptr;
    std::string out;
    std::array<char, 4096> buffer {};
    // fgets stops at each newline or after 4095 characters, so a longer line arrives in pieces
    // that the appends join back together.
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr)
        out += buffer.data();
    // pclose waits for the child and gives its wait status, which must show a normal exit with
    // code zero. A failure is recorded, but parsing still goes ahead.
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // One compact line.
    EXPECT_EQ(out.find('\n'), out.size() - 1);
    return nlohmann::json::parse(out);
}

// One row of commands.def as this test reads it: the mode in the contract's own wording, and the
// reply text.
struct DefCommand {
    std::string mode;
    std::string reply;
};

std::map<std::string, DefCommand> commands_def()
{
    const std::string text = read_file(APP_SOURCE_DIR "/src/lib/commands.def");
    // Captures the name, the mode token, a third token that is not used, and the quoted reply.
    // Because of the anchors and the exact ", " spacing, a line written any other way is skipped
    // silently.
    const std::regex line(R"re(^APP_COMMAND\((\w+), (\w+), (\w+), "([^"]*)"\)$)re", std::regex::multiline);
    std::map<std::string, DefCommand> out;
    // Only the mode token AtOnce maps to "immediate"; any other token maps to "deferred". If a
    // name repeats, its last line wins.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        out[(*it)[1]] = DefCommand { (*it)[2] == "AtOnce" ? "immediate" : "deferred", (*it)[4] };
    return out;
}

std::map<std::string, std::string> events_def()
{
    const std::string text = read_file(APP_SOURCE_DIR "/src/lib/events.def");
    // Events use the same shape: the name, an unused second token, and the quoted payload text.
    const std::regex line(R"re(^APP_EVENT\((\w+), (\w+), "([^"]*)"\)$)re", std::regex::multiline);
    std::map<std::string, std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        out[(*it)[1]] = (*it)[3];
    return out;
}

class ContractTest : public ::testing::Test {
protected:
    // The host runs once per suite. Every test reads the same parsed contract through this static
    // pointer, which TearDownTestSuite frees.
    static void SetUpTestSuite() { contract = new nlohmann::json(describe()); }
    static void TearDownTestSuite()
    {
        delete contract;
        contract = nullptr;
    }

    static const nlohmann::json* command(const std::string& name)
    {
        // A linear search by name. It returns a pointer into the shared contract, valid until
        // teardown, or nullptr when no command has that name.
        for (const nlohmann::json& c : (*contract)["commands"])
            if (c["name"] == name)
                return &c;
        return nullptr;
    }

    static nlohmann::json* contract;
};

nlohmann::json* ContractTest::contract = nullptr;

TEST_F(ContractTest, ListsEveryCommandOfTheTableSortedWithItsModeAndReply)
{
    const std::map<std::string, DefCommand> def = commands_def();
    // Pins the table at 64 entries. A row the regex fails to match, or a row added or dropped,
    // then shows up here, not only in the comparison with the contract.
    ASSERT_EQ(def.size(), 64U);
    const nlohmann::json& commands = (*contract)["commands"];
    ASSERT_EQ(commands.size(), def.size());
    std::string previous;
    for (const nlohmann::json& c : commands) {
        const std::string name = c["name"];
        // previous starts empty, so each name must be non-empty and strictly greater than the one
        // before, which also rules out duplicates.
        EXPECT_LT(previous, name) << "not sorted by name";
        previous = name;
        ASSERT_TRUE(def.contains(name)) << name;
        EXPECT_EQ(c["mode"], def.at(name).mode) << name;
        EXPECT_EQ(c["reply"], def.at(name).reply) << name;
        EXPECT_FALSE(def.at(name).reply.empty()) << name;
        // Exactly four keys, so besides the name, mode and reply checked here and the args read by
        // the other tests, nothing extra may appear.
        EXPECT_EQ(c.size(), 4U) << name;
    }
}

TEST_F(ContractTest, ArgumentsCarryOnlyTheKindsThePagesUnderstand)
{
    const std::set<std::string> types { "string", "integer", "number", "boolean", "object", "array", "any" };
    for (const nlohmann::json& c : (*contract)["commands"]) {
        std::set<std::string> keys;
        // Each argument must have exactly four fields. insert returns false in .second for a key
        // already seen, which flags a parameter repeated within one command.
        for (const nlohmann::json& arg : c["args"]) {
            EXPECT_EQ(arg.size(), 4U) << c["name"];
            EXPECT_TRUE(types.contains(arg["type"].get<std::string>())) << c["name"] << " " << arg;
            EXPECT_TRUE(arg["optional"].is_boolean() && arg["nullable"].is_boolean()) << c["name"];
            EXPECT_TRUE(keys.insert(arg["key"].get<std::string>()).second) << c["name"] << " repeats " << arg["key"];
        }
    }
}

TEST_F(ContractTest, ArgumentsAreListedInParameterOrderWithTheirKinds)
{
    // Builds one expected four-field argument. optional and nullable default to false, so
    // arg("slot", "string") means a required, non-null string.
    const auto arg = [](const char* key, const char* type, bool optional = false, bool nullable = false) {
        return nlohmann::json { { "key", key }, { "type", type }, { "optional", optional }, { "nullable", nullable } };
    };
    const std::map<std::string, nlohmann::json> expected {
        { "purchase_item",
            nlohmann::json::array({ arg("itemId", "string"), arg("requestId", "string"), arg("equipAfter", "boolean"),
                arg("expectedPriceMinor", "string"), arg("expectedCharacterId", "string") }) },
        { "equip_item",
            nlohmann::json::array({ arg("slot", "string"), arg("itemId", "string", true, true),
                arg("requestId", "string"), arg("expectedCharacterId", "string") }) },
        { "open_main", nlohmann::json::array({ arg("section", "string", true, true) }) },
        { "adopt_pet", nlohmann::json::array({ arg("settings", "object"), arg("requestId", "string") }) },
        { "apply_salary_change",
            nlohmann::json::array({ arg("patch", "object"), arg("effective", "string"), arg("requestId", "string"),
                arg("expectedRevision", "integer") }) },
        { "save_task_schedule_patch",
            nlohmann::json::array(
                { arg("patch", "object"), arg("expectedSchedule", "object"), arg("requestId", "string") }) },
        { "update_manual_reminder",
            nlohmann::json::array({ arg("id", "string"), arg("input", "object"), arg("requestId", "string"),
                arg("expectedRevision", "integer") }) },
        { "recover_privacy",
            nlohmann::json::array(
                { arg("recoveryCode", "string"), arg("newPassword", "string"), arg("confirmation", "string") }) },
        { "register_companion", nlohmann::json::array({ arg("movementScale", "number") }) },
        { "ack_manual_reminder_delivery",
            nlohmann::json::array({ arg("generation", "integer"), arg("deliveryId", "string") }) },
        { "list_wallet_entries", nlohmann::json::array({ arg("limit", "integer") }) },
        { "get_snapshot", nlohmann::json::array() },
        { "quit_app", nlohmann::json::array() },
    };
    // Only these commands are checked. Whole arrays are compared, so order, types and both flags
    // must all match. The test stops at the first listed command the contract lacks.
    for (const auto& [name, args] : expected) {
        const nlohmann::json* c = command(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ((*c)["args"], args) << name;
    }
}

TEST_F(ContractTest, ListsEveryEventOfTheBackEndWithItsPayload)
{
    const std::map<std::string, std::string> def = events_def();
    const nlohmann::json& events = (*contract)["events"];
    // Events follow the same rules as commands: the same count as events.def, sorted by name, and
    // only the name and payload keys.
    ASSERT_EQ(events.size(), def.size());
    std::string previous;
    for (const nlohmann::json& e : events) {
        const std::string name = e["name"];
        EXPECT_LT(previous, name) << "not sorted by name";
        previous = name;
        ASSERT_TRUE(def.contains(name)) << name;
        EXPECT_EQ(e["payload"], def.at(name)) << name;
        EXPECT_EQ(e.size(), 2U) << name;
    }
    // What the pages subscribe to, with the payloads they read.
    const std::map<std::string, std::string> subscribed {
        { "state_changed", "integer | null" },
        { "daily_tasks_changed", "null" },
        { "privacy_changed", "PrivacyStatus" },
        { "manual_reminders_changed", "null" },
        { "reminder_delivery_changed", "null" },
        { "work_reminder_changed", "null" },
        { "task_reminder_changed", "null" },
        { "navigate", "string" },
        { "hover_pinned_changed", "boolean" },
        { "pet_visibility_changed", "boolean" },
        { "pet_activity_changed", "PetActivity" },
    };
    // The subscribed list is checked against events.def, which the loop above has already tied to
    // the contract. A payload change in the table therefore breaks this check even when the
    // contract follows it.
    for (const auto& [name, payload] : subscribed) {
        ASSERT_TRUE(def.contains(name)) << name;
        EXPECT_EQ(def.at(name), payload) << name;
    }
}

} // namespace
} // namespace app::lib
