/*
 * Exercises salary settlement from the settled cursor up to a reading of the clock. settle_salary
 * walks the span through the rules in force, local month boundaries and daylight-saving gaps,
 * adding growth seconds per local day, coins to balance and earned, and returning wallet entries
 * whose amounts are differences of month-to-date accrued income; settle_state runs the calendar
 * upgrade first. A failed settlement must leave the state exactly as it was. Several tests also
 * append the entries to a temporary SQLite store to check they are accepted, kept out after a
 * rollback, and add up to the month's income.
 */
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/time/rfc3339.hpp"
#include "base/time/time_zone.hpp"
#include "domain/income.hpp"
#include "domain/schedule.hpp"
#include "store/open_store.hpp"
#include "store/rule_calendar.hpp"
#include "store/settlement.hpp"
#include "store/settlement_entry.hpp"
#include "store/state_store.hpp"
#include "store/wallet_ledger.hpp"
#include "store_test_steps.hpp"
#include "store_test_support.hpp"
#include "support/instants.hpp"
#include "support/temp_dir.hpp"

namespace app::store {
namespace {

using app::testing::at;

// Unix milliseconds of an instant as decimal text, the form the span bounds take in an earn
// entry's source key.
std::string ms(const char* text)
{
    return std::to_string(unix_millis(at(text)));
}

// A pet adopted at `start` with the default settings (1,200,000 minor units a month, 09:00-12:00 and
// 13:30-18:00 Monday to Friday in Asia/Shanghai). March 2026 has 22 such days and no holiday, so its
// month is 594,000 seconds of work; April has 21 (the 6th is a holiday), 567,000 seconds.
State adopted(const char* start, std::uint32_t economy = 1)
{
    State state = default_state();
    // All three cursors start at the adoption instant, so the first settlement begins there and no
    // clock reading before it is taken as ahead.
    state.adopted_at = state.settled_through = state.last_clock = at(start);
    state.revision = 1;
    // One rule from the default settings starting at adoption; new_rule gives it the national
    // calendar copy.
    auto rule = new_rule(state.settings, at(start));
    EXPECT_TRUE(rule) << rule.error();
    state.rules.push_back(*rule);
    state.economy_version = economy;
    return state;
}

std::vector<Entry> settle(State& state, const char* now)
{
    auto entries = settle_salary(state, at(now));
    EXPECT_TRUE(entries) << entries.error();
    // A failure is recorded and yields no entries, so callers that only check sizes need no extra
    // branch.
    return entries ? *entries : std::vector<Entry> {};
}

TEST(Settlement, StateWithoutAPetIsLeftExactlyAsItWas)
{
    State state = default_state();
    state.last_clock = at("2026-03-02T09:00:00+08:00");
    const State before = state;
    // No entries and no field changes, not even last_clock.
    EXPECT_TRUE(settle(state, "2026-03-09T09:00:00+08:00").empty());
    EXPECT_EQ(state, before);
}

TEST(Settlement, ClockSetBackSettlesNothing)
{
    State state = adopted("2026-03-02T12:00:00+08:00");
    // A reading two and a half hours before last_clock pays nothing and moves neither cursor.
    EXPECT_TRUE(settle(state, "2026-03-02T10:00:00.500+08:00").empty());
    EXPECT_EQ(state.last_clock, at("2026-03-02T12:00:00+08:00"));
    EXPECT_EQ(state.settled_through, at("2026-03-02T12:00:00+08:00"));
    EXPECT_TRUE(state.growth_seconds.empty());
}

TEST(Settlement, MorningSpanPaysCoinsOnlyWhereTheEconomyStillDoes)
{
    struct Case {
        const char* name;
        std::uint32_t economy;
        std::optional<const char*> cutoff;
        std::int64_t amount; // 0: no entry
        const char* pay_end;
    };
    // The morning 09:00-12:00 is 10800 of March's 594000 seconds: round(1200000 * 10800 / 594000)
    // = 21818; up to a 10:30 cutoff it is 5400 seconds, round(10909.09) = 10909.
    const Case cases[] = {
        { "economy 1 pays the whole span", 1, std::nullopt, 21818, "2026-03-02T12:00:00+08:00" },
        { "economy 2 without a cutoff pays nothing", 2, std::nullopt, 0, "" },
        { "economy 2 pays up to the cutoff", 2, "2026-03-02T10:30:00+08:00", 10909, "2026-03-02T10:30:00+08:00" },
        { "a cutoff after the span pays the whole span", 2, "2026-03-05T00:00:00+08:00", 21818,
            "2026-03-02T12:00:00+08:00" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State state = adopted("2026-03-02T09:00:00+08:00", c.economy);
        if (c.cutoff)
            state.work_coin_cutoff = at(*c.cutoff);
        // The .900 fraction is dropped: both cursors end on the whole second 12:00:00.
        const std::vector<Entry> entries = settle(state, "2026-03-02T12:00:00.900+08:00");

        // Growth counts the whole span whatever the economy pays.
        EXPECT_EQ(state.growth_seconds, (std::map<std::string, std::uint64_t> { { "2026-03-02", 10800 } }));
        EXPECT_EQ(state.settled_through, at("2026-03-02T12:00:00+08:00"));
        EXPECT_EQ(state.last_clock, at("2026-03-02T12:00:00+08:00"));
        EXPECT_EQ(state.balance, c.amount);
        EXPECT_EQ(state.earned, c.amount);
        if (c.amount == 0) {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1U);
        const Entry& entry = entries[0];
        EXPECT_EQ(entry.id, 0);
        EXPECT_EQ(entry.kind, "earn");
        EXPECT_EQ(entry.amount, c.amount);
        // The key names the rule and the paid span's bounds, so with a cutoff inside the span the
        // key ends at the cutoff.
        EXPECT_EQ(entry.source_key,
            "earn:" + state.rules[0].id + ":" + ms("2026-03-02T09:00:00+08:00") + ":" + ms(c.pay_end));
        // created_at is the end of the paid span, not the reading time.
        EXPECT_EQ(entry.created_at, at(c.pay_end));
        EXPECT_EQ(entry.description, "2026-03 排班收入 · 03-02 09:00 至 03-02 12:00");
        EXPECT_EQ(entry.day_key, "2026-03-02");
        EXPECT_FALSE(entry.item_id || entry.request_id);
    }
}

TEST(Settlement, TimeAfterTheWorkCoinCutoffOnlyGrows)
{
    State state = adopted("2026-03-02T09:00:00+08:00", 2);
    state.work_coin_cutoff = at("2026-03-02T10:30:00+08:00");
    // The first reading pays 09:00-10:30 only; the second, wholly past the cutoff, pays nothing
    // but still grows: 10800 s for the morning plus 5400 s from 13:30 to 15:00.
    ASSERT_EQ(settle(state, "2026-03-02T11:00:00+08:00").size(), 1U);
    EXPECT_TRUE(settle(state, "2026-03-02T15:00:00+08:00").empty());
    EXPECT_EQ(state.growth_seconds["2026-03-02"], 10800U + 5400U);
    EXPECT_EQ(state.balance, 10909);
}

TEST(Settlement, DayKeyBelongsToSpansWithinOneLocalDay)
{
    const TimeZone zone = *find_time_zone("Asia/Shanghai");
    struct Case {
        const char* start;
        const char* end;
        std::optional<std::string> day_key;
    };
    // The end is exclusive: a span ending exactly at the next local midnight keeps its start day,
    // while one running a second past midnight has no day key.
    const Case cases[] = {
        { "2026-03-02T22:00:00+08:00", "2026-03-03T02:00:00+08:00", std::nullopt },
        { "2026-03-02T09:00:00+08:00", "2026-03-03T00:00:00+08:00", "2026-03-02" },
        { "2026-03-02T23:59:59+08:00", "2026-03-03T00:00:01+08:00", std::nullopt },
        { "2026-03-03T00:00:00+08:00", "2026-03-03T00:00:01+08:00", "2026-03-03" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.end);
        EXPECT_EQ(earn_day_key(zone, at(c.start), at(c.end)), c.day_key);
    }
}

TEST(Settlement, MonthBoundaryCutsAtLocalMidnightOfTheFirst)
{
    // The 31st from 10:00 holds 2 h of morning and 4.5 h of afternoon, 23400 s, so 570600 of
    // March's seconds lie before the start; the March row pays the rest of the month and the April
    // row pays 09:00-10:00.
    State state = adopted("2026-03-31T10:00:00+08:00");
    const std::vector<Entry> entries = settle(state, "2026-04-01T10:00:00+08:00");
    ASSERT_EQ(entries.size(), 2U);
    const std::string rule = state.rules[0].id;

    EXPECT_EQ(entries[0].amount, 47273); // 1200000 - round(1200000 * 570600 / 594000)
    EXPECT_EQ(entries[0].description, "2026-03 排班收入 · 03-31 10:00 至 04-01 00:00");
    EXPECT_EQ(entries[0].source_key,
        "earn:" + rule + ":" + ms("2026-03-31T10:00:00+08:00") + ":" + ms("2026-04-01T00:00:00+08:00"));
    // The March row ends exactly at local midnight, so it still has the 31st as its day key.
    EXPECT_EQ(entries[0].day_key, "2026-03-31");

    EXPECT_EQ(entries[1].amount, 7619); // round(1200000 * 3600 / 567000)
    EXPECT_EQ(entries[1].description, "2026-04 排班收入 · 04-01 00:00 至 04-01 10:00");
    EXPECT_EQ(entries[1].day_key, "2026-04-01");
    EXPECT_EQ(state.growth_seconds,
        (std::map<std::string, std::uint64_t> { { "2026-03-31", 23400 }, { "2026-04-01", 3600 } }));
    EXPECT_EQ(state.earned, 47273 + 7619);
}

TEST(Settlement, RuleStartingInsideTheSpanCutsItIntoRowsThatNeverMerge)
{
    State state = adopted("2026-03-02T09:00:00+08:00");
    domain::Settings raised = state.settings;
    raised.salary_minor = "2400000";
    // A raised rule from 15:00 splits the day: 09:00-15:00 is paid under the first rule,
    // 15:00-18:00 under the second.
    state.rules.push_back(*new_rule(raised, at("2026-03-02T15:00:00+08:00")));

    const std::vector<Entry> entries = settle(state, "2026-03-02T18:00:00+08:00");
    ASSERT_EQ(entries.size(), 2U);
    // The first 41 characters are "earn:" plus a 36-character rule id, so each row carries the
    // rule that paid it.
    EXPECT_EQ(entries[0].source_key.substr(0, 41), "earn:" + state.rules[0].id);
    // The first row ends where the second rule begins.
    EXPECT_EQ(entries[0].created_at, at("2026-03-02T15:00:00+08:00"));
    EXPECT_EQ(entries[1].source_key.substr(0, 41), "earn:" + state.rules[1].id);
    EXPECT_EQ(entries[0].amount, 32727); // 16200 s of 594000 at 1,200,000 a month
    EXPECT_EQ(entries[1].amount, 43636); // the next 10800 s at 2,400,000 a month: 109091 - 65455

    app::testing::TempDir dir;
    auto connection = testing::open_test_store(dir.file("tolv-assistant.sqlite3"));
    ASSERT_TRUE(connection) << connection.error();
    auto transaction = sql::Transaction::begin_immediate(*connection);
    ASSERT_TRUE(transaction) << transaction.error();
    ASSERT_TRUE(append_wallet_entries(*transaction, entries));
    ASSERT_TRUE(transaction->commit());
    // The store accepts both rows and keeps them as two.
    EXPECT_EQ(testing::query_text(*connection, "SELECT count(*) FROM wallet_entries"), "2");
}

TEST(Settlement, DateAtTheGrowthCapGainsNothingButIsStillPaid)
{
    State state = adopted("2026-03-02T09:00:00+08:00");
    // 28800 s is the most growth a local day can reach: the 2nd is already full and the 3rd has
    // room for only 1800 of the 10800 morning seconds.
    state.growth_seconds["2026-03-02"] = 28800;
    state.growth_seconds["2026-03-03"] = 27000;
    const std::vector<Entry> entries = settle(state, "2026-03-03T12:00:00+08:00");
    EXPECT_EQ(state.growth_seconds["2026-03-02"], 28800U);
    EXPECT_EQ(state.growth_seconds["2026-03-03"], 28800U);
    // Pay ignores the growth cap, and one rule covering both days gives a single row.
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].amount, 76364); // 27000 + 10800 s of 594000
}

TEST(Settlement, LegacyRuleStopsQuietlyAtAnUnconfirmedMonth)
{
    State state = adopted("2026-03-31T10:00:00+08:00");
    state.rules.edit(0).calendar_policy = kLegacyCalendarPolicy;
    state.rules.edit(0).calendar_snapshot.clear();
    // With only March confirmed, the legacy rule has no schedule for April.
    state.rules.edit(0).settings.confirmed_months = { "2026-03" };

    const std::vector<Entry> entries = settle(state, "2026-04-02T10:00:00+08:00");
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].description, "2026-03 排班收入 · 03-31 10:00 至 04-01 00:00");
    // settled_through stops at April's local midnight while last_clock still advances to the
    // reading; nothing is paid or grown on April 1.
    EXPECT_EQ(state.settled_through, at("2026-04-01T00:00:00+08:00"));
    EXPECT_EQ(state.last_clock, at("2026-04-02T10:00:00+08:00"));
    EXPECT_FALSE(state.growth_seconds.contains("2026-04-01"));

    // Confirming the month through a patch lets the next settlement go on from where it stopped.
    domain::Settings patch = state.rules[0].settings;
    // A patch for April confirms that month, so the same reading now pays April from its midnight.
    state.rules.edit(0).calendar_patches["2026-04"] = patch;
    EXPECT_EQ(settle(state, "2026-04-02T10:00:00+08:00").size(), 1U);
    EXPECT_EQ(state.settled_through, at("2026-04-02T10:00:00+08:00"));
}

TEST(Settlement, FailuresNameTheirCauseAndLeaveTheStateAsItWas)
{
    struct Case {
        const char* name;
        void (*prepare)(State&);
        const char* error;
    };
    // Each case breaks one input: no cursor, a cursor 60 s before the only rule starts, an unknown
    // zone, a balance one paid span pushes past the supported range, a salary text with a decimal
    // point, and a change due at the cursor when the revision cannot grow.
    const Case cases[] = {
        { "no settled start", [](State& s) { s.settled_through.reset(); }, "结算起点缺失。" },
        { "no rule at the cursor",
            [](State& s) {
                Rule& rule = s.rules.edit(0);
                rule.starts_at = rule.starts_at.plus_seconds(60);
            },
            "结算规则缺失。" },
        { "a zone that is none", [](State& s) { s.rules.edit(0).settings.timezone = "Mars/Olympus"; },
            "排班时区无效。" },
        { "balance at the cap", [](State& s) { s.balance = s.earned = 9'000'000'000'000'000; }, "余额超出支持范围。" },
        { "a salary text that is no amount", [](State& s) { s.rules.edit(0).settings.salary_minor = "12.00"; },
            "金额必须为规范的非负整数分。" },
        { "revision exhausted by a due change",
            [](State& s) {
                s.revision = std::numeric_limits<std::uint64_t>::max();
                s.pending = Pending { s.settings, *s.settled_through, "Asia/Shanghai" };
            },
            "设置版本超限。" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State state = adopted("2026-03-02T09:00:00+08:00");
        c.prepare(state);
        // Copied after preparing, so the comparison covers every field the failed settlement might
        // touch.
        const State before = state;
        auto entries = settle_salary(state, at("2026-03-02T12:00:00+08:00"));
        ASSERT_FALSE(entries);
        EXPECT_EQ(entries.error(), c.error);
        EXPECT_EQ(state, before);
    }
}

// Rules one minute apart in the middle of a month: every minute is a span of its own. They are legacy
// rules over a confirmed month, which keeps the stored document small: no calendar copy in each.
State with_minute_rules(std::size_t count)
{
    State state = adopted("2026-03-10T00:00:00+08:00");
    state.rules.edit(0).calendar_policy = kLegacyCalendarPolicy;
    state.rules.edit(0).calendar_snapshot.clear();
    state.rules.edit(0).settings.confirmed_months = { "2026-03" };
    const Rule first = state.rules[0];
    // Copies of the first rule a minute apart, each with its own id; with n rules and a reading n
    // minutes after the start, settlement sees exactly n spans.
    for (std::size_t i = 1; i < count; ++i) {
        Rule rule = first;
        rule.id = "rule-" + std::to_string(i);
        rule.starts_at = first.starts_at.plus_seconds(static_cast<std::int64_t>(i) * 60);
        state.rules.push_back(rule);
    }
    return state;
}

TEST(Settlement, AtMost2500SpansAndAFailureSavesNothing)
{
    app::testing::TempDir dir;
    auto connection = testing::open_test_store(dir.file("tolv-assistant.sqlite3"));
    ASSERT_TRUE(connection) << connection.error();

    for (std::size_t spans : { std::size_t { 2500 }, std::size_t { 2501 } }) {
        SCOPED_TRACE(spans);
        State state = with_minute_rules(spans);
        const Instant now = state.rules[0].starts_at.plus_seconds(static_cast<std::int64_t>(spans) * 60);
        {
            auto transaction = sql::Transaction::begin_immediate(*connection);
            ASSERT_TRUE(transaction) << transaction.error();
            // Saved and reloaded so the failing case can be checked against what the store holds
            // after rollback.
            ASSERT_TRUE(save_state(*connection, state));
            ASSERT_TRUE(transaction->commit());
        }
        auto transaction = sql::Transaction::begin_immediate(*connection);
        ASSERT_TRUE(transaction) << transaction.error();
        auto loaded = load_state(*connection);
        ASSERT_TRUE(loaded) << loaded.error();
        auto entries = settle_salary(*loaded, now);
        if (spans == 2500) {
            ASSERT_TRUE(entries) << entries.error();
            EXPECT_EQ(loaded->settled_through, now);
            // From Tuesday 10 March 00:00, 2500 minutes reach Wednesday 17:40: 180 + 270 work
            // minutes on the 10th and 180 + 250 on the 11th.
            EXPECT_EQ(entries->size(), 450U + 430U); // the minutes of work time among them
            continue;
        }
        ASSERT_FALSE(entries);
        EXPECT_EQ(entries.error(), "待补算时间过长，请检查系统时间。");
        // After rollback the stored state is the one saved before, and no entry reached the
        // ledger.
        transaction->rollback();
        auto stored = load_state(*connection);
        ASSERT_TRUE(stored) << stored.error();
        EXPECT_EQ(*stored, state);
        EXPECT_EQ(testing::query_text(*connection, "SELECT count(*) FROM wallet_entries"), "0");
    }
}

TEST(Settlement, DaysWhoseWorkTimeDaylightSavingSkipsCountAsDaysWithoutWork)
{
    // New York skips 02:00-03:00 on Sunday 8 March 2026; a shift starting 02:30 has no such time then.
    State state = default_state();
    state.settings.timezone = "America/New_York";
    state.settings.weekdays = { 1, 2, 3, 4, 5, 6, 7 };
    state.settings.work_start = "02:30";
    // Equal break bounds make a zero-length break.
    state.settings.break_start = state.settings.break_end = "03:00";
    state.settings.work_end = "04:00";
    const Instant start = at("2026-03-01T00:00:00-05:00");
    state.adopted_at = state.settled_through = state.last_clock = start;
    state.rules.push_back(*new_rule(state.settings, start));
    state.economy_version = 1;

    auto entries = settle_salary(state, at("2026-04-01T00:00:00-04:00"));
    ASSERT_TRUE(entries) << entries.error();
    EXPECT_FALSE(state.growth_seconds.contains("2026-03-08"));
    // On the 9th the shift runs in full: 1800 s before 03:00 and 3600 s after.
    EXPECT_EQ(state.growth_seconds["2026-03-09"], 5400U);
    EXPECT_EQ(state.settled_through, at("2026-04-01T00:00:00-04:00"));
    EXPECT_EQ(state.earned, 1'200'000); // the whole month: the skipped day is simply not in it
}

// Where local midnight of the 1st is skipped (Asuncion, 1 October 2023) or repeated (Havana, 1 November
// 2020), the month starts where the clock resumes or at the first of the two midnights, and settlement
// crosses it like any other month boundary instead of failing for good.
TEST(Settlement, MonthWhoseFirstMidnightIsSkippedOrRepeatedStillSettles)
{
    struct Case {
        const char* zone;
        const char* adopted; // a Friday, one hour before the end of work
        const char* now; // the Monday after, one hour into work
        const char* month_start;
        const char* first_description;
        const char* second_description;
        std::map<std::string, std::uint64_t> growth;
    };
    const Case cases[] = {
        { "America/Asuncion", "2023-09-29T17:00:00-04:00", "2023-10-02T10:00:00-03:00", "2023-10-01T01:00:00-03:00",
            "2023-09 排班收入 · 09-29 17:00 至 10-01 01:00", "2023-10 排班收入 · 10-01 01:00 至 10-02 10:00",
            { { "2023-09-29", 3600 }, { "2023-10-02", 3600 } } },
        { "America/Havana", "2020-10-30T17:00:00-04:00", "2020-11-02T10:00:00-05:00", "2020-11-01T00:00:00-04:00",
            "2020-10 排班收入 · 10-30 17:00 至 11-01 00:00", "2020-11 排班收入 · 11-01 00:00 至 11-02 10:00",
            { { "2020-10-30", 3600 }, { "2020-11-02", 3600 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        State state = default_state();
        state.settings.timezone = c.zone;
        const Instant start = at(c.adopted);
        state.adopted_at = state.settled_through = state.last_clock = start;
        state.revision = 1;
        state.economy_version = 1;
        auto rule = new_rule(state.settings, start);
        ASSERT_TRUE(rule) << rule.error();
        state.rules.push_back(*rule);

        auto entries = settle_salary(state, at(c.now));
        ASSERT_TRUE(entries) << entries.error();
        ASSERT_EQ(entries->size(), 2U);
        EXPECT_EQ((*entries)[0].created_at, at(c.month_start));
        EXPECT_EQ((*entries)[0].description, c.first_description);
        EXPECT_EQ((*entries)[1].description, c.second_description);
        EXPECT_GT((*entries)[0].amount, 0);
        EXPECT_GT((*entries)[1].amount, 0);
        EXPECT_EQ(state.earned, (*entries)[0].amount + (*entries)[1].amount);
        EXPECT_EQ(state.settled_through, at(c.now));
        // Growth covers only the last work hour of Friday and the first of Monday, 3600 s each.
        EXPECT_EQ(state.growth_seconds, c.growth);
    }
}

TEST(Settlement, SettleStateMovesLegacyRulesOntoTheCurrentCalendarFirst)
{
    State state = adopted("2026-03-31T10:00:00+08:00");
    state.rules.edit(0).calendar_policy = kLegacyCalendarPolicy;
    state.rules.edit(0).calendar_snapshot.clear();

    auto entries = settle_state(state, at("2026-04-01T10:00:00+08:00"));
    ASSERT_TRUE(entries) << entries.error();
    ASSERT_EQ(state.rules.size(), 2U);
    EXPECT_EQ(entries->size(), 2U); // the national successor needs no confirmed months
    // The upgrade appended a national successor starting at the settled cursor, here the adoption
    // time, so the key's characters 5 to 40 carry the successor's id.
    EXPECT_EQ(entries->front().source_key.substr(5, 36), state.rules[1].id);
}

// However a month is cut by the moments at which operations happen to settle, its entries (folded into
// the ledger or not) add up to exactly the month's income at the settled end.
TEST(Settlement, EntriesOfAMonthSumToItsAccruedIncomeForAnyCutPoints)
{
    app::testing::TempDir dir;
    auto connection = testing::open_test_store(dir.file("tolv-assistant.sqlite3"));
    ASSERT_TRUE(connection) << connection.error();
    testing::execute(*connection, "PRAGMA synchronous=OFF"); // thousands of commits; durability is not under test
    std::mt19937_64 random(20260301);
    const Instant month_start = at("2026-03-01T00:00:00+08:00");
    constexpr std::int64_t kMonthSeconds = 31 * 86400;

    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        testing::execute(*connection, "DELETE FROM wallet_entries");
        State state = adopted("2026-03-01T00:00:00+08:00");
        // A random salary from 1 to 9,000,000,000 minor units.
        state.rules.edit(0).settings.salary_minor = std::to_string(random() % 9'000'000'000ULL + 1);
        // The end falls between 1 s and the whole 31 days after the month's start.
        const std::int64_t end_offset = static_cast<std::int64_t>(random() % kMonthSeconds) + 1;
        const Instant end = month_start.plus_seconds(end_offset);

        std::int64_t sum = 0;
        Instant now = month_start;
        while (now < end) {
            // Mostly short steps, as operations come; now and then a long absence.
            const std::int64_t step = random() % 8 == 0 ? static_cast<std::int64_t>(random() % 400'000)
                                                        : static_cast<std::int64_t>(random() % 5'000);
            // Steps are clamped to end and carry a few nanoseconds, so the last settlement lands
            // on end itself.
            now = std::min(end, now.plus_seconds(step + 1).plus_nanos(static_cast<std::int64_t>(random() % 1000)));
            auto entries = settle_salary(state, now);
            ASSERT_TRUE(entries) << entries.error();
            auto transaction = sql::Transaction::begin_immediate(*connection);
            ASSERT_TRUE(transaction) << transaction.error();
            ASSERT_TRUE(append_wallet_entries(*transaction, *entries));
            ASSERT_TRUE(transaction->commit());
            for (const Entry& entry : *entries)
                sum += entry.amount;
        }
        // The expected total is the month's accrued income at end, computed straight from the
        // rule's day calendar.
        const domain::Settings settings = day_calendar(state.rules[0], "2026-03");
        const auto days = domain::month_work_days(settings, "2026-03");
        ASSERT_TRUE(days);
        const auto accrued = domain::accrued_month_income(settings, *days, end.whole_seconds());
        ASSERT_TRUE(accrued);
        // Settled rows, earned and the ledger's stored sum must all equal it, so no rounding is
        // lost or counted twice across cuts.
        EXPECT_EQ(sum, *accrued);
        EXPECT_EQ(state.earned, *accrued);
        EXPECT_EQ(testing::query_text(*connection, "SELECT IFNULL(sum(amount),0) FROM wallet_entries"),
            std::to_string(*accrued));
    }
}

// The rule list is not copied to undo a failed settlement: only the rules the calendar upgrade may
// replace are kept aside, and rules appended by a due change are dropped again. Each case fails after
// the rules have changed, behind a history of rules the upgrade must not touch.
TEST(Settlement, FailureAfterTheRulesChangedRestoresThemExactly)
{
    struct Case {
        const char* name;
        bool upgrade; // settle_state (calendar upgrade first) rather than settle_salary
        void (*prepare)(State&);
    };
    const Case cases[] = {
        { "a legacy rule gains a national successor", true,
            [](State& s) {
                // The newest rule becomes legacy, so the upgrade gives it a successor.
                s.rules.edit(s.rules.size() - 1).calendar_policy = kLegacyCalendarPolicy;
                s.rules.edit(s.rules.size() - 1).calendar_snapshot.clear();
            } },
        { "a national rule on an outdated calendar is replaced", true,
            [](State& s) {
                Rule later = s.rules.back();
                later.id = "not-begun";
                later.starts_at = s.settled_through->plus_seconds(600);
                // Dropping the snapshot's last entry makes it differ from today's calendar, so the
                // upgrade replaces this rule that has not begun.
                later.calendar_snapshot.pop_back();
                s.rules.push_back(later);
            } },
        { "a due change becomes a rule", false,
            [](State& s) {
                // A change due exactly at the cursor is turned into a rule when settling.
                s.pending = Pending { s.settings, *s.settled_through, "Asia/Shanghai" };
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State state = adopted("2026-03-02T09:00:00+08:00");
        // Two more rules at 09:30 and 10:00, ids equal to their start text, form a history before
        // the cursor that the upgrade must keep.
        for (const char* start : { "2026-03-02T09:30:00+08:00", "2026-03-02T10:00:00+08:00" }) {
            Rule rule = state.rules.back();
            rule.id = start;
            rule.starts_at = at(start);
            state.rules.push_back(rule);
        }
        state.settled_through = state.last_clock = at("2026-03-02T10:00:00+08:00");
        c.prepare(state);
        // With balance and earned at 9e18 the first paid span overflows, after the rules have
        // already changed.
        state.balance = state.earned = 9'000'000'000'000'000; // the first paid span overflows
        const State before = state;
        const Instant now = at("2026-03-02T11:00:00+08:00");
        auto entries = c.upgrade ? settle_state(state, now) : settle_salary(state, now);
        ASSERT_FALSE(entries);
        EXPECT_EQ(entries.error(), "余额超出支持范围。");
        // The whole state, rules included, matches the copy taken before.
        EXPECT_EQ(state, before);
    }
}

} // namespace
} // namespace app::store
