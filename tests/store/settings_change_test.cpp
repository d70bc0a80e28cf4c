/*
 * Exercises apply_public_settings and apply_salary_change against a test store. Each test adopts a
 * pet through adopt_pet and then sends changes, each with a request id, an effective mode, an
 * expected revision and an instant. It then reads State back through load_state, or compares the
 * serialized database text before and after a refusal. "now" changes start a new rule at once.
 * "nextMonth" changes gather in one pending change, which becomes a rule when a later call runs
 * past its effective time. Successful requests are logged by id, so a repeated request replays its
 * first reply.
 */
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/time/rfc3339.hpp"
#include "domain/settings.hpp"
#include "operation_frame_fixture.hpp"
#include "store/adoption.hpp"
#include "store/request_log.hpp"
#include "store/settings_change.hpp"
#include "store/state_store.hpp"
#include "store_test_steps.hpp"

namespace app::store {
namespace {

using testing::at;

// Refusal text used where a work start after the pending lunch start must be refused; shared by
// both effective modes in that test.
constexpr char kOrderText[] = "时间须按上班、午休开始、午休结束、下班顺序填写；首版不支持跨夜班。";

// Each helper builds a patch with only one public field set, so every other setting is left as it
// stands when the patch is applied.
domain::PublicSettingsPatch name_patch(const char* name)
{
    domain::PublicSettingsPatch patch;
    patch.pet_name = name;
    return patch;
}

domain::PublicSettingsPatch work_start_patch(const char* time)
{
    domain::PublicSettingsPatch patch;
    patch.work_start = time;
    return patch;
}

domain::PublicSettingsPatch break_start_patch(const char* time)
{
    domain::PublicSettingsPatch patch;
    patch.break_start = time;
    return patch;
}

// Raises salary_minor from the default 1200000 to 1500000 and switches the basis from gross to
// net, as the r1 line of the request log shows.
const domain::SalaryPatch kRaise { "1500000", "net" };

// A pet adopted on Monday 2 March 2026 at 09:00 in Shanghai (revision 1), with the default settings
// unless a test adopts its own.
class SettingsChange : public testing::StoreFixture {
protected:
    SettingsChange()
        : StoreFixture(testing::open_test_store)
    {
    }

    // The default instant 01:00Z is 09:00 in Shanghai; adoption leaves revision 1, which is why
    // each test's first change sends expected revision 1.
    void adopt(const domain::Settings& settings = domain::default_settings(), const char* when = "2026-03-02T01:00:00Z")
    {
        auto adopted = adopt_pet(db(), settings, "adopt", at(when));
        ASSERT_TRUE(adopted) << adopted.error();
    }

    // On a failed load the EXPECT records the failure and an empty State is returned, so the test
    // goes on and reports its other mismatches.
    State state()
    {
        auto loaded = load_state(db());
        EXPECT_TRUE(loaded) << loaded.error();
        return loaded ? *loaded : State {};
    }

    // Everything a change may write.
    std::string database() { return stored_state() + "\n" + ledger() + request_log(); }

    // Unwraps a successful reply; a failure is recorded and an empty snapshot returned, so later
    // comparisons still run.
    domain::Snapshot ok(Result<domain::Snapshot> reply)
    {
        EXPECT_TRUE(reply) << reply.error();
        return reply ? *reply : domain::Snapshot {};
    }

    // A refusal must carry exactly the given text and leave the stored state, ledger and request
    // log as they were; the streamed revision is only evaluated when the reply unexpectedly
    // succeeded.
    void expect_refused(Result<domain::Snapshot> reply, const std::string& text, const std::string& before)
    {
        ASSERT_FALSE(reply) << "changed to revision " << reply->revision;
        EXPECT_EQ(reply.error(), text);
        EXPECT_EQ(database(), before);
    }
};

// Revision 1 is correct throughout, so each refusal comes from the arguments alone, and an
// argument that is checked later is left invalid to show which check wins.
TEST_F(SettingsChange, ArgumentsAreCheckedInOrderBeforeTheDatabaseIsTouched)
{
    adopt();
    const std::string before = database();
    const Instant now = at("2026-03-02T02:00:00Z");
    // The empty patch wins over both the invalid mode "later" and the empty request id, so that
    // check runs first.
    expect_refused(apply_public_settings(db(), {}, "later", "", 1, now), "请至少修改一项设置。", before);
    // The request id comes before the effective text, for both changes.
    expect_refused(apply_public_settings(db(), name_patch("豆豆"), "later", "", 1, now), "请求标识无效。", before);
    expect_refused(apply_salary_change(db(), kRaise, "later", "", 1, now), "请求标识无效。", before);
    // A 129-character id is refused even with a valid mode.
    expect_refused(apply_salary_change(db(), kRaise, "now", std::string(129, 'a'), 1, now), "请求标识无效。", before);
    // Only the exact spellings "now" and "nextMonth" pass: a capital letter, a surrounding space
    // or a lowercase m each fails.
    for (const char* effective : { "Now", " now", "nextmonth", "nextMonth ", "" }) {
        SCOPED_TRACE(effective);
        expect_refused(apply_salary_change(db(), kRaise, effective, "r1", 1, now), "设置生效方式无效。", before);
        expect_refused(
            apply_public_settings(db(), name_patch("豆豆"), effective, "r1", 1, now), "设置生效方式无效。", before);
    }
}

// Without adopt the store holds the unadopted state; expected revision 0 and valid arguments still
// end in the adoption refusal, with nothing written.
TEST_F(SettingsChange, NotAdoptedStateIsRefused)
{
    const std::string before = database();
    expect_refused(apply_salary_change(db(), kRaise, "now", "r1", 0, at("2026-03-02T02:00:00Z")),
        "请先完成领养与排班设置。", before);
}

// The request at 01:00:00.900Z starts its rule and settles salary at the whole second 01:00:00Z,
// while the reply's now keeps the 900 ms; rules grow from one to two and the revision from 1 to 2.
TEST_F(SettingsChange, NowChangeStartsARuleAtTheWorkingTime)
{
    adopt();
    const domain::Snapshot reply
        = ok(apply_public_settings(db(), work_start_patch("08:30"), "now", "r1", 1, at("2026-03-03T01:00:00.900Z")));
    const State after = state();
    ASSERT_EQ(after.rules.size(), 2U);
    EXPECT_EQ(after.rules.back().starts_at, at("2026-03-03T01:00:00Z"));
    EXPECT_EQ(after.rules.back().settings.work_start, "08:30");
    EXPECT_EQ(after.settings.work_start, "08:30");
    EXPECT_FALSE(after.pending);
    EXPECT_EQ(after.revision, 2U);
    EXPECT_EQ(reply.revision, 2U);
    EXPECT_EQ(reply.settings.work_start, "08:30");
    EXPECT_EQ(reply.now, "2026-03-03T01:00:00.900+00:00");
    // Salary up to the change was settled under the old rule.
    EXPECT_EQ(after.settled_through, at("2026-03-03T01:00:00Z"));
    // A full working day lies between adoption on Monday and the change on Tuesday, so settlement
    // has recorded growth.
    EXPECT_FALSE(after.growth_seconds.empty());
}

// The second clock, 4 March, is behind the first rule's start of 5 March; the raise's rule starts
// at 5 March instead, yet the reply still reports the given clock as now.
TEST_F(SettingsChange, ClockBehindTheLastWorkingTimeStartsTheRuleThere)
{
    adopt();
    ok(apply_public_settings(db(), name_patch("豆豆"), "now", "r1", 1, at("2026-03-05T01:00:00Z")));
    const domain::Snapshot reply = ok(apply_salary_change(db(), kRaise, "now", "r2", 2, at("2026-03-04T01:00:00Z")));
    const State after = state();
    EXPECT_EQ(after.rules.back().starts_at, at("2026-03-05T01:00:00Z"));
    EXPECT_EQ(after.settings.salary_minor, "1500000");
    EXPECT_EQ(reply.now, "2026-03-04T01:00:00+00:00");
}

// Worked example: 02:00Z on 15 March is 10:00 in Shanghai (UTC+8); the next month starts at 00:00
// on 1 April local, that is 16:00Z on 31 March. Until then the settings and rules stay unchanged,
// the pending change holds the patched settings and the zone used, and the revision still rises to
// 2.
TEST_F(SettingsChange, NextMonthChangeWaitsForTheLocalMidnightStartingNextMonth)
{
    adopt();
    const State before = state();
    const domain::Snapshot reply
        = ok(apply_salary_change(db(), kRaise, "nextMonth", "r1", 1, at("2026-03-15T02:00:00Z")));
    const State after = state();
    ASSERT_TRUE(after.pending);
    EXPECT_EQ(after.pending->effective_at, at("2026-03-31T16:00:00Z"));
    EXPECT_EQ(after.pending->effective_timezone, "Asia/Shanghai");
    EXPECT_EQ(after.pending->settings, domain::apply_salary_patch(kRaise, before.settings));
    EXPECT_EQ(after.settings, before.settings);
    EXPECT_EQ(after.rules, before.rules);
    EXPECT_EQ(after.revision, 2U);
    EXPECT_EQ(reply.settings, before.settings);
    EXPECT_EQ(reply.pending_settings, after.pending->settings);
    EXPECT_EQ(reply.revision, 2U);
}

// The pending settings move to New York, but the effective time is still Shanghai's midnight,
// because the zone in force when the request is made decides it.
TEST_F(SettingsChange, NextMonthIsWorkedOutInTheZoneInForceNotTheNewOne)
{
    adopt();
    domain::PublicSettingsPatch move;
    move.timezone = "America/New_York";
    ok(apply_public_settings(db(), move, "nextMonth", "r1", 1, at("2026-03-15T02:00:00Z")));
    const State after = state();
    ASSERT_TRUE(after.pending);
    EXPECT_EQ(after.pending->effective_at, at("2026-03-31T16:00:00Z"));
    EXPECT_EQ(after.pending->effective_timezone, "Asia/Shanghai");
    EXPECT_EQ(after.pending->settings.timezone, "America/New_York");
}

// The second nextMonth change is applied on top of the pending settings rather than replacing
// them, so the raise and the new start time are both kept; three changes take the revision from 1
// to 4.
TEST_F(SettingsChange, ChangesAccumulateInThePendingChange)
{
    adopt();
    ok(apply_salary_change(db(), kRaise, "nextMonth", "r1", 1, at("2026-03-10T02:00:00Z")));
    ok(apply_public_settings(db(), work_start_patch("08:30"), "nextMonth", "r2", 2, at("2026-03-15T02:00:00Z")));
    State after = state();
    ASSERT_TRUE(after.pending);
    EXPECT_EQ(after.pending->settings.salary_minor, "1500000");
    EXPECT_EQ(after.pending->settings.work_start, "08:30");
    // The later change worked the effective time out again, from its own time.
    EXPECT_EQ(after.pending->effective_at, at("2026-03-31T16:00:00Z"));

    // A change made now reaches the pending change too, and leaves its schedule and its time alone.
    ok(apply_public_settings(db(), name_patch("豆豆"), "now", "r3", 3, at("2026-03-16T02:00:00Z")));
    after = state();
    EXPECT_EQ(after.settings.pet_name, "豆豆");
    EXPECT_EQ(after.settings.work_start, "09:00");
    EXPECT_EQ(after.settings.salary_minor, "1200000");
    ASSERT_TRUE(after.pending);
    EXPECT_EQ(after.pending->settings.pet_name, "豆豆");
    EXPECT_EQ(after.pending->settings.work_start, "08:30");
    EXPECT_EQ(after.pending->settings.salary_minor, "1500000");
    EXPECT_EQ(after.pending->effective_at, at("2026-03-31T16:00:00Z"));
    EXPECT_EQ(after.revision, 4U);
}

// Stores a pending change that has no effective_timezone; the next change, even a "now" one, fills
// in the zone in force and keeps the pending fields.
TEST_F(SettingsChange, PendingChangeWithoutAZoneTakesTheCurrentOneWhenEdited)
{
    adopt();
    ok(apply_public_settings(db(), work_start_patch("08:30"), "nextMonth", "r1", 1, at("2026-03-10T02:00:00Z")));
    State older = state();
    older.pending->effective_timezone.reset();
    store(older);
    ok(apply_salary_change(db(), kRaise, "now", "r2", 2, at("2026-03-11T02:00:00Z")));
    const State after = state();
    EXPECT_EQ(after.pending->effective_timezone, "Asia/Shanghai");
    EXPECT_EQ(after.pending->settings.salary_minor, "1500000");
    EXPECT_EQ(after.pending->settings.work_start, "08:30");
}

TEST_F(SettingsChange, NowChangeThatBreaksThePendingChangeIsRefused)
{
    // Lunch at 12:30 is in force while the pending change brings back 12:00, so the two settings
    // disagree on which work starts are in order.
    domain::Settings settings = domain::default_settings();
    settings.break_start = "12:30";
    adopt(settings);
    ok(apply_public_settings(db(), break_start_patch("12:00"), "nextMonth", "r1", 1, at("2026-03-10T02:00:00Z")));
    const std::string before = database();
    // 12:15 fits the lunch at 12:30 in force, but not the one at 12:00 that is due next month.
    expect_refused(apply_public_settings(db(), work_start_patch("12:15"), "now", "r2", 2, at("2026-03-11T02:00:00Z")),
        kOrderText, before);
    // For next month it is the pending settings that are edited, and they refuse it the same way.
    expect_refused(
        apply_public_settings(db(), work_start_patch("12:15"), "nextMonth", "r2", 2, at("2026-03-11T02:00:00Z")),
        kOrderText, before);
}

// Replay matches the whole request, not just its id: the identical call two days later returns the
// first snapshot and writes nothing, while a different mode, revision, patch or operation under r1
// is refused with kRequestIdReused.
TEST_F(SettingsChange, RepeatedRequestReplaysAndAnotherOperationUnderItsIdIsRefused)
{
    adopt();
    const domain::Snapshot first = ok(apply_salary_change(db(), kRaise, "now", "r1", 1, at("2026-03-03T02:00:00Z")));
    const std::string before = database();
    // Later, with the state moved on: the first reply comes back as it was, and nothing is written.
    EXPECT_EQ(ok(apply_salary_change(db(), kRaise, "now", "r1", 1, at("2026-03-05T02:00:00Z"))), first);
    EXPECT_EQ(database(), before);

    const Instant later = at("2026-03-05T02:00:00Z");
    expect_refused(apply_salary_change(db(), kRaise, "nextMonth", "r1", 1, later), kRequestIdReused, before);
    expect_refused(apply_salary_change(db(), kRaise, "now", "r1", 2, later), kRequestIdReused, before);
    expect_refused(apply_salary_change(db(), { "1500000", "gross" }, "now", "r1", 1, later), kRequestIdReused, before);
    expect_refused(apply_public_settings(db(), name_patch("豆豆"), "now", "r1", 1, later), kRequestIdReused, before);
    // One line per successful request: the id, then a JSON array of the operation name and its
    // arguments; the four refused reuses add nothing.
    EXPECT_EQ(request_log(),
        "adopt [\"adopt\",{\"alwaysOnTop\":true,\"breakEnd\":\"13:30\",\"breakStart\":\"12:00\","
        "\"confirmedMonths\":[],\"overrides\":[],\"petName\":\"棉棉\",\"privacyMode\":false,\"reduceMotion\":false,"
        "\"salaryBasis\":\"gross\",\"salaryMinor\":\"1200000\",\"timezone\":\"Asia/Shanghai\",\"weekdays\":[1,2,3,4,5],"
        "\"workEnd\":\"18:00\",\"workStart\":\"09:00\"}]\n"
        "r1 [\"salary_settings\",{\"salaryBasis\":\"net\",\"salaryMinor\":\"1500000\"},\"now\",1]\n");
}

// The stale revision (5 against the stored 1) is refused without logging r1, so the same id can be
// sent again with revision 1 and succeed.
TEST_F(SettingsChange, FailedRequestCanBeRepeatedUnderItsId)
{
    adopt();
    const std::string before = database();
    expect_refused(
        apply_salary_change(db(), kRaise, "now", "r1", 5, at("2026-03-03T02:00:00Z")), kRevisionChanged, before);
    ok(apply_salary_change(db(), kRaise, "now", "r1", 1, at("2026-03-03T02:00:00Z")));
}

TEST_F(SettingsChange, DuePendingChangeBecomesARuleBeforeTheRevisionIsCompared)
{
    adopt();
    ok(apply_salary_change(db(), kRaise, "nextMonth", "r1", 1, at("2026-03-15T02:00:00Z")));
    // The page read revision 2 before the month turned; the pending change has raised it since.
    const Instant due = at("2026-03-31T16:00:00Z");
    const std::string before = database();
    expect_refused(apply_public_settings(db(), name_patch("豆豆"), "now", "r2", 2, due), kRevisionChanged, before);

    // Exactly at its time, and days late alike, the rule starts at the recorded time.
    ok(apply_public_settings(db(), name_patch("豆豆"), "now", "r2", 3, at("2026-04-03T02:00:00Z")));
    const State after = state();
    // Rules are the adoption, the raise starting at its recorded time, and the rename at its own
    // instant; revision 4 counts the adoption, the scheduling, the raise falling due and the
    // rename.
    ASSERT_EQ(after.rules.size(), 3U);
    EXPECT_EQ(after.rules[1].starts_at, due);
    EXPECT_EQ(after.rules[1].settings.salary_minor, "1500000");
    EXPECT_EQ(after.rules[2].starts_at, at("2026-04-03T02:00:00Z"));
    EXPECT_FALSE(after.pending);
    EXPECT_EQ(after.revision, 4U);
    EXPECT_EQ(after.settings.salary_minor, "1500000");
    EXPECT_EQ(after.settings.pet_name, "豆豆");
}

// The request comes 250 ms after the due time; cut to the whole second it equals 16:00:00Z, and
// the pending change still turns into a rule at that instant.
TEST_F(SettingsChange, PendingChangeDueAtExactlyTheWorkingTimeIsApplied)
{
    adopt();
    ok(apply_salary_change(db(), kRaise, "nextMonth", "r1", 1, at("2026-03-15T02:00:00Z")));
    ok(apply_public_settings(db(), name_patch("豆豆"), "now", "r2", 3, at("2026-03-31T16:00:00.250Z")));
    const State after = state();
    ASSERT_EQ(after.rules.size(), 3U);
    EXPECT_EQ(after.rules[1].starts_at, at("2026-03-31T16:00:00Z"));
}

// "nextMonth" waits for the first instant of the next month even where its local midnight is skipped
// (Asuncion, 1 October 2023) or repeated (Havana, 1 November 2020); the change then falls due there.
TEST_F(SettingsChange, NextMonthStartsWhereASkippedOrRepeatedMidnightLeavesTheClock)
{
    // Each field holds an RFC 3339 instant: the adoption, the nextMonth request, the expected
    // effective time with its local offset, and a later rename that makes the change due.
    struct Case {
        const char* id; // request ids take no "/", so not the zone's name
        const char* zone;
        const char* adopted;
        const char* requested;
        const char* effective;
        const char* later;
    };
    // In Asuncion the effective time is 01:00 at -03:00 because local midnight does not occur; in
    // Havana it is the first 00:00, at -04:00.
    const Case cases[] = {
        { "asuncion", "America/Asuncion", "2023-09-04T13:00:00Z", "2023-09-15T13:00:00Z", "2023-10-01T01:00:00-03:00",
            "2023-10-02T13:00:00Z" },
        { "havana", "America/Havana", "2020-10-05T13:00:00Z", "2020-10-15T13:00:00Z", "2020-11-01T00:00:00-04:00",
            "2020-11-02T15:00:00Z" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // Resetting to the default state lets each case adopt afresh in its own zone.
        store(default_state());
        domain::Settings settings = domain::default_settings();
        settings.timezone = c.zone;
        const std::string id = c.id;
        auto adopted = adopt_pet(db(), settings, id + "-adopt", at(c.adopted));
        ASSERT_TRUE(adopted) << adopted.error();

        ok(apply_salary_change(db(), kRaise, "nextMonth", id + "-raise", 1, at(c.requested)));
        State pending = state();
        ASSERT_TRUE(pending.pending);
        EXPECT_EQ(pending.pending->effective_at, at(c.effective));

        // Expected revision 3 counts the adoption, the scheduled raise and the raise falling due
        // before the revision is compared.
        ok(apply_public_settings(db(), name_patch("豆豆"), "now", id + "-rename", 3, at(c.later)));
        const State after = state();
        ASSERT_EQ(after.rules.size(), 3U);
        EXPECT_EQ(after.rules[1].starts_at, at(c.effective));
        EXPECT_EQ(after.rules[1].settings.salary_minor, "1500000");
        EXPECT_EQ(after.settled_through, at(c.later));
        EXPECT_FALSE(after.pending);
    }
}

// With the revision at the uint64 maximum, no change can raise it further, so both operations in
// both modes are refused with the limit text and nothing is written.
TEST_F(SettingsChange, RevisionAtItsLargestValueRefusesEveryChange)
{
    adopt();
    State exhausted = state();
    exhausted.revision = std::numeric_limits<std::uint64_t>::max();
    store(exhausted);
    const std::string before = database();
    const std::uint64_t revision = exhausted.revision;
    const Instant now = at("2026-03-03T02:00:00Z");
    for (const char* effective : { "now", "nextMonth" }) {
        SCOPED_TRACE(effective);
        expect_refused(apply_salary_change(db(), kRaise, effective, "r1", revision, now), "设置版本超限。", before);
        expect_refused(
            apply_public_settings(db(), name_patch("豆豆"), effective, "r2", revision, now), "设置版本超限。", before);
    }
}

TEST_F(SettingsChange, WorkTimeInADaylightSavingGapIsRefusedWhereTheMonthsHaveOne)
{
    // All seven weekdays work, so the skipped hour on Sunday 8 March falls on a working day; the
    // requests from 2 March and 25 February are refused for that day, while one sent in May
    // succeeds.
    domain::Settings settings = domain::default_settings();
    settings.timezone = "America/New_York";
    settings.weekdays = { 1, 2, 3, 4, 5, 6, 7 };
    adopt(settings, "2026-02-20T15:00:00Z");
    const std::string before = database();
    // New York skips 02:00-03:00 on Sunday 8 March 2026, a working day here.
    const char* refusal = "2026-03-08 02:30:00 存在夏令时歧义，请调整该日排班。";
    expect_refused(apply_public_settings(db(), work_start_patch("02:30"), "now", "r1", 1, at("2026-03-02T15:00:00Z")),
        refusal, before);
    expect_refused(
        apply_public_settings(db(), work_start_patch("02:30"), "nextMonth", "r1", 1, at("2026-02-25T15:00:00Z")),
        refusal, before);
    // May and June have no change of clocks.
    const domain::Snapshot reply
        = ok(apply_public_settings(db(), work_start_patch("02:30"), "now", "r1", 1, at("2026-05-04T15:00:00Z")));
    EXPECT_EQ(reply.settings.work_start, "02:30");
}

} // namespace
} // namespace app::store
