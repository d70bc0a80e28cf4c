/*
 * Checks the backup validation of care tasks against data that the real task operations write.
 * Each fixture test adopts a pet in a composed store and drives a morning through
 * apply_task_action and save_task_schedule: completions, skips, snoozes or a schedule change. It
 * then reads every table the checks use into a Document. Copies of that Document are tampered with
 * one way each and handed to validate_backup_tasks at a chosen import time, and each must pass or
 * fail with exactly the expected text. The last test builds one occurrence by hand and checks it
 * alone through validate_backup_task_evidence.
 */
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json/value_reader.hpp"
#include "base/time/rfc3339.hpp"
#include "store/operation_frame_fixture.hpp"
#include "store/request_log.hpp"
#include "store/wallet_ledger.hpp"
#include "support/composed_store.hpp"
#include "task_replanning/backup_task_checks.hpp"
#include "task_replanning/task_operations.hpp"
#include "task_statistics/compact_action_result.hpp"
#include "task_statistics/task_records_json.hpp"
#include "task_statistics/task_schedule.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::task_replanning {
namespace {

namespace ts = task_statistics;
using store::testing::at;

// The failure text the cases expect when an occurrence, a reward ledger row or a growth figure
// does not agree with the rest of the document.
constexpr char kM[] = "备份校验失败：委托实例、奖励流水或成长记录不一致。";
// The adoption instant: midnight UTC on 1 March, a day before the Monday the tests act on.
constexpr char kAdoption[] = "2026-03-01T00:00:00Z";

// The care-task part of a backup, read from the tables the real operations wrote.
struct Document {
    // The newest schema the checks are tested under; cases lower it to 7 or 2 to reach the rules
    // of older documents.
    std::uint32_t schema_version = 8;
    store::State state;
    std::optional<ts::TaskSchedule> schedule;
    std::vector<ts::TaskOccurrence> occurrences;
    std::vector<ts::TaskDayPlan> plans;
    std::vector<store::Entry> entries;
    std::vector<store::Request> requests;

    // Runs the whole task check over this document as of `now`, the import time that the time
    // bounds are measured from.
    Result<void> check(Instant now) const
    {
        return validate_backup_tasks(
            TaskBackupView { schema_version, state, schedule, occurrences, plans, entries, requests }, now);
    }

    // Finds an occurrence by template and slot key so a case can change it in place; a miss
    // records a test failure and returns the first occurrence so the case can still run.
    ts::TaskOccurrence& occurrence(const std::string& template_id, const std::string& slot)
    {
        for (ts::TaskOccurrence& o : occurrences)
            if (o.template_id == template_id && o.slot_key == slot)
                return o;
        ADD_FAILURE() << template_id << " " << slot;
        return occurrences.front();
    }

    // The same lookup for the request log, by request id such as "s1" or "save-1".
    store::Request& request(const std::string& id)
    {
        for (store::Request& r : requests)
            if (r.id == id)
                return r;
        ADD_FAILURE() << id;
        return requests.front();
    }
};

// Monday 2 March 2026 in Shanghai (UTC+8), working 09:00-12:00 and 13:30-18:00; water and stretch
// every 30 work minutes.
class BackupTaskChecks : public store::testing::StoreFixture {
protected:
    // Opens the store with the program's composed steps, since the task operations under test run
    // the care-task refresh through the store.
    BackupTaskChecks()
        : StoreFixture(app::testing::open_composed_store)
    {
    }

    void SetUp() override
    {
        StoreFixture::SetUp();
        // Stores an adopted state with kAdoption as its adoption time before any test body lists
        // tasks.
        store(store::testing::adopted_state(at(kAdoption)));
    }

    // The id the day's view gives a task, found by template and slot key; "work:60" is due at
    // 10:00, 60 work minutes after 09:00.
    std::string task_id(const ts::DailyTasks& view, const std::string& template_id, const std::string& slot)
    {
        for (const ts::DailyTask& t : view.tasks)
            if (t.template_id == template_id && t.slot_key == slot)
                return t.id;
        ADD_FAILURE() << template_id << " " << slot;
        return "";
    }

    // Applies one action at `when` under `request` as its request id, so later lookups and
    // tampering can find the stored reply. ASSERT_TRUE inside this void helper ends only the
    // helper, not the test.
    void act(const char* kind, const std::string& id, const char* request, const std::string& when)
    {
        auto done = apply_task_action(db(), kind, id, request, at(when));
        ASSERT_TRUE(done) << kind << " " << request << ": " << done.error();
    }

    // Reads the state, schedule, occurrences, day plans, wallet entries and request log from the
    // store.
    Document document()
    {
        Document d;
        auto state = store::load_state(db());
        auto schedule = ts::load_task_schedule(db());
        auto occurrences = ts::list_task_occurrences(db());
        auto plans = ts::list_task_day_plans(db());
        auto entries = store::load_wallet_entries(db());
        auto requests = store::load_requests(db());
        // A failed load fails the test here; the dereferences below rely on every load having
        // succeeded.
        EXPECT_TRUE(state && schedule && occurrences && plans && entries && requests);
        d.state = *state;
        d.schedule = *schedule;
        d.occurrences = *occurrences;
        d.plans = *plans;
        d.entries = *entries;
        d.requests = *requests;
        return d;
    }
};

// A morning: water snoozed and done, stretch done, an afternoon water skipped, then water moved to
// every hour at 10:35, which revises the day's plan and keeps the slots already touched.
TEST_F(BackupTaskChecks, AMorningOfTheRealOperationsPassesAndEachTamperingGivesItsText)
{
    // Listing at 01:00Z, 09:00 in Shanghai, gives the day's tasks and the ids the actions need.
    auto view = list_daily_tasks(db(), at("2026-03-02T01:00:00Z"));
    ASSERT_TRUE(view) << view.error();
    const std::string water60 = task_id(*view, "water", "work:60"); // due 10:00
    // Snoozed 7.5 minutes after the 02:00Z due time; the next line completes it at 02:17:30Z, the
    // moment the 600 s snooze ends.
    act("task_snooze", water60, "s1", "2026-03-02T02:07:30Z");
    act("task_complete", water60, "c1", "2026-03-02T02:17:30Z");
    act("task_complete", task_id(*view, "stretch", "work:90"), "c2", "2026-03-02T02:31:00Z");
    const std::string water390 = task_id(*view, "water", "work:390");
    act("task_skip", water390, "k1", "2026-03-02T02:32:00Z");
    // Takes the schedule in force and sets the first template (water) to every 60 minutes; saving
    // it at 02:35Z as request "save-1" revises today's plan.
    auto schedule = ts::schedule_in_force(db(), store::load_state(db())->settings);
    ASSERT_TRUE(schedule);
    schedule->templates[0].interval_minutes = 60;
    ASSERT_TRUE(save_task_schedule(db(), *schedule, "save-1", at("2026-03-02T02:35:00Z")));

    // The real data: one day plan with exactly one revision, made by save-1.
    const Document good = document();
    ASSERT_EQ(good.plans.size(), 1U);
    ASSERT_EQ(good.plans[0].revisions.size(), 1U);
    const Instant now = at("2026-03-02T02:40:00Z");
    // The cases set the import time against this instant: a revision may be effective 299 s after
    // the import but not 301 s after.
    const Instant effective = good.plans[0].revisions[0].effective_at;

    // Each case is a name, a change made to a fresh copy of `good`, the expected text and,
    // optionally, an import time of its own.
    struct Case {
        const char* name;
        std::function<void(Document&)> tamper;
        std::string expected; // empty: passes
        std::optional<Instant> at_time = std::nullopt;
    };
    // An unterminated JSON array, stored below as a request payload to see how the check reports a
    // payload it cannot parse.
    const std::string broken_payload = "[\"task_skip\",";
    const std::vector<Case> cases {
        { "as made", [](Document&) {}, "" },
        { "revision 299 s ahead of the import", [](Document&) {}, "", effective.minus_seconds(299) },
        { "revision 301 s ahead of the import", [](Document&) {}, kPlanRevisionMismatch, effective.minus_seconds(301) },
        { "revision in a schema-7 document", [](Document& d) { d.schema_version = 7; }, kPlanRevisionMismatch },
        { "revision before the plan",
            [](Document& d) { d.plans[0].revisions[0].effective_at = d.plans[0].created_at.minus_seconds(1); },
            kPlanRevisionMismatch },
        { "same request and template twice",
            [](Document& d) { d.plans[0].revisions.push_back(d.plans[0].revisions[0]); }, kPlanRevisionMismatch },
        { "protection dropped", [](Document& d) { d.plans[0].revisions[0].protected_until.reset(); },
            kPlanRevisionMismatch },
        { "skipped slot given up", [](Document& d) { std::erase(d.plans[0].revisions[0].retained_slots, "work:390"); },
            kPlanRevisionMismatch },
        { "revision from another kind of request",
            [](Document& d) { d.request("save-1").payload = R"(["settings",{}])"; }, kPlanRevisionMismatch },
        { "request log with a broken payload",
            [&](Document& d) {
                // The expected text is the parser's own error for the same payload, so the check
                // passes that error through unchanged.
                d.requests.push_back(store::Request { "x1", broken_payload, "{}" });
            },
            json::parse_value(broken_payload).error() },
        { "deadline one second late",
            [](Document& d) {
                // The deadline follows from the due time and the rule version, so even one second
                // more makes the occurrence's evidence invalid.
                ts::TaskOccurrence& o = d.occurrence("water", "work:60");
                o.deadline = o.deadline.plus_seconds(1);
            },
            kTaskEvidenceInvalid },
        { "snooze reply a millisecond off",
            [](Document& d) {
                store::Request& r = d.request("s1");
                ts::TaskActionResult result = *ts::read_task_action_result(r.result);
                // The reply's time is one millisecond after the snooze at 02:07:30Z; the snooze
                // evidence needs the two to match exactly.
                result.snapshot.now = "2026-03-02T02:07:30.001+00:00";
                r.result = ts::write_task_action_result_json(result);
            },
            kTaskEvidenceInvalid },
        { "reward of another size", [](Document& d) { d.occurrence("stretch", "work:90").awarded_growth = 5; }, kM },
        { "one occurrence more than the plan",
            [](Document& d) {
                // A copy of a real completion under a new id and slot "work:999", a slot the day's
                // plan does not have.
                ts::TaskOccurrence extra = d.occurrence("stretch", "work:90");
                extra.id = "0a6f7c1e-2b3d-4e5f-8a9b-0c1d2e3f4a5b";
                extra.slot_key = "work:999";
                d.occurrences.push_back(extra);
            },
            kM },
        { "reward row of no completion",
            [](Document& d) {
                // Duplicates the last reward row with the next id and a source key that no
                // completion owns.
                store::Entry orphan = d.entries.back();
                orphan.id += 1;
                orphan.source_key = "task:nobody";
                d.entries.push_back(orphan);
            },
            kM },
        { "growth entry of zero", [](Document& d) { d.state.task_growth["2026-03-01"] = 0; }, kM },
        { "a second completion request that claims a reward",
            [](Document& d) {
                // A second completion request for the skipped water of "work:390", carrying c1's
                // reply, so it claims a reward no occurrence received.
                d.requests.push_back(store::Request { "c9",
                    "[\"task_complete\",\"" + d.occurrence("water", "work:390").id + "\"]", d.request("c1").result });
            },
            kM },
        { "schema 2 with task data", [](Document& d) { d.schema_version = 2; }, kM },
        { "schema 2 without task data",
            [](Document& d) {
                // Replaces everything with an empty schema-2 document; it passes, while the
                // schema-2 case above, which keeps the task data, fails.
                const store::State state = d.state;
                d = Document {};
                d.schema_version = 2;
            },
            "" },
    };
    // Each case starts from its own copy of `good`, so one case's tampering never reaches the
    // next.
    for (const Case& c : cases) {
        Document d = good;
        c.tamper(d);
        // A case without its own time is checked at 02:40Z, five minutes after the save.
        auto result = d.check(c.at_time.value_or(now));
        if (c.expected.empty()) {
            EXPECT_TRUE(result) << c.name << ": " << result.error();
        } else {
            // Comparing "passed" with the expected text turns a case that passes when it should
            // fail into a readable mismatch instead of reading error() of a success.
            EXPECT_EQ(result ? std::string("passed") : result.error(), c.expected) << c.name;
        }
    }
}

// The same morning checked the next day, when its task results are compact: the checks that read
// stored results find what they need in them, and a compact result that was tampered with still fails.
TEST_F(BackupTaskChecks, CompactResultsOfADayThatIsOverPassAndTheirTamperingIsFound)
{
    // The same morning as the test above; the only addition is the listing on the next day.
    auto view = list_daily_tasks(db(), at("2026-03-02T01:00:00Z"));
    ASSERT_TRUE(view) << view.error();
    const std::string water60 = task_id(*view, "water", "work:60");
    act("task_snooze", water60, "s1", "2026-03-02T02:07:30Z");
    act("task_complete", water60, "c1", "2026-03-02T02:17:30Z");
    act("task_complete", task_id(*view, "stretch", "work:90"), "c2", "2026-03-02T02:31:00Z");
    act("task_skip", task_id(*view, "water", "work:390"), "k1", "2026-03-02T02:32:00Z");
    auto schedule = ts::schedule_in_force(db(), store::load_state(db())->settings);
    ASSERT_TRUE(schedule);
    schedule->templates[0].interval_minutes = 60;
    ASSERT_TRUE(save_task_schedule(db(), *schedule, "save-1", at("2026-03-02T02:35:00Z")));
    // Listing on Tuesday at 09:00 Shanghai ends Monday; after that the test finds Monday's stored
    // action replies in compact form.
    ASSERT_TRUE(list_daily_tasks(db(), at("2026-03-03T01:00:00Z")));

    Document good = document();
    // Each of the four action replies must now read as compact, otherwise the cases below would
    // test the full form again.
    for (const char* id : { "s1", "c1", "c2", "k1" }) {
        auto read = ts::read_task_action_result(good.request(id).result);
        ASSERT_TRUE(read && read->compact) << id;
    }
    // Rewrites the compact result of `id` after `change`.
    const auto edit = [](Document& d, const char* id, const std::function<void(ts::CompactTaskActionResult&)>& change) {
        // Reads the stored compact reply, lets the case change it and writes it back; a reply that
        // does not read as compact fails the case and leaves it unchanged.
        store::Request& request = d.request(id);
        auto compact = ts::read_compact_task_action_result(request.result);
        ASSERT_TRUE(compact) << id << ": " << compact.error();
        change(*compact);
        request.result = ts::write_compact_task_action_result_json(*compact);
    };
    // Each case is a name, a change made to a fresh copy of `good` and the expected text; all
    // share the Tuesday import time.
    struct Case {
        const char* name;
        std::function<void(Document&)> tamper;
        std::string expected; // empty: passes
    };
    const std::vector<Case> cases {
        { "as kept", [](Document&) {}, "" },
        { "snooze a millisecond off",
            [&](Document& d) {
                edit(d, "s1", [](ts::CompactTaskActionResult& r) { r.snapshot.now = "2026-03-02T02:07:30.001+00:00"; });
            },
            kTaskEvidenceInvalid },
        { "completion that claims another reward",
            [&](Document& d) { edit(d, "c2", [](ts::CompactTaskActionResult& r) { r.awarded_growth = 5; }); }, kM },
        { "completion whose task is not shown completed",
            [&](Document& d) {
                // Marks the first task listed in c2's compact reply pending, so the reply no
                // longer shows the completion it records.
                edit(d, "c2", [](ts::CompactTaskActionResult& r) { r.tasks.tasks.at(0).status = "pending"; });
            },
            kM },
        { "skip of a kept slot that shows no skip",
            [&](Document& d) {
                // The skipped water of "work:390" is a slot the revision kept, so a reply without
                // the skip breaks the plan revision check rather than the reward check.
                edit(d, "k1", [](ts::CompactTaskActionResult& r) { r.tasks.tasks.at(0).status = "pending"; });
            },
            kPlanRevisionMismatch },
    };
    for (const Case& c : cases) {
        Document d = good;
        c.tamper(d);
        // Checked at 09:05 Shanghai on Tuesday, while the replies are still compact.
        auto result = d.check(at("2026-03-03T01:05:00Z"));
        if (c.expected.empty()) {
            EXPECT_TRUE(result) << c.name << ": " << result.error();
        } else {
            EXPECT_EQ(result ? std::string("passed") : result.error(), c.expected) << c.name;
        }
    }
}

// Nine completions at their due times: the sixth reaches 12000 minor units, so the seventh to ninth
// pay no coins and have no ledger row; the eighth reaches 80 growth points, so the ninth earns none.
TEST_F(BackupTaskChecks, TheDailyCapsAreReplayedInCompletionOrder)
{
    auto view = list_daily_tasks(db(), at("2026-03-02T01:00:00Z"));
    ASSERT_TRUE(view) << view.error();
    // Water and stretch both fall due at each of these four slots; work:30 is due 09:30 Shanghai,
    // 01:30Z. Completing each pair at its due time gives c1 to c8 in order, water before stretch.
    const std::vector<std::pair<std::string, std::string>> done { { "work:30", "01:30" }, { "work:60", "02:00" },
        { "work:90", "02:30" }, { "work:120", "03:00" } };
    int n = 0;
    for (const auto& [slot, time] : done) {
        for (const char* template_id : { "water", "stretch" }) {
            const std::string request = "c" + std::to_string(++n);
            act("task_complete", task_id(*view, template_id, slot), request.c_str(), "2026-03-02T" + time + ":00Z");
        }
    }
    // The ninth completion, the water of slot work:150 at 03:30Z.
    act("task_complete", task_id(*view, "water", "work:150"), "c9", "2026-03-02T03:30:00Z");

    const Document good = document();
    const Instant now = at("2026-03-02T03:35:00Z");
    // The real data must pass before any copy is changed.
    ASSERT_TRUE(good.check(now)) << good.check(now).error();
    // occurrence() is not const, so reading through it needs a non-const copy.
    Document copy = good;
    // The sixth still pays 2000 minor units and brings the day to 12000, so the seventh to ninth
    // pay nothing.
    EXPECT_EQ(copy.occurrence("stretch", "work:90").awarded_minor, 2000); // the sixth
    EXPECT_EQ(copy.occurrence("water", "work:120").awarded_minor, 0); // the seventh
    // The eighth earns 10 growth and brings the day to 80, so the ninth earns none.
    EXPECT_EQ(copy.occurrence("stretch", "work:120").awarded_growth, 10U); // the eighth
    EXPECT_EQ(copy.occurrence("water", "work:150").awarded_growth, 0U); // the ninth
    // One ledger row for each completion that paid coins: the first six.
    EXPECT_EQ(good.entries.size(), 6U);

    Document ninth_paid = good;
    ninth_paid.occurrence("water", "work:150").awarded_growth = 10;
    // The day's growth is raised to 90 to agree with the paid ninth, so only replaying the cap in
    // completion order can find the tampering.
    ninth_paid.state.task_growth["2026-03-02"] = 90;
    EXPECT_EQ(ninth_paid.check(now).error(), kM);
    Document unpaid = good;
    // Dropping the last ledger row leaves a paid completion without its row.
    unpaid.entries.pop_back();
    EXPECT_EQ(unpaid.check(now).error(), kM);
}

// A snooze may end at most 15 minutes after the import and not before its occurrence was made; the
// bounds hold to the nanosecond. Under the current rules a snooze ends 600 s after it was made and may
// itself be made at most 300 s ahead, so the same edge is met by both: the snooze bound is checked
// first and gives its own text. Under the first rules the end stands on its own (such an occurrence
// then fails its evidence, which the first rules never carry).
TEST_F(BackupTaskChecks, ASnoozeMayEndAtMostFifteenMinutesAfterTheImport)
{
    auto view = list_daily_tasks(db(), at("2026-03-02T01:00:00Z"));
    ASSERT_TRUE(view) << view.error();
    act("task_snooze", task_id(*view, "water", "work:60"), "s1", "2026-03-02T02:07:30Z");
    const Document good = document();
    // The snooze made at 02:07:30Z ends 600 s later.
    const Instant until = at("2026-03-02T02:17:30Z");
    const ts::TaskOccurrence snoozed = Document(good).occurrence("water", "work:60");
    ASSERT_EQ(snoozed.snoozed_until, until);
    // edge = 02:17:30Z − 900 s = 02:02:30Z: an import then allows this end exactly, and one 1 ns
    // earlier puts the end past the bound.
    const Instant edge = until.minus_seconds(15 * 60); // the import time for which `until` is the last allowed

    // Builds a change that moves the occurrence to rule version 1 with a 30-minute deadline and,
    // when given, a different snooze end.
    auto first_rules = [](std::optional<Instant> snoozed_until) {
        return [snoozed_until](Document& d) {
            ts::TaskOccurrence& o = d.occurrence("water", "work:60");
            o.rule_version = 1;
            o.deadline = o.due_at.plus_seconds(1800);
            if (snoozed_until)
                o.snoozed_until = *snoozed_until;
        };
    };
    // The occurrence's creation time, the earliest end a snooze may have.
    const Instant made = snoozed.created_at;
    struct Case {
        const char* name;
        std::function<void(Document&)> tamper;
        Instant now;
        std::string expected;
    };
    // Under the current rules only the snooze bound can fail. Under the first rules
    // kTaskEvidenceInvalid shows that the snooze bound held and the evidence check was reached,
    // and kM shows the bound failed first.
    const std::vector<Case> cases {
        { "current rules, ending exactly 15 min after", [](Document&) {}, edge, "" },
        { "current rules, ending 1 ns beyond", [](Document&) {}, edge.plus_nanos(-1), kM },
        { "first rules, ending 14 min after", first_rules(std::nullopt), until.minus_seconds(14 * 60),
            kTaskEvidenceInvalid },
        { "first rules, ending exactly 15 min after", first_rules(std::nullopt), edge, kTaskEvidenceInvalid },
        { "first rules, ending 1 ns beyond", first_rules(std::nullopt), edge.plus_nanos(-1), kM },
        { "first rules, ending 16 min after", first_rules(std::nullopt), until.minus_seconds(16 * 60), kM },
        { "first rules, ending when the task was made", first_rules(made), edge, kTaskEvidenceInvalid },
        { "first rules, ending 1 ns before the task was made", first_rules(made.plus_nanos(-1)), edge, kM },
    };
    for (const Case& c : cases) {
        Document d = good;
        c.tamper(d);
        auto result = d.check(c.now);
        if (c.expected.empty())
            EXPECT_TRUE(result) << c.name << ": " << result.error();
        else
            EXPECT_EQ(result ? std::string("passed") : result.error(), c.expected) << c.name;
    }
}

// One occurrence against the deadline, availability and snooze rules of its rule version. A snooze
// needs its request, whose reply was made at the snooze and lists the task snoozed until it is available.
TEST(BackupTaskEvidence, DeadlinesAndSnoozesOfEachRuleVersion)
{
    // Due at 10:30 Shanghai; every case is checked two hours later.
    const Instant due = at("2026-03-02T02:30:00Z");
    const Instant now = due.plus_seconds(7200);
    struct Case {
        const char* name;
        std::function<void(std::uint32_t&, store::State&, ts::TaskOccurrence&)> change;
        bool passes;
        std::optional<std::int64_t> reply_offset_ms = std::nullopt; // the snooze reply's time off the snooze
    };
    // A snooze made `seconds` after the due time, available again 600 s later with a further 600 s
    // to its deadline: at 599 s it ends at due+1199 s with its deadline at due+1799 s. At 600 s it
    // fails, since that is the unsnoozed deadline.
    auto snoozed_at = [](std::int64_t seconds) {
        return [seconds](std::uint32_t&, store::State&, ts::TaskOccurrence& o) {
            o.snooze_count = 1;
            o.snoozed_at = o.due_at.plus_seconds(seconds);
            o.available_at = o.snoozed_at->plus_seconds(600);
            o.snoozed_until = o.available_at;
            o.deadline = o.available_at->plus_seconds(600);
            o.snooze_request_id = "s1";
            o.status = "snoozed";
        };
    };
    // Sets the achievement start and the occurrence's migration to due+1800 s before snoozing; the
    // cases then pass a snooze made 1800 s after the due time and fail one made at 1801 s.
    auto migrated = [snoozed_at](std::int64_t seconds) {
        return [snoozed_at, seconds](std::uint32_t& v, store::State& s, ts::TaskOccurrence& o) {
            s.achievements_start_at = o.due_at.plus_seconds(1800);
            o.migrated_at = s.achievements_start_at;
            snoozed_at(seconds)(v, s, o);
        };
    };
    // Rule version 0 with no availability and a 30-minute deadline, in a schema-5 document; the
    // cases pass it there and fail it when the version is 6.
    auto first_rules = [](std::uint32_t& v, store::State&, ts::TaskOccurrence& o) {
        o.rule_version = 0;
        o.available_at.reset();
        o.deadline = o.due_at.plus_seconds(1800);
        v = 5;
    };
    const std::vector<Case> cases {
        { "current rules", [](std::uint32_t&, store::State&, ts::TaskOccurrence&) {}, true },
        { "deadline a second late",
            [](std::uint32_t&, store::State&, ts::TaskOccurrence& o) { o.deadline = o.deadline.plus_seconds(1); },
            false },
        { "no achievement start",
            [](std::uint32_t&, store::State& s, ts::TaskOccurrence&) { s.achievements_start_at.reset(); }, false },
        { "made before the achievement start",
            [](std::uint32_t&, store::State& s, ts::TaskOccurrence& o) {
                s.achievements_start_at = o.created_at.plus_seconds(1);
            },
            false },
        { "rule version 1", [](std::uint32_t&, store::State&, ts::TaskOccurrence& o) { o.rule_version = 1; }, false },
        { "rule version 3 without migration",
            [](std::uint32_t&, store::State&, ts::TaskOccurrence& o) { o.rule_version = 3; }, false },
        { "rule version 0 pending in schema 5", first_rules, true },
        { "rule version 0 pending in schema 6",
            [first_rules](std::uint32_t& v, store::State& s, ts::TaskOccurrence& o) {
                first_rules(v, s, o);
                v = 6;
            },
            false },
        { "snoozed 599 s after the due time", snoozed_at(599), true },
        { "snoozed 600 s after the due time", snoozed_at(600), false },
        { "snoozed 1800 s after, before its migration", migrated(1800), true },
        { "snoozed 1801 s after, after its migration", migrated(1801), false },
        { "snooze reply a millisecond late", snoozed_at(300), false, 1 },
    };
    for (const Case& c : cases) {
        // Each case starts from a valid pending occurrence under schema 8 and rule version 2:
        // available at its due time, with a 600 s deadline, made at the achievement start.
        std::uint32_t version = 8;
        store::State state;
        state.achievements_start_at = at("2026-03-02T00:00:00Z");
        ts::TaskOccurrence o;
        o.id = "1f2e3d4c-5b6a-4789-8a7b-6c5d4e3f2a1b";
        o.template_id = "water";
        o.due_at = due;
        o.available_at = due;
        o.deadline = due.plus_seconds(600);
        o.created_at = at("2026-03-02T00:00:00Z");
        o.status = "pending";
        o.rule_version = 2;
        c.change(version, state, o);
        std::vector<store::Request> requests;
        // A snoozed occurrence gets request "s1": a task_snooze payload naming it, and a reply
        // timed at the snooze that lists the task snoozed until it is available.
        if (o.snoozed_at) {
            ts::TaskActionResult reply;
            // The offset is in milliseconds and plus_nanos takes nanoseconds: 1 ms adds 1,000,000
            // ns.
            reply.snapshot.now
                = format_rfc3339_offset(o.snoozed_at->plus_nanos(c.reply_offset_ms.value_or(0) * 1000000));
            ts::DailyTask listed;
            listed.id = o.id;
            listed.status = "snoozed";
            listed.snoozed_until = format_rfc3339_offset(*o.available_at);
            reply.tasks.tasks.push_back(listed);
            requests.push_back(store::Request {
                "s1", "[\"task_snooze\",\"" + o.id + "\"]", ts::write_task_action_result_json(reply) });
        }
        // The rest of the view stays empty; the occurrence under test goes to the evidence check
        // as its own argument.
        const std::optional<ts::TaskSchedule> schedule;
        const std::vector<ts::TaskOccurrence> occurrences;
        const std::vector<ts::TaskDayPlan> plans;
        const std::vector<store::Entry> entries;
        auto result = validate_backup_task_evidence(
            TaskBackupView { version, state, schedule, occurrences, plans, entries, requests }, o, now);
        if (c.passes)
            EXPECT_TRUE(result) << c.name << ": " << result.error();
        else
            EXPECT_EQ(result ? std::string("passed") : result.error(), kTaskEvidenceInvalid) << c.name;
    }
}

} // namespace
} // namespace app::task_replanning
