/*
 * Migrates fixture databases of schema versions 1 to 7 up to version 8 and checks what each
 * version ends up with. The SchemaMigration fixture owns a temporary folder holding one database
 * file. Each case deletes that file, builds a fresh fixture of the wanted version, and opens it
 * through open_store with the composed store steps and hooks whose clock is fixed, so every time
 * the migration writes is known in advance. The checks cover the ledger rebuild, the restore point
 * and its form, and the state keys. They also check that a failing step or invalid stored data
 * leaves the file byte for byte as it was, and that opening a second time changes nothing.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/time/rfc3339.hpp"
#include "lib/app/composed_store_steps.hpp"
#include "store/open_store.hpp"
#include "store/schema_fixtures.hpp"
#include "support/temp_dir.hpp"

namespace app::store {
namespace {

using testing::execute;
using testing::kFixtureAdoptedAt;
using testing::kFixtureNow;
using testing::make_schema_fixture;
using testing::open_plain;
using testing::query_text;
using testing::read_file;

// The migration clock used by every test unless a case moves it. kFixtureNow is the same constant
// the expected timestamps compare against.
Instant fixture_now()
{
    return *parse_rfc3339(kFixtureNow);
}

MigrationHooks hooks_at(Instant now)
{
    // The clock always returns now, so restore points and start times written during migration
    // take this exact value.
    return lib::composed_migration_hooks([now] { return now; });
}

std::set<std::string> keys_of(const nlohmann::json& object)
{
    // A sorted set, so key comparisons ignore the order the document uses.
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.insert(key);
    return keys;
}

// The top-level keys of a restore point taken from a version 1 or 2 file. The two sets below add
// the keys of versions 3–4 and of 5 and up, as the check on keys_of expects.
const std::set<std::string> kSevenKeys { "app", "schemaVersion", "deviceId", "exportedAt", "state", "entries",
    "requests" };
// keys is taken by value, so each derived set leaves its base set unchanged.
std::set<std::string> with(std::set<std::string> keys, std::initializer_list<const char*> more)
{
    keys.insert(more.begin(), more.end());
    return keys;
}
const std::set<std::string> kTenKeys = with(kSevenKeys, { "taskSchedule", "taskOccurrences", "taskDayPlans" });
const std::set<std::string> kTwelveKeys = with(kTenKeys, { "manualReminders", "manualRequests" });

class SchemaMigration : public ::testing::Test {
protected:
    std::string path() const { return m_dir.file("tolv-assistant.sqlite3"); }

    std::string rootpage_of_ledger()
    {
        // A plain open, so reading the ledger's root page does not itself start a migration.
        sql::Connection db = open_plain(path());
        // A different rootpage after migrating shows that wallet_entries was created again, not
        // altered in place.
        return query_text(db, "SELECT rootpage FROM sqlite_master WHERE name='wallet_entries'");
    }

    sql::Connection migrate(Instant now = fixture_now())
    {
        // EXPECT rather than ASSERT, so the open error is printed with the failure.
        auto opened = open_store(path(), lib::composed_store_steps(), hooks_at(now));
        EXPECT_TRUE(opened) << opened.error();
        return std::move(*opened);
    }

    // Everything a start could change, in a stable order.
    std::string content(sql::Connection& db)
    {
        // Each query's single text is joined with newlines. The subqueries with ORDER BY make
        // group_concat's order repeatable, and including sqlite_master's SQL makes any schema
        // change visible.
        std::string out;
        for (const char* sql : { "PRAGMA user_version", "SELECT json FROM app_state",
                 "SELECT group_concat(id||created_at||json,'|') FROM restore_backups",
                 "SELECT group_concat(id||json,'|') FROM (SELECT * FROM task_occurrences ORDER BY id)",
                 "SELECT group_concat(json,'|') FROM (SELECT * FROM task_day_plans ORDER BY local_date)",
                 "SELECT group_concat(id||source_key||amount,'|') FROM wallet_entries",
                 "SELECT group_concat(type||name||IFNULL(sql,''),'|') FROM (SELECT * FROM sqlite_master ORDER BY "
                 "name)" })
            out += query_text(db, sql) + "\n";
        return out;
    }

    app::testing::TempDir m_dir;
};

TEST_F(SchemaMigration, EachVersionTakesTheStepsItNeeds)
{
    // Every older version, each with and without an adoption time.
    for (int version = 1; version <= 7; ++version) {
        for (bool adopted : { true, false }) {
            SCOPED_TRACE(std::to_string(version) + (adopted ? " adopted" : " not adopted"));
            // Deleting first ensures each case migrates a freshly built file.
            std::filesystem::remove(path());
            make_schema_fixture(path(), version, adopted);
            const std::string ledger_before = rootpage_of_ledger();
            sql::Connection db = migrate();

            // Every version ends at user_version 8 in WAL journal mode.
            EXPECT_EQ(query_text(db, "PRAGMA user_version"), "8");
            EXPECT_EQ(query_text(db, "PRAGMA journal_mode"), "wal");
            // The ledger is rebuilt (a new table, the same rows) only below version 3.
            EXPECT_EQ(query_text(db, "SELECT rootpage FROM sqlite_master WHERE name='wallet_entries'") != ledger_before,
                version < 3);
            // Whether or not the table was rebuilt, its definition ends up containing task_reward.
            EXPECT_NE(query_text(db, "SELECT sql FROM sqlite_master WHERE name='wallet_entries'").find("task_reward"),
                std::string::npos);

            // Files from version 4 onward always get a restore point; older files get one only
            // when adopted.
            const bool restore_point = version >= 4 || adopted;
            ASSERT_EQ(query_text(db, "SELECT COUNT(*) FROM restore_backups"), restore_point ? "1" : "0");
            if (restore_point) {
                // The restore point's creation time is the hooks' clock in RFC 3339 form.
                EXPECT_EQ(query_text(db, "SELECT created_at FROM restore_backups"), "2026-03-20T03:05:00+00:00");
                nlohmann::json document = nlohmann::json::parse(query_text(db, "SELECT json FROM restore_backups"));
                // The restore point keeps the version it was taken from, not the target 8.
                EXPECT_EQ(document["schemaVersion"], version);
                EXPECT_EQ(document["exportedAt"], kFixtureNow);
                EXPECT_EQ(keys_of(document), version <= 2 ? kSevenKeys : version <= 4 ? kTenKeys : kTwelveKeys);
            }

            nlohmann::json state = nlohmann::json::parse(query_text(db, "SELECT json FROM app_state"));
            EXPECT_EQ(state["economyVersion"], 2);
            // The economy migration only below 6, the statistics start only below 7 (at the migration's
            // time); later versions keep what they had.
            EXPECT_EQ(state["achievementsStartAt"],
                !adopted ? (version < 6 ? nlohmann::json() : nlohmann::json(kFixtureAdoptedAt))
                         : (version < 6 ? kFixtureNow : kFixtureAdoptedAt));
            // Only adopted files get a statistics start. It is set at the migration time below
            // version 7 and stays at the adoption time at version 7.
            EXPECT_EQ(state["statisticsStartedAt"],
                !adopted ? nlohmann::json() : nlohmann::json(version < 7 ? kFixtureNow : kFixtureAdoptedAt));
            // Task tables exist from version 3. Every date with an occurrence must have a day
            // plan, no completed occurrence may keep completedSeq 0, and every occurrence must
            // carry statisticsEvidence.
            if (version >= 3) {
                EXPECT_EQ(query_text(db,
                              "SELECT COUNT(*) FROM (SELECT DISTINCT local_date FROM task_occurrences) "
                              "WHERE local_date NOT IN (SELECT local_date FROM task_day_plans)"),
                    "0");
                EXPECT_EQ(query_text(db,
                              "SELECT COUNT(*) FROM task_occurrences WHERE json_extract(json,'$.status')='completed' "
                              "AND json_extract(json,'$.completedSeq')=0"),
                    "0");
                EXPECT_EQ(query_text(db,
                              "SELECT COUNT(*) FROM task_occurrences WHERE json_extract(json,'$.statisticsEvidence') "
                              "IS NULL"),
                    "0");
            }
        }
    }
}

TEST_F(SchemaMigration, RestorePointsKeepTheFormOfTheirVersion)
{
    // One row per fixture version, saying which fields the stored restore point keeps, which is
    // the form the file had before migrating.
    struct Case {
        int version;
        bool rule_calendar; // rules carry calendarPolicy and calendarSnapshot
        bool task_totals; // state carries taskEarned
        bool economy_keys; // occurrences and state carry the keys of schema 6
        bool statistics; // occurrences carry statisticsEvidence
    };
    // Calendar fields appear from version 2, task totals from 3, economy keys from 6, and
    // statistics evidence from 7.
    for (const Case& c : std::vector<Case> { { 1, false, false, false, false }, { 2, true, false, false, false },
             { 3, true, true, false, false }, { 4, true, true, false, false }, { 5, true, true, false, false },
             { 6, true, true, true, false }, { 7, true, true, true, true } }) {
        SCOPED_TRACE(c.version);
        std::filesystem::remove(path());
        make_schema_fixture(path(), c.version);
        sql::Connection db = migrate();
        nlohmann::json document = nlohmann::json::parse(query_text(db, "SELECT json FROM restore_backups"));
        const nlohmann::json& state = document["state"];
        EXPECT_EQ(state["rules"][0].contains("calendarPolicy"), c.rule_calendar);
        EXPECT_EQ(state["rules"][0].contains("calendarSnapshot"), c.rule_calendar);
        EXPECT_EQ(state.contains("taskEarned"), c.task_totals);
        EXPECT_EQ(state.contains("economyVersion"), c.economy_keys);
        EXPECT_EQ(state["equipment"].contains("clothes"), c.economy_keys);
        EXPECT_EQ(state.contains("statisticsStartedAt"), c.statistics);
        EXPECT_EQ(state["adoptedAt"], kFixtureAdoptedAt);
        // The fixture's ledger holds 55 rows below version 3 and 82 from version 3 on.
        EXPECT_EQ(document["entries"].size(), c.version < 3 ? 55u : 82u);
        // A stored result that is not JSON stays as it was, byte for byte.
        EXPECT_EQ(document["requests"][1]["result"], "不是 JSON 的旧回执");
        if (c.version >= 3) {
            const nlohmann::json& occurrences = document["taskOccurrences"];
            ASSERT_FALSE(occurrences.empty());
            EXPECT_EQ(occurrences[0].contains("ruleVersion"), c.economy_keys);
            EXPECT_EQ(occurrences[0].contains("statisticsEvidence"), c.statistics);
            // Assembled after the task records were completed: numbered, and a plan for every day.
            EXPECT_EQ(document["taskDayPlans"].size(), 15u);
            // Every completed occurrence carries a completedSeq above zero.
            for (const nlohmann::json& o : occurrences) {
                if (o["status"] == "completed") {
                    EXPECT_GT(o["completedSeq"], 0) << o["id"];
                }
            }
        }
    }
}

TEST_F(SchemaMigration, AFailureAtAnyStepLeavesTheFileAsItWas)
{
    const std::string kInjected = "注入的失败";
    // Replaces the one named hook with a function that takes any arguments and returns the
    // injected error. An empty or unmatched name leaves all hooks in place, which the data-damage
    // cases rely on.
    auto failing_step = [&](MigrationHooks& hooks, const std::string& step) {
        auto fail_with = [text = kInjected](auto&&...) -> Result<void> { return fail(text); };
        if (step == "restore point before changes")
            hooks.restore_point_before_changes = fail_with;
        else if (step == "task records")
            hooks.migrate_task_records = fail_with;
        else if (step == "restore point after task tables")
            hooks.restore_point_after_task_tables = fail_with;
        else if (step == "legacy restore point")
            hooks.restore_point_legacy_backup = fail_with;
        else if (step == "economy")
            hooks.migrate_economy = fail_with;
        else if (step == "statistics")
            hooks.start_task_statistics = fail_with;
        else if (step == "calendars")
            hooks.upgrade_rule_calendars = fail_with;
    };
    struct Case {
        int version;
        const char* step;
        // An empty string means no damage. The last four cases give a malformed local date, an
        // occurrence pointing at a rule that does not exist, a user_version above 8, and an
        // overwritten stored balance, so the store's own checks fail rather than a hook.
        const char* sql; // damage done to the fixture first, if any
        std::string error;
    };
    const std::vector<Case> cases = {
        { 1, "restore point before changes", "", kInjected },
        { 2, "statistics", "", kInjected },
        { 3, "task records", "", kInjected },
        { 4, "restore point after task tables", "", kInjected },
        { 5, "legacy restore point", "", kInjected },
        { 5, "economy", "", kInjected },
        { 6, "statistics", "", kInjected },
        { 7, "calendars", "", kInjected },
        { 4, "",
            "UPDATE task_occurrences SET local_date='2026-3-09',json=json_set(json,'$.localDate','2026-3-09') "
            "WHERE id='water-0309'",
            "委托日期格式无效。" },
        { 3, "", "UPDATE task_occurrences SET json=json_set(json,'$.ruleId','gone') WHERE local_date='2026-03-02'",
            "委托日历引用缺失。" },
        { 1, "", "PRAGMA user_version=9", "此存档由更新版本创建，请更新客户端后再打开。" },
        { 2, "", "UPDATE app_state SET json=json_set(json,'$.balance',1)", "本地钱包汇总不一致，请恢复有效备份。" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + c.step + c.sql);
        std::filesystem::remove(path());
        make_schema_fixture(path(), c.version);
        // Tests for an empty C string rather than comparing with "".
        if (*c.sql != '\0') {
            // The damage is written through a plain connection that closes at the end of this
            // block, before the file bytes are taken.
            sql::Connection db = open_plain(path());
            execute(db, c.sql);
        }
        // The exact bytes before the failing open, compared after it.
        const std::string before = read_file(path());
        MigrationHooks hooks = hooks_at(fixture_now());
        failing_step(hooks, c.step);
        auto opened = open_store(path(), lib::composed_store_steps(), hooks);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), c.error);
        EXPECT_TRUE(read_file(path()) == before) << "the file changed";
        // A failed open must not leave a WAL side file behind either.
        EXPECT_FALSE(std::filesystem::exists(path() + "-wal"));
    }
}

TEST_F(SchemaMigration, ASecondStartChangesNothing)
{
    // One version from each step range, from oldest to newest.
    for (int version : { 1, 3, 5, 7 }) {
        SCOPED_TRACE(version);
        std::filesystem::remove(path());
        make_schema_fixture(path(), version);
        std::string first;
        {
            // This connection closes at the end of the block, before the second open.
            sql::Connection db = migrate();
            first = content(db);
        }
        // An hour later: if any step ran again or rewrote a timestamp, the content would differ.
        sql::Connection again = migrate(fixture_now().plus_seconds(3600));
        EXPECT_EQ(content(again), first);
    }
}

} // namespace
} // namespace app::store
