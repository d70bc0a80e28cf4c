// The command contract as `tolv-host --describe` prints it, against the lists it must mirror:
// commands.def and events.def, read here as text so that a change to either that the contract does not
// follow shows up, and the handful of argument shapes the pages depend on. The reply records it
// describes are checked against real replies of the command layer.

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib/bridge/command_contract.hpp"
#include "lib/command_fixture.hpp"

namespace app::lib {
namespace {

// A file that cannot be opened gives an empty string rather than an error, so the regex readers
// below then find no lines and the count checks fail.
std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

nlohmann::json describe()
{
    // The host path is wrapped in single quotes so that a path with spaces reaches the shell as
    // one word.
    const std::string command = std::string("'") + TOLV_HOST_PATH + "' --describe";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    // A null result from this function is what SetUpTestSuite stores when the process cannot be
    // started.
    if (pipe == nullptr)
        return nullptr;
    std::string out;
    std::array<char, 4096> buffer {};
    // fgets stops at each newline or after 4095 bytes, so the output is appended chunk by chunk
    // until end of file.
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr)
        out += buffer.data();
    const int status = ::pclose(pipe);
    // The process must have exited normally with status 0; a crash or nonzero exit fails the
    // suite's setup check.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // One compact line.
    EXPECT_EQ(out.find('\n'), out.size() - 1);
    // nlohmann::json::parse throws on malformed output, which fails the whole suite setup.
    return nlohmann::json::parse(out);
}

// One command line of commands.def, with its mode already turned into the contract's wording.
struct DefCommand {
    std::string mode;
    std::string reply;
};

std::map<std::string, DefCommand> commands_def()
{
    const std::string text = read_file(APP_SOURCE_DIR "/src/lib/bridge/commands.def");
    // The multiline flag anchors ^ and $ at each line, so only lines of exactly this form count.
    // The captures are the name, the mode, a third word that is not used, and the quoted reply
    // kind, which cannot contain a quote.
    const std::regex line(R"re(^APP_COMMAND\((\w+), (\w+), (\w+), "([^"]*)"\)$)re", std::regex::multiline);
    std::map<std::string, DefCommand> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        out[(*it)[1]] = DefCommand { (*it)[2] == "AtOnce" ? "immediate" : "deferred", (*it)[4] };
    return out;
}

std::map<std::string, std::string> events_def()
{
    const std::string text = read_file(APP_SOURCE_DIR "/src/lib/bridge/events.def");
    // The captures are the event name, a second word that is not used, and the quoted payload
    // kind.
    const std::regex line(R"re(^APP_EVENT\((\w+), (\w+), "([^"]*)"\)$)re", std::regex::multiline);
    std::map<std::string, std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        out[(*it)[1]] = (*it)[3];
    return out;
}

// The description is produced once per suite and shared by all its tests; it lives on the heap
// between SetUpTestSuite and TearDownTestSuite.
class ContractTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { contract = new nlohmann::json(describe()); }
    static void TearDownTestSuite()
    {
        delete contract;
        contract = nullptr;
    }

    // A linear search by name that returns null when the contract lacks the command, which callers
    // check with ASSERT_NE before dereferencing.
    static const nlohmann::json* command(const std::string& name)
    {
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
    // The table must hold exactly 64 commands, and the contract must list the same number.
    ASSERT_EQ(def.size(), 64U);
    const nlohmann::json& commands = (*contract)["commands"];
    ASSERT_EQ(commands.size(), def.size());
    std::string previous;
    for (const nlohmann::json& c : commands) {
        const std::string name = c["name"];
        // Comparing against the previous name, starting from the empty string, requires strictly
        // increasing order, so a repeated name also fails.
        EXPECT_LT(previous, name) << "not sorted by name";
        previous = name;
        ASSERT_TRUE(def.contains(name)) << name;
        EXPECT_EQ(c["mode"], def.at(name).mode) << name;
        EXPECT_EQ(c["reply"], def.at(name).reply) << name;
        EXPECT_FALSE(def.at(name).reply.empty()) << name;
        // Exactly four members per command, so any extra key in the description shows up here.
        EXPECT_EQ(c.size(), 4U) << name;
    }
}

TEST_F(ContractTest, ArgumentsCarryOnlyTheKindsThePagesUnderstand)
{
    const std::set<std::string> types { "string", "integer", "number", "boolean", "object", "array", "any" };
    for (const nlohmann::json& c : (*contract)["commands"]) {
        std::set<std::string> keys;
        for (const nlohmann::json& arg : c["args"]) {
            // Each argument must have exactly four members: the key, the type, and the two flags.
            EXPECT_EQ(arg.size(), 4U) << c["name"];
            EXPECT_TRUE(types.contains(arg["type"].get<std::string>())) << c["name"] << " " << arg;
            EXPECT_TRUE(arg["optional"].is_boolean() && arg["nullable"].is_boolean()) << c["name"];
            // set::insert reports false on a key already seen, which catches an argument listed
            // twice for one command.
            EXPECT_TRUE(keys.insert(arg["key"].get<std::string>()).second) << c["name"] << " repeats " << arg["key"];
        }
    }
}

TEST_F(ContractTest, ArgumentsAreListedInParameterOrderWithTheirKinds)
{
    // optional and nullable default to false, so most expected arguments need only a key and a
    // type.
    const auto arg = [](const char* key, const char* type, bool optional = false, bool nullable = false) {
        return nlohmann::json { { "key", key }, { "type", type }, { "optional", optional }, { "nullable", nullable } };
    };
    // Only these commands are pinned down in full; whole arrays are compared, so argument order,
    // types and both flags must all match.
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
    // Events get the same count, order and payload checks as commands, with exactly two members
    // each.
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
    for (const auto& [name, payload] : subscribed) {
        ASSERT_TRUE(def.contains(name)) << name;
        EXPECT_EQ(def.at(name), payload) << name;
    }
}

// The record names a reply kind or payload kind mentions: "Snapshot envelope", "CatalogItem[]",
// "DailyTask | null envelope" and so on, less the plain JSON kinds.
std::set<std::string> record_names_in(const std::string& kind)
{
    // envelope is a word in reply kinds rather than a record, and the others are plain JSON kinds.
    static const std::set<std::string> plain { "envelope", "null", "string", "integer", "number", "boolean" };
    std::set<std::string> out;
    // Brackets and the bar are not word characters, so "DailyTask | null envelope" yields the
    // words DailyTask, null and envelope, and only DailyTask is kept. "CatalogItem[]" yields
    // CatalogItem.
    const std::regex word(R"(\w+)");
    for (auto it = std::sregex_iterator(kind.begin(), kind.end(), word); it != std::sregex_iterator(); ++it)
        if (!plain.contains(it->str()))
            out.insert(it->str());
    return out;
}

// Every "record" a shape names, at any depth of items and values.
void named_records(const nlohmann::json& shape, std::set<std::string>& out)
{
    // Recurses through items and values, so an array of maps of records still has its innermost
    // record found.
    if (shape.contains("record"))
        out.insert(shape["record"].get<std::string>());
    for (const char* inner : { "items", "values" })
        if (shape.contains(inner))
            named_records(shape[inner], out);
}

// Needed names come from the reply and payload texts of the .def files, the envelope record, the
// argument records, and every record named inside the fields of described records, so a record
// reached only through another record's field must be described too.
TEST_F(ContractTest, DescribesEveryRecordThatARepliesOrEventsCarryAndEveryRecordTheyName)
{
    const nlohmann::json& records = (*contract)["records"];
    std::set<std::string> needed;
    for (const auto& [name, command] : commands_def())
        for (const std::string& record : record_names_in(command.reply))
            needed.insert(record);
    for (const auto& [name, payload] : events_def())
        for (const std::string& record : record_names_in(payload))
            needed.insert(record);
    needed.insert((*contract)["envelope"]["record"].get<std::string>());
    for (const auto& [command, args] : (*contract)["argumentRecords"].items())
        for (const auto& [key, record] : args.items())
            needed.insert(record.get<std::string>());
    for (const auto& [name, record] : records.items())
        for (const nlohmann::json& field : record["fields"])
            named_records(field, needed);
    for (const std::string& name : needed)
        EXPECT_TRUE(records.contains(name)) << name << " is named but not described";

    // Every field of every described record must have a known kind, boolean flags, and a key that
    // is not repeated within its record.
    const std::set<std::string> kinds { "string", "integer", "number", "boolean", "object", "array", "any" };
    for (const auto& [name, record] : records.items()) {
        std::set<std::string> keys;
        for (const nlohmann::json& field : record["fields"]) {
            EXPECT_TRUE(kinds.contains(field["kind"].get<std::string>())) << name << " " << field;
            EXPECT_TRUE(field["optional"].is_boolean() && field["nullable"].is_boolean()) << name << " " << field;
            EXPECT_TRUE(keys.insert(field["key"].get<std::string>()).second) << name << " repeats " << field["key"];
        }
    }
}

TEST_F(ContractTest, RecordFieldsCarryTheKindsTheirWritersWrite)
{
    // A missing field comes back as null, so the comparison below reports a mismatch instead of
    // throwing.
    const auto field = [](const std::string& record, const std::string& key) -> nlohmann::json {
        for (const nlohmann::json& f : (*contract)["records"][record]["fields"])
            if (f["key"] == key)
                return f;
        return nullptr;
    };
    // Whole field shapes are compared. JSON object equality ignores key order, and nested items or
    // values shapes carry only a kind, a record if any, and nullable.
    const std::vector<std::tuple<std::string, std::string, nlohmann::json>> expected {
        { "Snapshot", "settings",
            R"({"key":"settings","kind":"object","record":"Settings","optional":false,"nullable":false})"_json },
        { "Snapshot", "countdownSeconds",
            R"({"key":"countdownSeconds","kind":"integer","optional":false,"nullable":true})"_json },
        { "Snapshot", "progress", R"({"key":"progress","kind":"number","optional":false,"nullable":false})"_json },
        { "Snapshot", "ownedItemIds",
            R"({"key":"ownedItemIds","kind":"array","items":{"kind":"string","nullable":false},"optional":false,)"
            R"("nullable":false})"_json },
        { "Snapshot", "equipmentByCharacter",
            R"({"key":"equipmentByCharacter","kind":"object","values":{"kind":"object","record":"Equipment",)"
            R"("nullable":false},"optional":false,"nullable":false})"_json },
        { "DailyTasks", "tasks",
            R"({"key":"tasks","kind":"array","items":{"kind":"object","record":"DailyTask","nullable":false},)"
            R"("optional":false,"nullable":false})"_json },
        { "CollectionItemStatus", "priceMinor",
            R"({"key":"priceMinor","kind":"string","optional":false,"nullable":false})"_json },
        { "SettingsChangePreview", "effectiveAt",
            R"({"key":"effectiveAt","kind":"string","optional":false,"nullable":false})"_json },
        { "PublicSettingsPatch", "petName",
            R"({"key":"petName","kind":"string","optional":true,"nullable":false})"_json },
        { "ReminderDelivery", "manual",
            R"({"key":"manual","kind":"object","record":"ManualDelivery","optional":false,"nullable":true})"_json },
        { "PetActivity", "facing", R"({"key":"facing","kind":"integer","optional":false,"nullable":false})"_json },
        { "PrivacyEnvelope", "data", R"({"key":"data","kind":"any","optional":false,"nullable":true})"_json },
    };
    for (const auto& [record, key, shape] : expected)
        EXPECT_EQ(field(record, key), shape) << record << "." << key;

    // A record's keys stand in the order its writer writes them.
    std::vector<std::string> status_keys;
    // The fields array keeps its order, so this list pins the order in which the status record's
    // keys are written.
    for (const nlohmann::json& f : (*contract)["records"]["PrivacyStatus"]["fields"])
        status_keys.push_back(f["key"]);
    EXPECT_EQ(status_keys,
        (std::vector<std::string> { "configured", "unlocked", "remainingSeconds", "epoch", "retryAfterSeconds" }));
    // argumentRecords maps each object argument of a command to the record that describes it.
    EXPECT_EQ((*contract)["argumentRecords"]["save_task_schedule_patch"],
        R"({"patch":"TaskSchedulePatch","expectedSchedule":"TaskSchedule"})"_json);
    EXPECT_EQ((*contract)["argumentRecords"]["adopt_pet"], R"({"settings":"Settings"})"_json);
}

TEST_F(ContractTest, NamesTheEnvelopeItsHiddenAmountsAndTheSectionsOfTheMainWindow)
{
    // The masked keys are the amounts that DescribedRepliesTest lets be null inside an envelope.
    EXPECT_EQ((*contract)["envelope"],
        R"({"record":"PrivacyEnvelope","maskedKeys":["salaryMinor","hourlyMinor","perMinuteMinor",)"
        R"("earnedTodayMinor","earnedMonthMinor","dailyTargetMinor"],"privacyModeKey":"privacyMode"})"_json);
    // Besides the fixed section names, a section may be the prefix daily-tasks:manual: followed by
    // a uuid.
    EXPECT_EQ((*contract)["sections"],
        R"({"default":"dashboard","names":["dashboard","shop","dress","ledger","privacy","routine","wardrobe",)"
        R"("settings","daily-tasks","manual-reminders","daily-tasks:rule:water","daily-tasks:rule:lunch",)"
        R"("daily-tasks:rule:stretch"],"idPrefixes":[{"prefix":"daily-tasks:manual:","id":"uuid"}]})"_json);
}

// The closet's final refusals are what its commands answer; a sample of them is run here, and each
// listed text is one the pages show after stripping a listed prefix.
TEST_F(ContractTest, NamesTheFailureTextsThePagesBranchOn)
{
    const nlohmann::json& texts = (*contract)["texts"];
    // These are the prefixes the pages strip before matching a failure text.
    EXPECT_EQ(texts["failurePrefixes"], R"(["privacy_locked","privacy_cooldown"])"_json);
    std::set<std::string> refusals;
    for (const nlohmann::json& text : texts["finalCollectionRefusals"])
        refusals.insert(text.get<std::string>());
    // Equal sizes mean the listed refusals hold no duplicates.
    EXPECT_EQ(refusals.size(), texts["finalCollectionRefusals"].size());
    // The first sample keeps its privacy_locked: prefix in full.
    for (const char* expected : { "privacy_locked: 请先解锁金额保护。", "装扮余额不足，健康关怀完成后可以积攒装扮币。",
             "相同请求标识不能用于不同操作。", "不能卸下基础皮肤。" })
        EXPECT_TRUE(refusals.contains(expected)) << expected;
}

// Real replies of the command layer against the records the contract describes for them: every key
// the description requires is there, no other key is, and every value has its described kind (null
// only where the field is nullable, or for an amount the privacy envelope hides).
class DescribedRepliesTest : public testing::CommandTest {
protected:
    // The contract is taken in-process from describe_command_contract on a fresh fixture for each
    // test, instead of through the host binary.
    void SetUp() override
    {
        CommandTest::SetUp();
        contract = nlohmann::json::parse(describe_command_contract());
    }

    // Returns an empty string for a command the contract does not list.
    std::string reply_kind(const std::string& command) const
    {
        for (const nlohmann::json& c : contract["commands"])
            if (c["name"] == command)
                return c["reply"];
        return "";
    }

    // What `value` breaks of `shape` (a field or items/values entry of the description), at `path`.
    void check(const nlohmann::json& value, const nlohmann::json& shape, const std::string& path, bool masked,
        std::vector<std::string>& faults) const
    {
        // Null is settled before any kind check: it is accepted where the shape is nullable or the
        // field is a masked amount.
        if (value.is_null()) {
            if (!shape.value("nullable", false) && !masked)
                faults.push_back(path + " is null");
            return;
        }
        const std::string kind = shape["kind"];
        // An integer token also counts as number, and any accepts every value that is not null.
        const bool fits = kind == "any" || (kind == "string" && value.is_string())
            || (kind == "integer" && value.is_number_integer()) || (kind == "number" && value.is_number())
            || (kind == "boolean" && value.is_boolean()) || (kind == "object" && value.is_object())
            || (kind == "array" && value.is_array());
        if (!fits) {
            faults.push_back(path + " is not " + kind + ": " + value.dump());
            return;
        }
        // Record is tested before items and values. Nested items and values are checked with
        // masked false, so only a record's own fields can be masked.
        if (shape.contains("record"))
            check_record(value, shape["record"], path, faults);
        else if (shape.contains("items"))
            for (std::size_t i = 0; i < value.size(); ++i)
                check(value[i], shape["items"], path + "[" + std::to_string(i) + "]", false, faults);
        else if (shape.contains("values"))
            for (const auto& [key, inner] : value.items())
                check(inner, shape["values"], path + "." + key, false, faults);
    }

    void check_record(const nlohmann::json& value, const std::string& record, const std::string& path,
        std::vector<std::string>& faults) const
    {
        // Masking depends on in_envelope, which is member state set per reply, so while an
        // envelope reply is checked it applies to masked keys in every record, at any depth.
        const nlohmann::json& masked_keys = contract["envelope"]["maskedKeys"];
        std::set<std::string> described;
        for (const nlohmann::json& field : contract["records"][record]["fields"]) {
            const std::string key = field["key"];
            described.insert(key);
            // A described key that is absent is a fault only when the field is not optional.
            if (!value.contains(key)) {
                if (!field["optional"].get<bool>())
                    faults.push_back(path + "." + key + " is missing");
                continue;
            }
            const bool masked
                = in_envelope && std::find(masked_keys.begin(), masked_keys.end(), key) != masked_keys.end();
            check(value[key], field, path + "." + key, masked, faults);
        }
        // Any key of the value that the record does not describe is a fault, so replies must carry
        // exactly the described keys.
        for (const auto& [key, inner] : value.items())
            if (!described.contains(key))
                faults.push_back(path + "." + key + " is not described for " + record);
    }

    // Checks the reply of `command` against its described reply kind.
    void expect_described_reply(const std::string& command, const std::string& args = "{}")
    {
        const std::string reply = call(command, args);
        // A successful reply is the text "ok " followed by JSON; any other reply stops this check.
        ASSERT_TRUE(reply.starts_with("ok ")) << command << ": " << reply;
        nlohmann::json value = nlohmann::json::parse(reply.substr(3));
        std::string kind = reply_kind(command);
        std::vector<std::string> faults;
        // Example: "DailyTask | null envelope" loses " envelope" here; the envelope record is
        // checked on the whole reply, and data is then checked against the rest.
        in_envelope = kind.ends_with(" envelope");
        if (in_envelope) {
            kind.resize(kind.size() - std::string(" envelope").size());
            check_record(value, contract["envelope"]["record"], command, faults);
            value = value["data"];
        }
        nlohmann::json shape = nlohmann::json::object();
        // " | null" is stripped after " envelope", so the nullable mark must come just before it
        // in the kind text.
        if (kind.ends_with(" | null")) {
            kind.resize(kind.size() - std::string(" | null").size());
            shape["nullable"] = true;
        }
        // "CatalogItem[]" becomes an array shape whose items are the CatalogItem record.
        const bool list = kind.ends_with("[]");
        if (list)
            kind.resize(kind.size() - 2);
        const std::set<std::string> plain { "string", "integer", "number", "boolean" };
        // Plain kinds are checked as that kind, and any other word is taken as a record name.
        nlohmann::json element = plain.contains(kind) ? nlohmann::json { { "kind", kind } }
                                                      : nlohmann::json { { "kind", "object" }, { "record", kind } };
        if (list) {
            shape["kind"] = "array";
            shape["items"] = element;
        } else {
            // update merges the element into shape while keeping the nullable flag set above.
            shape.update(element);
        }
        check(value, shape, command, false, faults);
        // Comparing with an empty list prints every fault at once, with the reply.
        EXPECT_EQ(faults, std::vector<std::string> {}) << reply;
    }

    nlohmann::json contract;
    // Reset for each reply by expect_described_reply and read by check_record.
    bool in_envelope = false;
};

TEST_F(DescribedRepliesTest, RepliesCarryExactlyTheDescribedKeysWithTheirKinds)
{
    // The settings object given to adopt_pet.
    const std::string settings
        = R"({"petName":"小禾","salaryMinor":"1200000","salaryBasis":"gross","workStart":"09:00","breakStart":"12:00",)"
          R"("breakEnd":"13:30","workEnd":"18:00","weekdays":[1,2,3,4,5],"timezone":"Asia/Shanghai",)"
          R"("confirmedMonths":[],"overrides":[],"privacyMode":false,"alwaysOnTop":true,"reduceMotion":false})";
    // The calls run in order on one fixture, so later replies come from the state the earlier
    // calls left behind.
    expect_described_reply("setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})");
    expect_described_reply("adopt_pet", R"({"settings":)" + settings + R"(,"requestId":"adopt-1"})");
    for (const char* command :
        { "get_snapshot", "list_daily_tasks", "get_catalog", "get_collection_status", "get_privacy_status",
            "get_work_reminder_settings", "get_idle_activity_settings", "get_startup_status", "get_pet_activity",
            "get_reminder_delivery", "list_manual_reminders", "get_task_reminder", "get_work_reminder" })
        expect_described_reply(command);
    expect_described_reply("list_wallet_entries", R"({"limit":10})");
    // Here the reminder input is passed as a JSON array.
    expect_described_reply(
        "create_manual_reminder", R"({"input":["喝水","relative",30,null,"Asia/Shanghai"],"requestId":"r-1"})");
    expect_described_reply("preview_salary_change",
        R"({"patch":{"salaryMinor":"1300000","salaryBasis":"gross"},)"
        R"("effective":"now"})");
    // The schedule and first task id from this reply feed the next two commands; the assertion
    // makes sure index 0 exists.
    const nlohmann::json tasks = data_of(call("list_daily_tasks"));
    ASSERT_FALSE(tasks["tasks"].empty());
    expect_described_reply("preview_task_schedule", R"({"schedule":)" + tasks["schedule"].dump() + "}");
    expect_described_reply(
        "skip_task", R"({"id":")" + tasks["tasks"][0]["id"].get<std::string>() + R"(","requestId":"skip-1"})");

    // Locked, the amounts the envelope hides come back as null and still fit.
    expect_described_reply("lock_privacy");
    // After locking, the snapshot is checked again, so masked amounts that come back as null must
    // still pass.
    expect_described_reply("get_snapshot");
}

} // namespace
} // namespace app::lib
