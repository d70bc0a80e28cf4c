/*
 * Tests turning a store into a backup document, reading documents back, and writing the older
 * schema forms. A FixtureStore supplies a populated database whose export must match a stored
 * schema 8 fixture, and load_backup with write_backup_json must give the same text as the direct
 * build. read_backup parses text into the loaded record or fails with a message whose start is
 * checked. The legacy tests build versions 7, 6, 5 and 2 and inspect which keys each drops,
 * including inside request results held as JSON strings.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backup_test_support.hpp"
#include "base/json/value_reader.hpp"
#include "base/json/writer.hpp"
#include "native_backup/backup_document.hpp"
#include "task_statistics/task_schedule.hpp"

namespace app::native_backup {
namespace {

using testing::at;
using testing::fixture;
using testing::FixtureStore;

// Collects only the top-level keys, so set comparisons ignore values and order.
std::set<std::string> keys_of(const nlohmann::json& object)
{
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.insert(key);
    return keys;
}

// A parse failure is recorded but not fatal; the caller then gets a null value and its later
// checks fail on it.
nlohmann::json parsed(const std::string& text)
{
    auto value = json::parse_value(text);
    EXPECT_TRUE(value) << value.error();
    return value ? *value : nlohmann::json();
}

// Returns the result of the first request with `id` untouched, whether a JSON string or another
// value; an absent id records a failure and returns null.
nlohmann::json request_result(const nlohmann::json& document, const std::string& id)
{
    for (const nlohmann::json& request : document["requests"])
        if (request["id"] == id)
            return request["result"];
    ADD_FAILURE() << "no request " << id;
    return nullptr;
}

TEST(BackupDocument, ExportsTheFixtureStoreAsTheExactSchema8Text)
{
    FixtureStore store;
    auto text = build_backup_document(*store.connection, at("2026-03-02T01:00:00Z"));
    ASSERT_TRUE(text) << text.error();
    // The whole text is compared byte for byte with the fixture, so key order and number
    // formatting are part of what is tested.
    EXPECT_EQ(*text, fixture("export_v8.json"));

    // The consistent form reads the same tables inside its own read transaction and leaves none open.
    auto again = build_backup_document_consistently(*store.connection, at("2026-03-02T01:00:00Z"));
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, *text);
    // In SQLite, BEGIN IMMEDIATE fails while a transaction is already open on the connection, so
    // its success shows the consistent build closed its read transaction.
    EXPECT_TRUE(store.connection->execute_batch("BEGIN IMMEDIATE;ROLLBACK"));
}

// The document is written part by part straight from the tables; it is exactly the whole record
// loaded and written at once, here with a saved schedule and a day plan besides the fixture's rows.
TEST(BackupDocument, WrittenPartByPartItIsTheLoadedRecordWritten)
{
    FixtureStore store;
    {
        auto transaction = sql::Transaction::begin_immediate(*store.connection);
        ASSERT_TRUE(transaction);
        task_statistics::TaskSchedule schedule
            = task_statistics::default_task_schedule(store::default_state().settings);
        // A non-default interval makes the stored schedule distinguishable from the default one
        // built from the settings.
        schedule.templates[0].interval_minutes = 45;
        auto saved = task_statistics::save_task_schedule_rows(*transaction, schedule);
        ASSERT_TRUE(saved) << saved.error();
        task_statistics::TaskDayPlan plan {
            "2026-03-02", "Asia/Shanghai", "rule-1", at("2026-03-02T00:30:00Z"),
            { { at("2026-03-02T01:00:00Z"), at("2026-03-02T04:00:00Z") } }, schedule.templates, false,
            { { "save-1", at("2026-03-02T02:00:00Z"), { "water", true, "10:30", 60U }, { "work:45" }, std::nullopt } }
        };
        ASSERT_TRUE(task_statistics::save_task_day_plan(*store.connection, plan));
        ASSERT_TRUE(transaction->commit());
    }
    auto loaded = load_backup(*store.connection, at("2026-03-02T05:00:00Z"));
    ASSERT_TRUE(loaded) << loaded.error();
    // The optional parts are checked present first, so the comparison below does not pass merely
    // because those lists are empty.
    ASSERT_TRUE(loaded->task_schedule && loaded->task_day_plans.size() == 1 && !loaded->requests.empty()
        && !loaded->task_occurrences.empty() && !loaded->manual_reminders.empty());
    auto text = build_backup_document(*store.connection, at("2026-03-02T05:00:00Z"));
    ASSERT_TRUE(text) << text.error();
    // Both texts use the same export time, so any difference can only come from how the parts are
    // written.
    EXPECT_EQ(*text, write_backup_json(*loaded));
}

TEST(BackupDocument, ReadsBackWhatItWroteInObjectAndArrayForm)
{
    FixtureStore store;
    auto loaded = load_backup(*store.connection, at("2026-03-02T01:00:00Z"));
    ASSERT_TRUE(loaded) << loaded.error();
    auto read = read_backup(fixture("export_v8.json"));
    ASSERT_TRUE(read) << read.error();
    // Reading the fixture text yields exactly what load_backup gives from the store at the
    // fixture's export time.
    EXPECT_EQ(*read, *loaded);
    EXPECT_EQ(read->device_id, read->state.device_id);
    EXPECT_FALSE(read->task_schedule.has_value());
    ASSERT_EQ(read->manual_reminders.size(), 1U);
    EXPECT_FALSE(read->manual_reminders[0].claim.has_value());
    EXPECT_EQ(read->manual_reminders[0].displayed_revision, 1U);

    // The first seven values as an array read as a document without the optional keys.
    const nlohmann::json value = parsed(fixture("export_v8.json"));
    // An array of the seven required values, in key order, is accepted and leaves the optional
    // lists empty.
    nlohmann::json seven = nlohmann::json::array();
    for (const char* key : { "app", "schemaVersion", "deviceId", "exportedAt", "state", "entries", "requests" })
        seven.push_back(value[key]);
    auto short_form = read_backup(json::write_value(seven));
    ASSERT_TRUE(short_form) << short_form.error();
    EXPECT_EQ(short_form->requests, loaded->requests);
    EXPECT_TRUE(short_form->task_occurrences.empty());
    EXPECT_TRUE(short_form->manual_requests.empty());
}

TEST(BackupDocument, RefusesFormsTheReaderDoesNotAccept)
{
    const std::string whole = fixture("export_v8.json");
    const nlohmann::json value = parsed(whole);
    // Each helper copies the parsed fixture, so every case starts from the full valid document
    // with one change applied.
    auto without = [&](std::initializer_list<const char*> keys) {
        nlohmann::json copy = value;
        for (const char* key : keys)
            copy.erase(key);
        return json::write_value(copy);
    };
    auto with = [&](const char* key, nlohmann::json member) {
        nlohmann::json copy = value;
        copy[key] = std::move(member);
        return json::write_value(copy);
    };
    nlohmann::json six_values = nlohmann::json::array();
    for (const char* key : { "app", "schemaVersion", "deviceId", "exportedAt", "state", "entries" })
        six_values.push_back(value[key]);
    const std::string six = json::write_value(six_values);
    struct Case {
        std::string text;
        std::string error_start;
    };
    // Each case pairs a broken text with its error's start: missing required keys, null for a
    // list, an unknown key, a version as text or below zero, a time without offset, six array
    // values where twelve are described, a leading byte order mark, trailing bytes and a bare
    // string.
    const std::vector<Case> cases {
        { without({ "requests" }), "missing field `requests`" },
        { without({ "app", "requests" }), "missing field `app`" },
        { with("taskOccurrences", nullptr), "invalid type: null, expected a sequence" },
        { with("extra", 1),
            "unknown field `extra`, expected one of `app`, `schemaVersion`, `deviceId`, `exportedAt`, `state`, "
            "`entries`, `requests`, `taskSchedule`, `taskOccurrences`, `taskDayPlans`, `manualReminders`, "
            "`manualRequests`" },
        { with("schemaVersion", "8"), "invalid type: string \"8\"" },
        { with("schemaVersion", -1), "invalid value: integer `-1`" },
        { with("exportedAt", "2026-03-01T08:00:00"), "premature end of input" },
        { six, "invalid length 6, expected struct Backup with 12 elements" },
        { "\xEF\xBB\xBF" + whole, "expected value at line 1 column 1" },
        { whole + "x", "trailing characters" },
        { "\"backup\"", "invalid type: string \"backup\", expected struct Backup" },
    };
    for (const Case& c : cases) {
        auto read = read_backup(c.text);
        ASSERT_FALSE(read) << c.error_start;
        EXPECT_TRUE(read.error().starts_with(c.error_start)) << read.error();
    }

    // Absent and null schedules and absent lists read alike; values are only checked by the import.
    auto bare = read_backup(
        without({ "taskSchedule", "taskOccurrences", "taskDayPlans", "manualReminders", "manualRequests" }));
    ASSERT_TRUE(bare) << bare.error();
    EXPECT_FALSE(bare->task_schedule.has_value());
    EXPECT_TRUE(bare->manual_reminders.empty());
    // The app name is not checked on reading, and a space between date and time reads when an
    // offset is given: 08:00 at +08:00 becomes 00:00 UTC.
    auto foreign = read_backup(with("app", "other"));
    ASSERT_TRUE(foreign) << foreign.error();
    EXPECT_EQ(foreign->app, "other");
    auto spaced = read_backup(with("exportedAt", "2026-03-01 08:00:00+08:00"));
    ASSERT_TRUE(spaced) << spaced.error();
    EXPECT_EQ(spaced->exported_at, at("2026-03-01T00:00:00Z"));
}

TEST(LegacyBackup, Schema7DiffersOnlyInVersionAndKeyOrder)
{
    FixtureStore store;
    auto v8 = build_backup_document(*store.connection, at("2026-03-02T01:00:00Z"));
    auto v7 = build_legacy_backup(*store.connection, 7, at("2026-03-02T01:00:00Z"));
    ASSERT_TRUE(v8 && v7);
    // Parsing the schema 8 text into nlohmann::json and writing it again gives the key order the
    // schema 7 text must match; only the version value changes.
    nlohmann::json expected = parsed(*v8);
    expected["schemaVersion"] = 7;
    EXPECT_EQ(*v7, json::write_value(expected));
}

TEST(LegacyBackup, Schemas6And5DropTheirKeysAtEveryDepthAndInsideStoredResults)
{
    FixtureStore store;
    const std::string broken = "数据库忙，稍后再试";
    for (std::uint32_t version : { 6U, 5U }) {
        SCOPED_TRACE(version);
        // Keys are stripped from nested objects and from request results, which are JSON strings
        // that get parsed, cut and stored again.
        auto text = build_legacy_backup(*store.connection, version, at("2026-03-02T01:00:00Z"));
        ASSERT_TRUE(text) << text.error();
        const nlohmann::json doc = parsed(*text);
        EXPECT_EQ(doc["schemaVersion"], version);
        // Both versions keep all twelve top-level keys; only inner keys go.
        EXPECT_EQ(keys_of(doc).size(), 12U);
        EXPECT_FALSE(doc["state"].contains("statisticsStartedAt"));
        const nlohmann::json& occurrence = doc["taskOccurrences"][0];
        EXPECT_FALSE(occurrence.contains("statisticsEvidence"));
        const nlohmann::json receipt = parsed(request_result(doc, "adopt-1").get<std::string>());
        EXPECT_FALSE(receipt["snapshot"].contains("statistics"));
        // A stored result that is not JSON stays byte for byte.
        EXPECT_EQ(request_result(doc, "broken-1"), broken);
        EXPECT_EQ(doc["manualReminders"].size(), 1U);
        EXPECT_EQ(doc["manualRequests"].size(), 1U);

        // Version 5 additionally drops the economy version, the equipment's clothes, three
        // occurrence fields and owned character ids in receipts; the task-earned wallet figure
        // stays in both.
        const bool v5 = version == 5;
        EXPECT_EQ(doc["state"].contains("economyVersion"), !v5);
        EXPECT_EQ(doc["state"]["equipment"].contains("clothes"), !v5);
        EXPECT_EQ(occurrence.contains("snoozeCount"), !v5);
        EXPECT_EQ(occurrence.contains("availableAt"), !v5);
        EXPECT_EQ(occurrence.contains("ruleVersion"), !v5);
        EXPECT_EQ(receipt["snapshot"].contains("ownedCharacterIds"), !v5);
        EXPECT_TRUE(receipt["snapshot"]["wallet"].contains("taskEarnedMinor"));
    }
}

TEST(LegacyBackup, Schema2KeepsSevenKeysAndDropsTaskFiguresFromReceipts)
{
    FixtureStore store;
    auto backup = load_backup(*store.connection, at("2026-03-02T01:00:00Z"));
    ASSERT_TRUE(backup) << backup.error();
    nlohmann::json doc = backup_to_json_value(*backup);
    // A pending block holding effectiveTimezone beside another key, and a request whose result is
    // the number 5 rather than a string, show what the downgrade removes and what it leaves alone.
    doc["state"]["pending"] = nlohmann::json { { "effectiveTimezone", "Asia/Shanghai" }, { "other", 1 } };
    doc["requests"].push_back({ { "id", "z" }, { "payload", "[]" }, { "result", 5 } });

    auto done = downgrade_backup_to_v2(doc);
    ASSERT_TRUE(done) << done.error();
    // Schema 2 keeps only the seven original top-level keys.
    EXPECT_EQ(keys_of(doc),
        (std::set<std::string> { "app", "schemaVersion", "deviceId", "exportedAt", "state", "entries", "requests" }));
    EXPECT_EQ(keys_of(doc["state"]["pending"]), std::set<std::string> { "other" });
    EXPECT_FALSE(doc["state"].contains("taskEarned"));
    EXPECT_FALSE(doc["state"].contains("taskGrowth"));
    EXPECT_FALSE(doc["state"].contains("economyVersion"));

    const std::string receipt_text = request_result(doc, "adopt-1").get<std::string>();
    // The receipt is cut down to the error, the growth level and the wallet balance, and stored
    // again as compact text.
    EXPECT_EQ(receipt_text, R"({"error":null,"snapshot":{"growth":{"level":1},"wallet":{"balanceMinor":"0"}}})");
    // Kept unchanged rather than failing the downgrade: a stored failure text is no JSON document.
    EXPECT_EQ(request_result(doc, "broken-1"), "数据库忙，稍后再试");
    EXPECT_EQ(request_result(doc, "z"), 5);
}

// The older documents of a store whose task results are compact: the key strippers treat them as any
// stored result, and what they leave still reads as a compact result.
TEST(LegacyBackup, CompactTaskResultsStayReadableInEveryOlderForm)
{
    FixtureStore store;
    const std::string compact
        = R"({"snapshot":{"now":"2026-03-02T02:31:00+00:00","adopted":true,"revision":1,"wallet":{"balanceMinor":"2000",)"
          R"("earnedMinor":"2000","spentMinor":"0","taskEarnedMinor":"2000"}},"tasks":{"date":"2026-03-02",)"
          R"("tasks":[{"id":"a1","templateId":"water","slotKey":"work:90","dueAt":"2026-03-02T02:30:00+00:00",)"
          R"("status":"completed","enabled":true,"awardedGrowth":10,"awardedMinor":"2000"}]},"awardedGrowth":10,)"
          R"("awardedMinor":"2000","notice":"好"})";
    // The result is stored in compact form, which each older document below must still read as
    // compact.
    store.add_request("c1", R"(["task_complete","a1"])", compact);
    for (std::uint32_t version : { 6U, 5U, 2U }) {
        SCOPED_TRACE(version);
        auto backup = load_backup(*store.connection, at("2026-03-02T03:00:00Z"));
        ASSERT_TRUE(backup) << backup.error();
        nlohmann::json doc = backup_to_json_value(*backup);
        if (version == 2)
            ASSERT_TRUE(downgrade_backup_to_v2(doc));
        else
            strip_v6_keys(doc);
        auto read = task_statistics::read_task_action_result(request_result(doc, "c1").get<std::string>());
        ASSERT_TRUE(read) << read.error();
        EXPECT_TRUE(read->compact);
        EXPECT_EQ(read->tasks.tasks.at(0).status, "completed");
        // The task-earned figure survives stripping as "2000" but reads as "0" once the schema 2
        // downgrade has cut the wallet to its balance.
        EXPECT_EQ(read->snapshot.wallet.task_earned_minor, version == 2 ? "0" : "2000");
    }
}

TEST(LegacyBackup, AStoreThatDoesNotLoadIsNotExported)
{
    FixtureStore store;
    auto state = store::load_state(*store.connection);
    ASSERT_TRUE(state);
    // A balance with no ledger rows behind it makes loading fail, so both the current and the
    // legacy builds return an error instead of a document.
    state->balance = 5; // no ledger row explains it
    ASSERT_TRUE(store::save_state(*store.connection, *state));
    auto text = build_backup_document(*store.connection, at("2026-03-02T01:00:00Z"));
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "本地钱包汇总不一致，请恢复有效备份。");
    EXPECT_FALSE(build_legacy_backup(*store.connection, 6, at("2026-03-02T01:00:00Z")));
}

} // namespace
} // namespace app::native_backup
