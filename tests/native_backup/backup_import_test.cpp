#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backup_test_support.hpp"
#include "collection_store/economy_migration.hpp"
#include "collection_store/historic_prices.hpp"
#include "native_backup/backup_document.hpp"
#include "native_backup/backup_file.hpp"
#include "native_backup/backup_import.hpp"
#include "native_backup/backup_validation.hpp"
#include "store/open_store.hpp"
#include "store/snapshot_builder.hpp"
#include "store/state_store.hpp"
#include "support/composed_store.hpp"
#include "task_replanning/task_operations.hpp"
#include "task_statistics/compact_action_result.hpp"
#include "task_statistics/statistics_start.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::native_backup {
namespace {

using testing::at;
using testing::fixture;

class BackupImportTest : public ::testing::Test {
protected:
    BackupImportTest()
    {
        auto opened = app::testing::open_composed_store(dir.file("main.db"));
        EXPECT_TRUE(opened) << opened.error();
        connection.emplace(std::move(*opened));
    }

    std::int64_t restore_points()
    {
        auto count = connection->query_int("SELECT count(*) FROM restore_backups");
        EXPECT_TRUE(count);
        return count ? *count : -1;
    }

    std::string stored_state()
    {
        auto select = connection->prepare("SELECT json FROM app_state WHERE id=1");
        EXPECT_TRUE(select && *select->step());
        return select->column_text(0);
    }

    // A fresh database in place of the one before.
    void fresh_database()
    {
        connection.reset();
        std::filesystem::remove(dir.file("main.db"));
        std::filesystem::remove(dir.file("main.db-wal"));
        std::filesystem::remove(dir.file("main.db-shm"));
        auto opened = app::testing::open_composed_store(dir.file("main.db"));
        ASSERT_TRUE(opened) << opened.error();
        connection.emplace(std::move(*opened));
    }

    app::testing::TempDir dir;
    std::optional<sql::Connection> connection;
    const Instant now = at("2026-03-02T01:00:00Z");
};

TEST_F(BackupImportTest, HandWrittenDocumentsOfVersionsSevenAndEightImport)
{
    for (const auto& [name, pet] : std::vector<std::pair<std::string, std::string>> {
             { "import_v8_unadopted.json", "阿满" }, { "import_v7_unadopted.json", "小七" } }) {
        const std::int64_t points = restore_points();
        auto snapshot = import_backup(*connection, fixture(name), now);
        ASSERT_TRUE(snapshot) << name << ": " << snapshot.error();
        EXPECT_EQ(snapshot->settings.pet_name, pet);
        EXPECT_EQ(restore_points(), points + 1);
        auto state = store::load_state(*connection);
        ASSERT_TRUE(state) << state.error();
        EXPECT_EQ(state->device_id, "5f0c2a1e-8b7d-4c3e-9a10-2b4d6e8f0a1c");
        auto requests = store::load_requests(*connection);
        ASSERT_TRUE(requests);
        ASSERT_EQ(requests->size(), 1U);
        EXPECT_EQ((*requests)[0].id, "settings-1");
    }
}

// Each tampering of the good document, with the exact text it must give and nothing written.
TEST_F(BackupImportTest, TamperedDocumentsGiveTheirTextsAndChangeNothing)
{
    const nlohmann::json good = nlohmann::json::parse(fixture("import_v8_unadopted.json"));
    auto error_of_size = [](std::size_t bytes) {
        return nlohmann::json({ { "snapshot", nullptr }, { "error", std::string(bytes, 'x') } }).dump();
    };
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> tamper;
        std::string expected; // empty: the document passes
    };
    const std::vector<Case> cases {
        { "error of 1999 bytes", [&](nlohmann::json& d) { d["requests"][0]["result"] = error_of_size(1999); }, "" },
        { "error of 2000 bytes", [&](nlohmann::json& d) { d["requests"][0]["result"] = error_of_size(2000); },
            "备份校验失败：请求结果无效。" },
        { "empty error", [&](nlohmann::json& d) { d["requests"][0]["result"] = error_of_size(0); },
            "备份校验失败：请求结果无效。" },
        { "unknown tag", [](nlohmann::json& d) { d["requests"][0]["payload"] = R"(["delete_all"])"; },
            "备份校验失败：请求参数无效。" },
        { "repeated request", [](nlohmann::json& d) { d["requests"].push_back(d["requests"][0]); },
            "备份校验失败：请求记录无效。" },
        { "reward without pet", [](nlohmann::json& d) { d["state"]["growthSeconds"]["2026-03-01"] = 60; },
            "备份校验失败：未领养存档包含奖励数据。" },
        { "statistics without pet",
            [](nlohmann::json& d) { d["state"]["statisticsStartedAt"] = "2026-03-01T00:00:00Z"; },
            "备份校验失败：健康统计证据无效。" },
        { "statistics of schema 6 are not looked at",
            [](nlohmann::json& d) {
                d["schemaVersion"] = 6;
                d["state"]["statisticsStartedAt"] = "2026-03-01T00:00:00Z";
            },
            "" },
        { "wallet", [](nlohmann::json& d) { d["state"]["balance"] = 5; }, "备份校验失败：钱包金额不一致。" },
        { "adoption without an achievement start",
            [](nlohmann::json& d) {
                d["state"]["adoptedAt"] = "2026-03-01T00:00:00Z";
                d["state"]["statisticsStartedAt"] = "2026-03-01T00:00:00Z";
                d["state"]["owned"]["skin.lilac"] = { { "price", 0 }, { "acquiredAt", "2026-03-01T00:00:00Z" } };
            },
            "成就起点缺失。" },
        { "exported 4:59 ahead", [](nlohmann::json& d) { d["exportedAt"] = "2026-03-02T01:04:59Z"; }, "" },
        { "exported 5:01 ahead", [](nlohmann::json& d) { d["exportedAt"] = "2026-03-02T01:05:01Z"; },
            "备份校验失败：备份时间晚于当前时间，请检查系统时钟。" },
        { "schema 9", [](nlohmann::json& d) { d["schemaVersion"] = 9; }, "备份校验失败：不支持的应用或存档版本。" },
        { "device", [](nlohmann::json& d) { d["deviceId"] = "not-a-uuid"; }, "备份校验失败：设备来源标识不一致。" },
        { "nine-byte date",
            [](nlohmann::json& d) {
                nlohmann::json occurrence = nlohmann::json::parse(fixture("occurrence.json"));
                occurrence["localDate"] = "2026-3-02";
                d["taskOccurrences"].push_back(occurrence);
            },
            "委托日期格式无效。" },
        { "extra key", [](nlohmann::json& d) { d["extra"] = true; }, "备份格式无效：" },
    };
    for (const Case& c : cases) {
        nlohmann::json document = good;
        c.tamper(document);
        const std::string before = stored_state();
        const std::int64_t points = restore_points();
        auto result = import_backup(*connection, document.dump(), now);
        if (c.expected.empty()) {
            EXPECT_TRUE(result) << c.name << ": " << result.error();
            continue;
        }
        ASSERT_FALSE(result) << c.name;
        EXPECT_TRUE(result.error().starts_with(c.expected)) << c.name << ": " << result.error();
        EXPECT_EQ(stored_state(), before) << c.name;
        EXPECT_EQ(restore_points(), points) << c.name;
    }
}

// The limit's cases, read with a smaller limit than a backup's 300,000,000 bytes.
TEST_F(BackupImportTest, SizeLimitsOfTheTextAndTheFile)
{
    const std::string good = fixture("import_v8_unadopted.json");
    ImportSteps steps;
    steps.max_bytes = 100'000;
    auto limit = import_backup(*connection, good + std::string(steps.max_bytes - good.size(), ' '), now, steps);
    EXPECT_TRUE(limit) << limit.error();
    auto over = import_backup(*connection, good + std::string(steps.max_bytes + 1 - good.size(), ' '), now, steps);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "备份文件超过 300 MB，无法导入。");

    // The file reader refuses by size before reading: a sparse file one byte beyond the limit holds no
    // text, at the real limit as at the smaller one.
    for (std::size_t max : { kMaxBackupBytes, steps.max_bytes }) {
        const std::string big = dir.file("big.json");
        {
            std::ofstream out(big, std::ios::binary);
            out.seekp(static_cast<std::streamoff>(max));
            out.put(' ');
        }
        auto refused = read_backup_file(big, max);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "备份超过300 MB。");
    }
    const std::string exact = dir.file("exact.json");
    {
        std::ofstream out(exact, std::ios::binary);
        out << good << std::string(steps.max_bytes - good.size(), ' ');
    }
    auto read = read_backup_file(exact, steps.max_bytes);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->size(), steps.max_bytes);
}

// Documents of every schema version, written by hand from the key tables of each version: an adopted pet
// at the moment of its adoption. Each imports; the older ones pass through the catch-up steps their
// version needs and no other.
TEST_F(BackupImportTest, DocumentsOfEverySchemaVersionImportThroughTheirCatchUpSteps)
{
    const Instant later = at("2026-03-02T03:00:00Z"); // 11:00 in Shanghai, two hours after the adoption
    for (std::uint32_t version = 1; version <= 8; ++version) {
        fresh_database();
        std::vector<std::string> ran;
        ImportSteps steps;
        steps.migrate_economy = [&](sql::Connection& c, store::State& s, Instant t) {
            ran.push_back("economy");
            return collection_store::migrate_economy(c, s, t);
        };
        steps.start_task_statistics = [&](sql::Connection& c, store::State& s, Instant t) {
            ran.push_back("statistics");
            return task_statistics::start_task_statistics(c, s, t);
        };
        const std::string name = "import_v" + std::to_string(version) + "_adopted.json";
        const std::int64_t points = restore_points();
        auto snapshot = import_backup(*connection, fixture(name), later, steps);
        ASSERT_TRUE(snapshot) << name << ": " << snapshot.error();
        EXPECT_EQ(snapshot->settings.pet_name, "豆豆") << name;
        EXPECT_EQ(restore_points(), points + 1) << name;
        const std::vector<std::string> expected = version < 6 ? std::vector<std::string> { "economy", "statistics" }
            : version < 7                                     ? std::vector<std::string> { "statistics" }
                                                              : std::vector<std::string> {};
        EXPECT_EQ(ran, expected) << name;

        auto state = store::load_state(*connection);
        ASSERT_TRUE(state) << state.error();
        EXPECT_EQ(state->economy_version, 2U) << name;
        EXPECT_EQ(
            state->statistics_started_at, version < 7 ? std::optional<Instant>(later) : at("2026-03-02T01:00:00Z"))
            << name;
        EXPECT_EQ(state->achievements_start_at, version < 6 ? later : at("2026-03-02T01:00:00Z")) << name;
        // The two working hours since the adoption were settled on the way in: growth only, since the
        // economy pays no work-time coins after its cutoff at the adoption.
        EXPECT_EQ(state->settled_through, later) << name;
        EXPECT_EQ(state->growth_seconds, (std::map<std::string, std::uint64_t> { { "2026-03-02", 7200 } })) << name;
        EXPECT_EQ(state->earned, 0) << name;
    }
}

// A schema-3 document keeps care tasks of the first rules without day plans: the import lays out one
// legacy plan for their date, its template times taken from when the tasks were due.
TEST_F(BackupImportTest, ASchemaThreeDocumentGetsLegacyPlansFromItsTasks)
{
    auto snapshot = import_backup(*connection, fixture("import_v3_adopted.json"), at("2026-03-02T03:00:00Z"));
    ASSERT_TRUE(snapshot) << snapshot.error();
    auto plan = task_statistics::load_task_day_plan(*connection, "2026-03-02");
    ASSERT_TRUE(plan && *plan);
    EXPECT_TRUE((*plan)->legacy);
    EXPECT_EQ((*plan)->created_at, at("2026-03-02T01:00:00Z"));
    ASSERT_EQ((*plan)->templates.size(), 3U);
    EXPECT_EQ((*plan)->templates[0].id, "water");
    EXPECT_EQ((*plan)->templates[0].time, "10:45");
    EXPECT_EQ((*plan)->intervals.size(), 2U);
    // The economy migration moved the open tasks to the current rules; the water task, due at 10:45,
    // ran out at 10:55.
    auto water = task_statistics::load_task_occurrence(*connection, "4b1e8c3a-9d2f-4a6b-8e7c-1f0a3b5d7c91");
    ASSERT_TRUE(water && *water);
    EXPECT_EQ((*water)->rule_version, 2U);
    EXPECT_EQ((*water)->status, "expired");

    // A task whose rule the document does not hold cannot be given a plan.
    fresh_database();
    nlohmann::json document = nlohmann::json::parse(fixture("import_v3_adopted.json"));
    for (nlohmann::json& occurrence : document["taskOccurrences"])
        occurrence["ruleId"] = "9e2a1c3b-4d5e-4f60-8172-93a4b5c6d7e8";
    const std::string before = stored_state();
    auto refused = import_backup(*connection, document.dump(), at("2026-03-02T03:00:00Z"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "委托日历引用缺失。");
    EXPECT_EQ(stored_state(), before);
}

// A schema-3 document kept no completion numbers. On the way in, the completed tasks are put in
// completion order (completion time, then the id of their reward row) and each one still without a
// number gets its position in that order; a number already present stays and still takes its place.
// The stretch task comes first in the document and has the lowest reward row, but was done last; water
// and lunch were done at the same instant and lunch has the lower reward row.
TEST_F(BackupImportTest, ASchemaThreeDocumentNumbersItsCompletionsByTheirPlaceInCompletionOrder)
{
    auto read = read_backup(fixture("import_v3_adopted.json"));
    ASSERT_TRUE(read) << read.error();
    Backup base = *read;
    ASSERT_EQ(base.task_occurrences.size(), 3U);
    std::rotate(base.task_occurrences.begin(), base.task_occurrences.begin() + 2, base.task_occurrences.end());
    struct Done {
        const char* template_id;
        const char* completed_at;
        std::uint64_t growth;
        std::int64_t minor;
        std::int64_t row;
    };
    const std::vector<Done> done { { "stretch", "2026-03-02T07:35:00Z", 10, 2000, 1 },
        { "lunch", "2026-03-02T03:05:00Z", 15, 3000, 2 }, { "water", "2026-03-02T03:05:00Z", 10, 2000, 3 } };
    base.state.task_growth["2026-03-02"] = 35;
    base.state.task_earned = 7000;
    base.state.earned = 7000;
    base.state.balance = 7000;
    std::map<std::string, std::string> ids;
    for (const Done& d : done) {
        for (task_statistics::TaskOccurrence& o : base.task_occurrences) {
            if (o.template_id != d.template_id)
                continue;
            ids[d.template_id] = o.id;
            o.status = "completed";
            o.completed_at = at(d.completed_at);
            o.request_id = std::string("complete-") + d.template_id;
            o.awarded_growth = d.growth;
            o.awarded_minor = d.minor;
            store::Entry row;
            row.id = d.row;
            row.source_key = "task:" + o.id;
            row.kind = "task_reward";
            row.amount = d.minor;
            row.description = std::string("日常陪伴 · ") + d.template_id;
            row.created_at = *o.completed_at;
            row.request_id = o.request_id;
            row.day_key = o.local_date;
            base.entries.push_back(row);
        }
    }
    for (const Done& d : done) {
        const task_statistics::TaskOccurrence& o = *std::find_if(base.task_occurrences.begin(),
            base.task_occurrences.end(), [&](const auto& x) { return x.template_id == d.template_id; });
        auto snapshot = store::build_snapshot(base.state, *o.completed_at, lib::composed_store_steps().snapshot);
        ASSERT_TRUE(snapshot) << snapshot.error();
        task_statistics::TaskActionResult result;
        result.snapshot = *snapshot;
        result.awarded_growth = d.growth;
        result.awarded_minor = std::to_string(d.minor);
        task_statistics::DailyTask task;
        task.id = o.id;
        task.status = "completed";
        task.awarded_growth = d.growth;
        task.awarded_minor = std::to_string(d.minor);
        result.tasks.tasks.push_back(task);
        base.requests.push_back(store::Request { *o.request_id, "[\"task_complete\",\"" + o.id + "\"]",
            task_statistics::write_task_action_result_json(result) });
    }

    struct Case {
        const char* name;
        std::map<std::string, std::uint64_t> given; // numbers the document already carries
        std::map<std::string, std::uint64_t> expected;
    };
    const std::vector<Case> cases {
        { "none numbered", {}, { { "lunch", 1 }, { "water", 2 }, { "stretch", 3 } } },
        { "the last one numbered", { { "stretch", 7 } }, { { "lunch", 1 }, { "water", 2 }, { "stretch", 7 } } },
        { "the middle one numbered high", { { "water", 5 } }, { { "lunch", 1 }, { "water", 5 }, { "stretch", 3 } } },
    };
    for (const Case& c : cases) {
        fresh_database();
        Backup document = base;
        for (task_statistics::TaskOccurrence& o : document.task_occurrences) {
            const auto given = c.given.find(o.template_id);
            if (given != c.given.end())
                o.completed_seq = given->second;
        }
        auto snapshot = import_backup(*connection, write_backup_json(document), at("2026-03-02T08:00:00Z"));
        ASSERT_TRUE(snapshot) << c.name << ": " << snapshot.error();
        for (const auto& [template_id, number] : c.expected) {
            auto stored = task_statistics::load_task_occurrence(*connection, ids.at(template_id));
            ASSERT_TRUE(stored && *stored) << c.name << " " << template_id;
            EXPECT_EQ((*stored)->completed_seq, number) << c.name << " " << template_id;
        }
    }
}

// A backup written before task results were kept compact once their day was over: one day of care
// tasks (a snooze, two completions, a skip and a completion of the skipped task) exported the next
// morning with every task action's whole reply. It imports, and its results of the day that is over
// are kept in their compact form from then on, every other row as it came. The same document with
// those results in their compact form imports as well, and the checks of stored results still find a
// tampered compact one.
TEST_F(BackupImportTest, ABackupWithWholeTaskResultsImportsAndSoDoesItsCompactForm)
{
    const std::string whole = fixture("care_day_full_results.json");
    const Instant next_morning = at("2026-03-03T01:05:00Z");
    const nlohmann::json document = nlohmann::json::parse(whole);
    nlohmann::json compacted = document;
    for (nlohmann::json& request : compacted["requests"]) {
        const nlohmann::json payload = nlohmann::json::parse(request["payload"].get<std::string>());
        if (payload[0] != "task_complete" && payload[0] != "task_snooze" && payload[0] != "task_skip")
            continue;
        auto result = task_statistics::read_task_action_result(request["result"].get<std::string>());
        ASSERT_TRUE(result) << result.error();
        ASSERT_FALSE(result->compact);
        request["result"] = task_statistics::write_compact_task_action_result_json(
            task_statistics::compact_task_action_result(*result, payload[1].get<std::string>()));
    }
    auto imported = import_backup(*connection, whole, next_morning);
    ASSERT_TRUE(imported) << imported.error();
    auto requests = store::load_requests(*connection);
    ASSERT_TRUE(requests) << requests.error();
    ASSERT_EQ(requests->size(), compacted["requests"].size());
    for (std::size_t i = 0; i < requests->size(); ++i)
        EXPECT_EQ((*requests)[i].result, compacted["requests"][i]["result"]) << (*requests)[i].id;

    // Rewrites the compact result of the request `id`.
    const auto tamper
        = [&](const char* id, const std::function<void(task_statistics::CompactTaskActionResult&)>& change) {
              nlohmann::json tampered = compacted;
              for (nlohmann::json& request : tampered["requests"]) {
                  if (request["id"] != id)
                      continue;
                  auto result = task_statistics::read_compact_task_action_result(request["result"].get<std::string>());
                  EXPECT_TRUE(result) << result.error();
                  change(*result);
                  request["result"] = task_statistics::write_compact_task_action_result_json(*result);
              }
              return tampered.dump();
          };
    // The skip's result is read only by the checks of stored snapshots.
    const auto skip = [&](const std::function<void(task_statistics::CompactTaskActionResult&)>& change) {
        return tamper("skip-1", change);
    };
    struct Case {
        const char* name;
        std::string text;
        std::string expected; // empty: imports
    };
    const Case cases[] = {
        { "compact as written", compacted.dump(), "" },
        { "a later revision than the state's",
            skip([](task_statistics::CompactTaskActionResult& r) { r.snapshot.revision += 100; }),
            "备份校验失败：历史请求快照不一致。" },
        { "a balance that is not earned less spent",
            skip([](task_statistics::CompactTaskActionResult& r) { r.snapshot.wallet.balance_minor = "1"; }),
            "备份校验失败：历史请求快照不一致。" },
        { "six minutes ahead of the import",
            skip([](task_statistics::CompactTaskActionResult& r) { r.snapshot.now = "2026-03-03T01:11:00+00:00"; }),
            "备份校验失败：历史请求时间无效。" },
        // The statistics evidence of a completion is proven by its task shown completed and enabled.
        { "a completion whose task is shown switched off",
            tamper(
                "complete-2", [](task_statistics::CompactTaskActionResult& r) { r.tasks.tasks.at(0).enabled = false; }),
            "备份校验失败：健康统计证据无效。" },
    };
    for (const Case& c : cases) {
        fresh_database();
        auto result = import_backup(*connection, c.text, next_morning);
        if (c.expected.empty())
            EXPECT_TRUE(result) << c.name << ": " << result.error();
        else
            EXPECT_EQ(result ? std::string("imported") : result.error(), c.expected) << c.name;
    }
}

TEST(BackupHistoricPrices, VersionZeroAndOne)
{
    EXPECT_EQ(*collection_store::historic_item_price("head.beret", 0), 12000);
    EXPECT_EQ(collection_store::historic_item_price("head.dragon", 0).error(), "历史目录不包含该可购部件。");
    EXPECT_EQ(*collection_store::historic_item_price("head.dragon", 1), 22000);
    EXPECT_EQ(collection_store::historic_item_price("skin.peach", 2).error(), "不支持的历史目录版本。");
    EXPECT_EQ(*collection_store::historic_item_price("skin.lilac", 0), 0);
}

} // namespace
} // namespace app::native_backup
