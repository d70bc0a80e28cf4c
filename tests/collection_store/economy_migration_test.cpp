/*
 * Tests migrate_economy, which moves a stored state and its task occurrences from the first
 * economy to version 2. Each test builds a state with old_state or a store helper and writes rows
 * through the fixture's database. It then runs the migration at a chosen time and compares the
 * state and the reloaded occurrences with the expected results. Open occurrences are rewritten
 * under the newer rule versions, and snooze replies logged in the requests table serve as proof of
 * when a snooze happened. Closed or already current occurrences, and a repeat run, must leave
 * every row untouched.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/time/rfc3339.hpp"
#include "collection_store/economy_migration.hpp"
#include "store/operation_frame_fixture.hpp"
#include "support/composed_store.hpp"
#include "task_statistics/task_records_json.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::collection_store {
namespace {

using store::testing::at;
using task_statistics::TaskOccurrence;

// Water due 10:30 on Monday 9 March 2026 in Shanghai.
constexpr char kDue[] = "2026-03-09T02:30:00Z";

// Every time in these tests is an offset from the water task's due time, so the case table can be
// read in seconds; for example, due_plus(600) is 02:40:00Z.
Instant due_plus(std::int64_t seconds)
{
    return at(kDue).plus_seconds(seconds);
}

// A state as the first economy left it: adopted, settled up to a point, no achievement record, no
// character collection.
store::State old_state()
{
    store::State state = store::testing::adopted_state(at("2026-03-02T00:00:00Z"), 1);
    // settled_through and last_clock are the same instant, 10:00 on 6 March, which the first test
    // expects back as the working time.
    state.settled_through = at("2026-03-06T10:00:00Z");
    state.last_clock = at("2026-03-06T10:00:00Z");
    // These lines clear everything the migration is expected to fill in: the coin cutoff, the
    // achievement start and timezone, the per-character outfits and the tolv grant. The straw hat
    // gives the outfit copied into equipment_by_character something to show.
    state.work_coin_cutoff.reset();
    state.achievements_start_at.reset();
    state.achievement_timezone.reset();
    state.equipment_by_character.clear();
    state.owned.erase("character.tolv");
    state.equipment.head = "hat.straw";
    return state;
}

// An open occurrence of the first task rules.
TaskOccurrence old_task(const char* status = "pending")
{
    TaskOccurrence o;
    o.id = "o1";
    o.template_id = "water";
    o.local_date = "2026-03-09";
    o.timezone = "Asia/Shanghai";
    o.rule_id = "rule";
    o.due_at = at(kDue);
    // Under the first rules the deadline is 1800 s after the due time; occurrences rewritten in
    // these tests end with a 600 s window instead.
    o.deadline = due_plus(1800);
    o.created_at = at("2026-03-09T01:00:00Z");
    o.status = status;
    o.reward_growth = 10;
    o.reward_minor = 2000;
    // rule_version 1 marks this occurrence as old; the version-2 occurrence in a later test shows
    // that such rows are left alone.
    o.rule_version = 1;
    return o;
}

class EconomyMigration : public store::testing::StoreFixture {
protected:
    EconomyMigration()
        : StoreFixture(app::testing::open_composed_store)
    {
    }

    void save(const TaskOccurrence& o) { ASSERT_TRUE(task_statistics::save_task_occurrence(db(), o)); }

    // A logged snooze of o1 whose stored reply shows it snoozed at `s` (or with the status given).
    void log_snooze(const std::string& id, Instant s, const char* status = "snoozed")
    {
        // The row is shaped like a logged task_snooze reply: the snapshot time is the snooze time
        // s and, only when the status is snoozed, snoozed_until is s + 600. So a snooze at due+300
        // proves a window ending at due+900.
        task_statistics::TaskActionResult result;
        result.snapshot.now = format_rfc3339_z(s);
        task_statistics::DailyTask task;
        task.id = "o1";
        task.template_id = "water";
        task.status = status;
        task.due_at = format_rfc3339_offset(at(kDue));
        if (std::string(status) == "snoozed")
            task.snoozed_until = format_rfc3339_offset(s.plus_seconds(600));
        result.tasks.tasks.push_back(task);
        auto insert = db().prepare("INSERT INTO requests(id,payload,result) VALUES(?1,?2,?3)");
        ASSERT_TRUE(insert);
        // The payload names task_snooze on o1, and the result JSON is the stored reply that the
        // migration reads back.
        insert->bind(1, id).bind(2, R"(["task_snooze","o1"])").bind(3, write_task_action_result_json(result));
        ASSERT_TRUE(insert->run());
    }

    TaskOccurrence stored(const std::string& id = "o1")
    {
        auto loaded = task_statistics::load_task_occurrence(db(), id);
        // Both the result and the optional inside it are checked, with the occurrence id named in
        // the failure message.
        EXPECT_TRUE(loaded && *loaded) << id;
        return **loaded;
    }

    std::string stored_text(const std::string& id = "o1")
    {
        // The raw stored JSON lets tests prove a row was not rewritten at all, not merely that it
        // reloads equal.
        return store::testing::query_text(db(), "SELECT json FROM task_occurrences WHERE id='" + id + "'");
    }

    // SQLite's total_changes counts every row changed on this connection, so an unchanged count
    // after a run proves that nothing was written.
    std::int64_t total_changes() { return std::stoll(store::testing::query_text(db(), "SELECT total_changes()")); }
};

TEST_F(EconomyMigration, AdoptedStateStartsTheEconomyAtTheWorkingTime)
{
    store::State state = old_state();
    state.equipment_by_character["tolv"] = domain::Equipment {}; // replaced whatever it held
    // The clock ran ahead of `now` once: the working time is the later of the two.
    ASSERT_TRUE(migrate_economy(db(), state, at("2026-03-06T09:00:00.500Z")));
    // now is 09:00:00.5 but last_clock is 10:00, so 10:00 becomes both the coin cutoff and the
    // achievement start.
    EXPECT_EQ(state.economy_version, 2u);
    EXPECT_EQ(state.work_coin_cutoff, at("2026-03-06T10:00:00Z"));
    EXPECT_EQ(state.achievements_start_at, at("2026-03-06T10:00:00Z"));
    EXPECT_EQ(state.achievement_timezone, "Asia/Shanghai");
    EXPECT_EQ(state.active_character_id, "tolv");
    EXPECT_EQ(state.equipment_by_character.at("tolv"), state.equipment);
    // The missing tolv grant is added at price 0 with source initial, dated to the adoption on 2
    // March rather than to the working time.
    EXPECT_EQ(state.owned.at("character.tolv"),
        (store::Owned { 0, at("2026-03-02T00:00:00Z"), std::nullopt, "initial", std::nullopt }));

    // Already owned: the grant keeps its price and time, the outfit is replaced all the same.
    store::State owning = old_state();
    owning.owned["character.tolv"] = store::Owned { 500, at("2026-03-03T00:00:00Z"), "req", "collection", "g" };
    owning.equipment_by_character["tolv"] = domain::Equipment {};
    ASSERT_TRUE(migrate_economy(db(), owning, at("2026-03-09T00:00:00Z")));
    EXPECT_EQ(owning.owned.at("character.tolv").price, 500);
    EXPECT_EQ(owning.owned.at("character.tolv").acquired_at, at("2026-03-03T00:00:00Z"));
    EXPECT_EQ(owning.equipment_by_character.at("tolv"), owning.equipment);
}

TEST_F(EconomyMigration, StatesWithNothingToCatchUpKeepTheirOccurrences)
{
    save(old_task());
    const std::string before = stored_text();

    // Never adopted: the version and the (absent) cutoff, nothing more.
    store::State fresh = store::default_state();
    fresh.economy_version = 1;
    store::State expected = fresh;
    expected.economy_version = 2;
    // A default state was never adopted, so the only change allowed is the version bump, and the
    // stored occurrence text must stay byte for byte the same.
    ASSERT_TRUE(migrate_economy(db(), fresh, at("2026-03-09T00:00:00Z")));
    EXPECT_EQ(fresh, expected);
    EXPECT_EQ(stored_text(), before);

    // Adopted under economy 2 with its achievement record: nothing at all.
    store::State current = store::testing::adopted_state(at("2026-03-02T00:00:00Z"));
    const store::State unchanged = current;
    ASSERT_TRUE(migrate_economy(db(), current, at("2026-03-09T00:00:00Z")));
    EXPECT_EQ(current, unchanged);
    EXPECT_EQ(stored_text(), before);

    // Economy 2 but adopted without the record (an interrupted upgrade): caught up like economy 1.
    store::State halfway = old_state();
    halfway.economy_version = 2;
    // last_clock is 6 March 10:00 and now is 9 March 00:00, so now, the later of the two, becomes
    // the achievement start and migrated_at.
    ASSERT_TRUE(migrate_economy(db(), halfway, at("2026-03-09T00:00:00Z")));
    EXPECT_EQ(halfway.achievements_start_at, at("2026-03-09T00:00:00Z"));
    // The untouched pending occurrence moves to rule 2, is available at its due time and gets a
    // deadline of due+600 in place of due+1800.
    EXPECT_EQ(stored(), [] {
        TaskOccurrence o = old_task();
        o.rule_version = 2;
        o.available_at = o.due_at;
        o.deadline = due_plus(600);
        o.migrated_at = at("2026-03-09T00:00:00Z");
        return o;
    }());
}

TEST_F(EconomyMigration, OpenOccurrencesAreRewrittenUnderTheCurrentRules)
{
    struct Case {
        const char* name;
        const char* status;
        std::optional<std::int64_t> snoozed_until; // seconds after the due time
        std::optional<std::int64_t> reminded; // seconds after the due time
        std::vector<std::pair<std::int64_t, const char*>> snoozes; // logged snooze replies
        std::int64_t t; // the migration time, seconds after the due time
        // rule_version through proof are the expected results after the migration has run.
        std::uint32_t rule_version;
        std::uint32_t snooze_count;
        std::int64_t available; // seconds after the due time
        std::int64_t deadline;
        const char* new_status;
        std::optional<std::string> proof;
    };
    // A logged snooze at due+300 proves a window to due+900 with a deadline at due+1500, and those
    // rows end on rule 2. Rows that show a snooze or a reminder but no matching reply end on rule
    // 3, with one snooze counted and the plain 0–600 window. A snooze at 1801 falls after the old
    // 1800 deadline, and a stored snoozedUntil of 1000 disagrees with the proven 900. Reaching the
    // deadline exactly counts as expired, as the rows at 600 and 1500 show.
    const std::vector<Case> cases = {
        { "untouched, due later", "pending", {}, {}, {}, -3600, 2, 0, 0, 600, "pending", {} },
        { "untouched, 600 s past due", "pending", {}, {}, {}, 600, 2, 0, 0, 600, "expired", {} },
        { "proven snooze, still snoozed", "snoozed", 900, {}, { { 300, "snoozed" } }, 600, 2, 1, 900, 1500, "snoozed",
            "r1" },
        { "proven snooze, available", "snoozed", 900, {}, { { 300, "snoozed" } }, 900, 2, 1, 900, 1500, "pending",
            "r1" },
        { "proven snooze, at its deadline", "snoozed", 900, {}, { { 300, "snoozed" } }, 1500, 2, 1, 900, 1500,
            "expired", "r1" },
        { "proven snooze without a stored snoozedUntil", "pending", {}, {}, { { 300, "snoozed" } }, 600, 2, 1, 900,
            1500, "snoozed", "r1" },
        { "the latest of two proofs wins", "snoozed", {}, {}, { { 100, "snoozed" }, { 300, "snoozed" } }, 600, 2, 1,
            900, 1500, "snoozed", "r2" },
        { "snooze too late to prove", "snoozed", 2401, {}, { { 1801, "snoozed" } }, 1900, 3, 1, 0, 600, "expired", {} },
        { "reply shows it not snoozed", "pending", {}, {}, { { 300, "pending" } }, 400, 3, 1, 0, 600, "pending", {} },
        { "proof against another snoozedUntil", "snoozed", 1000, {}, { { 300, "snoozed" } }, 400, 3, 1, 0, 600,
            "pending", {} },
        { "reminded, never snoozed", "pending", {}, 0, {}, 100, 3, 1, 0, 600, "pending", {} },
        { "snooze used, due later", "pending", {}, -120, {}, -600, 3, 1, 0, 600, "snoozed", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty tables, so replies from an earlier case cannot be matched as
        // proof.
        store::testing::execute(db(), "DELETE FROM task_occurrences;DELETE FROM requests");
        TaskOccurrence o = old_task(c.status);
        if (c.snoozed_until)
            o.snoozed_until = due_plus(*c.snoozed_until);
        if (c.reminded)
            o.reminded_at = due_plus(*c.reminded);
        save(o);
        int n = 0;
        for (const auto& [seconds, status] : c.snoozes)
            log_snooze("r" + std::to_string(++n), due_plus(seconds), status);

        store::State state = old_state();
        // Without last_clock the working time is t itself, so migrated_at must equal t.
        state.last_clock.reset();
        const Instant t = due_plus(c.t);
        auto migrated = migrate_economy(db(), state, t);
        ASSERT_TRUE(migrated) << migrated.error();

        TaskOccurrence after = stored();
        EXPECT_EQ(after.rule_version, c.rule_version);
        EXPECT_EQ(after.snooze_count, c.snooze_count);
        EXPECT_EQ(after.available_at, due_plus(c.available));
        EXPECT_EQ(after.deadline, due_plus(c.deadline));
        EXPECT_EQ(after.status, c.new_status);
        EXPECT_EQ(after.migrated_at, t);
        EXPECT_EQ(after.snooze_request_id, c.proof);
        if (c.proof) {
            // A proven snooze is restored as a 600 s span ending at available: with available at
            // 900, snoozed_at is due+300, the logged time.
            EXPECT_EQ(after.snoozed_at, due_plus(c.available - 600));
            EXPECT_EQ(after.snoozed_until, due_plus(c.available));
        } else {
            EXPECT_FALSE(after.snoozed_at);
            EXPECT_FALSE(after.snoozed_until);
        }
        // What the migration does not own stays.
        EXPECT_EQ(after.due_at, o.due_at);
        EXPECT_EQ(after.reminded_at, o.reminded_at);
        EXPECT_EQ(after.reward_minor, o.reward_minor);
    }
}

TEST_F(EconomyMigration, ClosedAndCurrentOccurrencesAndASecondRunChangeNothing)
{
    std::vector<TaskOccurrence> kept;
    // Closed occurrences keep even a stored snoozedUntil, and the migration must not touch them.
    for (const char* status : { "completed", "skipped", "expired" }) {
        TaskOccurrence o = old_task(status);
        o.id = status;
        o.template_id = status;
        o.snoozed_until = due_plus(900);
        kept.push_back(o);
    }
    TaskOccurrence current = old_task();
    current.id = "current";
    current.template_id = "stretch";
    current.rule_version = 2;
    current.available_at = current.due_at;
    kept.push_back(current);
    for (const TaskOccurrence& o : kept)
        save(o);
    // o1 is the only open rule-1 occurrence, with a snooze proven at due+300, so it is the only
    // row the first run may rewrite.
    save(old_task("snoozed"));
    log_snooze("r1", due_plus(300));

    store::State state = old_state();
    ASSERT_TRUE(migrate_economy(db(), state, due_plus(400)));
    for (const TaskOccurrence& o : kept)
        EXPECT_EQ(stored(o.id), o) << o.id;
    EXPECT_EQ(stored().snooze_request_id, "r1");

    // The second run comes at a much later time, due+5000, yet it must change neither the state
    // nor any row.
    const store::State once = state;
    const std::int64_t before = total_changes();
    ASSERT_TRUE(migrate_economy(db(), state, due_plus(5000)));
    EXPECT_EQ(state, once);
    EXPECT_EQ(total_changes(), before);
}

TEST_F(EconomyMigration, AnOccurrenceThatDoesNotReadStopsTheMigration)
{
    // A row whose JSON holds only an id cannot be read as an occurrence, so the whole migration
    // must fail and name the missing field.
    store::testing::execute(db(),
        "INSERT INTO task_occurrences(id,template_id,local_date,slot_key,json) "
        "VALUES('x','water','2026-03-09','a','{\"id\":\"x\"}')");
    store::State state = old_state();
    auto migrated = migrate_economy(db(), state, at("2026-03-09T00:00:00Z"));
    ASSERT_FALSE(migrated);
    EXPECT_NE(migrated.error().find("missing field"), std::string::npos) << migrated.error();
}

} // namespace
} // namespace app::collection_store
