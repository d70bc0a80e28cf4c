#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/rule_calendar.hpp"
#include "store/settlement.hpp"
#include "support/instants.hpp"

namespace app::store {
namespace {

using app::testing::at;

// Reads that only move the clock fields are written at most once per save interval, so the next settlement
// often starts from an older stored state than the one the last read computed. That is only sound if
// settling from A to C in one step leaves exactly what settling from A to B and then from B to C
// leaves, whatever B is: these tests try that on random histories.

// What differs between two runs for reasons that have nothing to do with the time settled: the ids
// the calendar upgrade and due changes draw at random, and how the earned coins are cut into rows.
struct Outcome {
    State state;
    std::map<std::string, std::int64_t> earned_by_month; // "YYYY-MM" of the entry's text
};

Outcome outcome_of(State state, const std::vector<Entry>& entries)
{
    Outcome outcome;
    for (std::size_t i = 0; i < state.rules.size(); ++i)
        state.rules.edit(i).id = "rule-" + std::to_string(i);
    outcome.state = std::move(state);
    for (const Entry& entry : entries)
        outcome.earned_by_month[entry.description.substr(0, 7)] += entry.amount;
    return outcome;
}

template<typename Int> Int pick(std::mt19937_64& random, Int below)
{
    return static_cast<Int>(random() % static_cast<std::uint64_t>(below));
}

// Zones with and without daylight saving (Lord Howe moves by half an hour), and work times around the
// hours that the changes skip or repeat.
domain::Settings random_settings(std::mt19937_64& random)
{
    struct Hours {
        const char* start;
        const char* break_start;
        const char* break_end;
        const char* end;
    };
    static constexpr const char* kZones[]
        = { "Asia/Shanghai", "Europe/London", "America/New_York", "Australia/Lord_Howe" };
    static constexpr Hours kHours[] = { { "09:00", "12:00", "13:30", "18:00" }, { "01:30", "02:15", "02:45", "03:30" },
        { "00:00", "12:00", "12:00", "23:59" }, { "08:00", "12:00", "13:00", "17:00" } };
    domain::Settings settings = domain::default_settings();
    settings.timezone = kZones[pick(random, std::size(kZones))];
    const Hours& hours = kHours[pick(random, std::size(kHours))];
    settings.work_start = hours.start;
    settings.break_start = hours.break_start;
    settings.break_end = hours.break_end;
    settings.work_end = hours.end;
    settings.weekdays.clear();
    for (std::uint32_t day = 1; day <= 7; ++day)
        if (random() % 3 != 0)
            settings.weekdays.push_back(day);
    if (settings.weekdays.empty())
        settings.weekdays.push_back(3);
    settings.salary_minor = std::to_string(random() % 9'000'000'000ULL + 1);
    return settings;
}

// A pet adopted somewhere in 2026 with up to two later rule changes, sometimes a change waiting to
// become due, under either economy, with `end` a few months later. The first rule is sometimes of
// the legacy calendar, which the settlement first moves onto the national one.
struct History {
    State state;
    Instant end;
};

History random_history(std::mt19937_64& random)
{
    const Instant year = at("2026-01-01T00:00:00Z");
    const Instant adopted_at = year.plus_seconds(pick<std::int64_t>(random, 300 * 86400));
    const Instant end = adopted_at.plus_seconds(pick<std::int64_t>(random, 100 * 86400) + 1);
    const auto somewhere_between = [&](Instant from, Instant to) {
        return from.plus_seconds(pick<std::int64_t>(random, to.unix_seconds() - from.unix_seconds() + 1));
    };

    State state = default_state();
    state.settings = random_settings(random);
    state.adopted_at = state.settled_through = state.last_clock = adopted_at;
    state.revision = 1;
    auto first = new_rule(state.settings, adopted_at);
    EXPECT_TRUE(first) << first.error();
    state.rules.push_back(*first);
    if (random() % 4 == 0) {
        state.rules.edit(0).calendar_policy = kLegacyCalendarPolicy;
        state.rules.edit(0).calendar_snapshot.clear();
    }
    Instant last_start = adopted_at;
    for (auto changes = pick(random, 3); changes > 0; --changes) {
        last_start = somewhere_between(last_start.plus_seconds(1), end);
        state.settings = random_settings(random);
        auto rule = new_rule(state.settings, last_start);
        EXPECT_TRUE(rule) << rule.error();
        state.rules.push_back(*rule);
    }
    if (random() % 3 == 0)
        state.pending = Pending { random_settings(random), somewhere_between(last_start.plus_seconds(1), end), {} };
    state.economy_version = random() % 2 == 0 ? 1 : kCurrentEconomyVersion;
    if (state.economy_version == kCurrentEconomyVersion && random() % 2 == 0)
        state.work_coin_cutoff = somewhere_between(adopted_at, end);
    return History { std::move(state), end };
}

// The moments reads happen to settle at before `end`: mostly in order, a few seconds to a few days
// apart, with a fraction of a second, and now and then a clock set back by up to two days.
std::vector<Instant> random_reads(std::mt19937_64& random, Instant from, Instant end)
{
    std::vector<Instant> reads;
    Instant now = from;
    for (;;) {
        const std::int64_t step
            = random() % 6 == 0 ? pick<std::int64_t>(random, 4 * 86400) : pick<std::int64_t>(random, 600);
        now = now.plus_seconds(step + 1).plus_nanos(pick<std::int64_t>(random, 1'000'000'000));
        if (now >= end)
            return reads;
        reads.push_back(now);
        if (random() % 10 == 0)
            reads.push_back(now.plus_seconds(-1 - pick<std::int64_t>(random, 2 * 86400)));
    }
}

TEST(SettlementInSteps, SettlingInOneStepEqualsSettlingInAnySplit)
{
    std::mt19937_64 random(20261213);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const History history = random_history(random);

        State once = history.state;
        auto once_entries = settle_state(once, history.end);
        ASSERT_TRUE(once_entries) << once_entries.error();

        State stepwise = history.state;
        std::vector<Entry> stepwise_entries;
        std::vector<Instant> reads = random_reads(random, *history.state.adopted_at, history.end);
        reads.push_back(history.end);
        for (Instant read : reads) {
            auto entries = settle_state(stepwise, read);
            ASSERT_TRUE(entries) << entries.error();
            stepwise_entries.insert(stepwise_entries.end(), entries->begin(), entries->end());
        }

        const Outcome expected = outcome_of(once, *once_entries);
        const Outcome actual = outcome_of(stepwise, stepwise_entries);
        EXPECT_EQ(actual.state, expected.state);
        EXPECT_EQ(actual.earned_by_month, expected.earned_by_month);
        EXPECT_EQ(actual.state.settled_through, history.end.whole_seconds());
    }
}

} // namespace
} // namespace app::store
