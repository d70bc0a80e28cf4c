// Settling two months of absence: what the first operation after a long holiday does before anything
// else, and what start-up does through the snapshot. Measured side by side with the bare month schedules
// the settlement has to work out, in one run. The "ratio" counter of SettlementVsMonthSchedules is the
// settlement's time over the bare schedules' (the overhead of the rules, the calendar upgrade, growth,
// the ledger entries and the state copy); "settle_ms" is the settlement's own time, which the team holds
// under 50 ms.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/time/local_text.hpp"
#include "base/time/rfc3339.hpp"
#include "domain/income.hpp"
#include "domain/schedule.hpp"
#include "lib/app/composed_store_steps.hpp"
#include "store/rule_calendar.hpp"
#include "store/settlement.hpp"
#include "store/wallet_ledger.hpp"

namespace {

using app::Instant;
using app::store::State;

Instant at(const char* text)
{
    return *app::parse_rfc3339(text);
}

// Last seen on 1 March 2026 at 18:00, back on 1 May at 18:00: a year of growth history, a few settings
// changes behind it, a legacy rule that the upgrade moves onto the current calendar, and salary coins
// still paid (the older economy), so every span writes a ledger entry.
const State& absent_state()
{
    static const State state = [] {
        State s = app::store::default_state();
        const Instant last_seen = at("2026-03-01T18:00:00+08:00");
        s.adopted_at = at("2025-03-01T09:00:00+08:00");
        s.settled_through = s.last_clock = last_seen;
        s.economy_version = 1;
        s.revision = 4;
        app::LocalDate day { 2025, 3, 1 };
        for (int i = 0; i < 365; ++i, day = app::add_days(day, 1))
            s.growth_seconds[app::format_local_date(day)] = 27000;
        for (const char* start : { "2025-03-01T09:00:00+08:00", "2025-07-01T00:00:00+08:00" }) {
            app::store::Rule rule = *app::store::new_rule(s.settings, at(start));
            s.rules.push_back(rule);
        }
        app::store::Rule legacy = s.rules.back();
        legacy.id = "legacy-rule";
        legacy.starts_at = at("2025-11-01T00:00:00+08:00");
        legacy.calendar_policy = app::store::kLegacyCalendarPolicy;
        legacy.calendar_snapshot.clear();
        legacy.settings.confirmed_months = { "2026-03", "2026-04", "2026-05" };
        s.rules.push_back(legacy);
        return s;
    }();
    return state;
}

Instant back_at()
{
    return at("2026-05-01T18:00:00+08:00");
}

void settle_two_months(benchmark::State& bench)
{
    for (auto _ : bench) {
        State state = absent_state();
        auto entries = app::store::settle_state(state, back_at());
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(settle_two_months)->Name("Settlement/two_months_of_absence")->Unit(benchmark::kMillisecond);

// The same, with the entries written to the ledger of a real database file, in a transaction that is
// rolled back so every iteration starts from the same ledger.
void settle_and_append_two_months(benchmark::State& bench)
{
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("tolv-settlement-bench-" + std::to_string(std::random_device {}()));
    std::filesystem::create_directories(dir);
    {
        auto connection
            = app::lib::open_composed_store((dir / "tolv-assistant.sqlite3").string(), app::lib::system_now);
        if (!connection) {
            bench.SkipWithError(connection.error().c_str());
            return;
        }
        for (auto _ : bench) {
            auto transaction = app::sql::Transaction::begin_immediate(*connection);
            State state = absent_state();
            auto entries = app::store::settle_state(state, back_at());
            auto appended = app::store::append_wallet_entries(*transaction, *entries);
            benchmark::DoNotOptimize(appended);
            transaction->rollback();
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(settle_and_append_two_months)
    ->Name("Settlement/two_months_of_absence_with_ledger")
    ->Unit(benchmark::kMillisecond);

// The month schedules and accrued incomes of the three months touched, with nothing else around them.
void month_schedules()
{
    const State& state = absent_state();
    for (const char* month : { "2026-03", "2026-04", "2026-05" }) {
        auto days = app::domain::month_work_days(state.settings, month);
        auto income = app::domain::accrued_month_income(state.settings, *days, back_at());
        benchmark::DoNotOptimize(income);
    }
}

void side_by_side(benchmark::State& bench)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration settle_total {};
    Clock::duration baseline_total {};
    std::int64_t runs = 0;
    for (auto _ : bench) {
        const auto t0 = Clock::now();
        State state = absent_state();
        auto entries = app::store::settle_state(state, back_at());
        benchmark::DoNotOptimize(entries);
        const auto t1 = Clock::now();
        month_schedules();
        const auto t2 = Clock::now();
        settle_total += t1 - t0;
        baseline_total += t2 - t1;
        ++runs;
    }
    bench.counters["ratio"] = static_cast<double>(settle_total.count()) / static_cast<double>(baseline_total.count());
    bench.counters["settle_ms"]
        = std::chrono::duration<double, std::milli>(settle_total).count() / static_cast<double>(runs);
}
BENCHMARK(side_by_side)->Name("SettlementVsMonthSchedules");

} // namespace
