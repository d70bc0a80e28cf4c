// The day view for every minute of a month (what the pet and hover windows ask for, minute by minute),
// against the bare month schedule that each view has to work out, side by side in one run. The "ratio"
// counter of ViewVsMonthSchedule is the view's time over the month schedule's (the overhead of the
// calendar, the state, the income figures and the snapshot record).

#include <chrono>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "base/time/rfc3339.hpp"
#include "domain/income.hpp"
#include "domain/schedule.hpp"
#include "domain/schedule_view.hpp"

namespace {

using app::Instant;

// Every minute of March 2026 in Asia/Shanghai.
constexpr std::int64_t kMinutes = 31 * 24 * 60;

Instant month_start()
{
    static const Instant start = *app::parse_rfc3339("2026-03-01T00:00:00+08:00");
    return start;
}

const app::domain::Settings& settings()
{
    // A realistic user: the defaults plus a few personal exceptions laid over the national calendar.
    static const app::domain::Settings value = [] {
        app::domain::Settings s = app::domain::default_settings();
        s.overrides = {
            { "2026-03-07", true, "10:00", std::nullopt, std::nullopt, "16:00" },
            { "2026-03-16", false, std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        };
        return s;
    }();
    return value;
}

void view_every_minute(benchmark::State& state)
{
    for (auto _ : state) {
        for (std::int64_t minute = 0; minute < kMinutes; ++minute) {
            auto view = app::domain::build_schedule_view(settings(), month_start().plus_seconds(minute * 60));
            benchmark::DoNotOptimize(view);
        }
    }
    state.counters["per_view"] = benchmark::Counter(
        static_cast<double>(kMinutes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(view_every_minute)->Name("ScheduleView/every_minute_of_March")->Unit(benchmark::kMillisecond);

void month_schedule_every_minute(benchmark::State& state)
{
    for (auto _ : state) {
        for (std::int64_t minute = 0; minute < kMinutes; ++minute) {
            auto days = app::domain::month_work_days(settings(), "2026-03");
            auto seconds = app::domain::work_seconds(*days, month_start().plus_seconds(minute * 60));
            benchmark::DoNotOptimize(seconds);
        }
    }
    state.counters["per_view"] = benchmark::Counter(
        static_cast<double>(kMinutes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(month_schedule_every_minute)->Name("MonthSchedule/every_minute_of_March")->Unit(benchmark::kMillisecond);

// Alternates the two in one benchmark so both see the same machine state, and reports their ratio.
void side_by_side(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration view_total {};
    Clock::duration month_total {};
    std::int64_t minute = 0;
    for (auto _ : state) {
        const Instant now = month_start().plus_seconds(minute * 60);
        minute = (minute + 1) % kMinutes;
        const auto t0 = Clock::now();
        auto view = app::domain::build_schedule_view(settings(), now);
        benchmark::DoNotOptimize(view);
        const auto t1 = Clock::now();
        auto days = app::domain::month_work_days(settings(), "2026-03");
        auto seconds = app::domain::work_seconds(*days, now);
        benchmark::DoNotOptimize(seconds);
        const auto t2 = Clock::now();
        view_total += t1 - t0;
        month_total += t2 - t1;
    }
    state.counters["ratio"] = static_cast<double>(view_total.count()) / static_cast<double>(month_total.count());
}
BENCHMARK(side_by_side)->Name("ViewVsMonthSchedule");

} // namespace
