// How the cost of one write grows with the number of dated rules in the state. Every settings or
// salary change made "now" adds a rule with its own copy of the holiday calendar, so a long history of
// edits means a long rule list. Each case takes a state of N = 10, 100 or 1000 rules (a second of
// unsettled time, as between two edits) and times one step of a write: reading the stored text,
// writing it, settling, the settings change itself, the snapshot, and one whole "now" edit through the
// store on a database file. Time over N stays flat where a step only follows the size of the document,
// and climbs where it makes more than one pass over the rules.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/time/rfc3339.hpp"
#include "smoke_run.hpp"
#include "store/open_store.hpp"
#include "store/rule_calendar.hpp"
#include "store/settings_change.hpp"
#include "store/settings_change_rules.hpp"
#include "store/settlement.hpp"
#include "store/snapshot_builder.hpp"
#include "store/state_json.hpp"
#include "store/state_store.hpp"

namespace {

using app::Instant;
using app::store::State;

Instant at(const char* text)
{
    return *app::parse_rfc3339(text);
}

Instant first_edit()
{
    return at("2026-03-02T10:00:00+08:00");
}

// N edits one second apart, each switching reduce-motion, as a user trying the switch would make them.
State state_with_rules(std::int64_t count)
{
    State s = app::store::default_state();
    s.adopted_at = first_edit().minus_seconds(3600);
    s.settled_through = s.last_clock = s.adopted_at;
    s.economy_version = 1; // salary coins still paid, so a span writes a ledger entry
    s.revision = 1;
    s.rules.push_back(*app::store::new_rule(s.settings, *s.adopted_at));
    for (std::int64_t i = 1; i < count; ++i) {
        s.settings.reduce_motion = !s.settings.reduce_motion;
        s.rules.push_back(*app::store::new_rule(s.settings, first_edit().plus_seconds(i)));
        ++s.revision;
    }
    s.settled_through = s.last_clock = first_edit().plus_seconds(count);
    return s;
}

Instant now_after(std::int64_t count)
{
    return first_edit().plus_seconds(count + 1);
}

void report(benchmark::State& bench, std::int64_t count)
{
    bench.counters["rules"] = static_cast<double>(count);
}

void read_text(benchmark::State& bench)
{
    const std::string text = app::store::write_state_json(state_with_rules(bench.range(0)));
    for (auto _ : bench) {
        auto state = app::store::read_state(text);
        benchmark::DoNotOptimize(state);
    }
    bench.counters["bytes"] = static_cast<double>(text.size());
    report(bench, bench.range(0));
}
BENCHMARK(read_text)->Name("Rules/read_state")->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void write_text(benchmark::State& bench)
{
    const State state = state_with_rules(bench.range(0));
    for (auto _ : bench) {
        std::string text = app::store::write_state_json(state);
        benchmark::DoNotOptimize(text);
    }
    report(bench, bench.range(0));
}
BENCHMARK(write_text)->Name("Rules/write_state")->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void copy_state(benchmark::State& bench)
{
    const State state = state_with_rules(bench.range(0));
    for (auto _ : bench) {
        State copy = state;
        benchmark::DoNotOptimize(copy);
    }
    report(bench, bench.range(0));
}
BENCHMARK(copy_state)->Name("Rules/copy_state")->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The catch-up of the snapshot transaction, without the copy the caller makes for the timing loop.
void settle(benchmark::State& bench)
{
    const State state = state_with_rules(bench.range(0));
    const Instant now = now_after(bench.range(0));
    for (auto _ : bench) {
        bench.PauseTiming();
        State work = state;
        bench.ResumeTiming();
        auto entries = app::store::settle_state_in_place(work, now);
        if (!entries)
            throw std::runtime_error(entries.error());
        benchmark::DoNotOptimize(entries);
    }
    report(bench, bench.range(0));
}
BENCHMARK(settle)->Name("Rules/settle_state_in_place")->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The settlement and the new rule of a "now" change, without the copy the caller makes.
void settings_change(benchmark::State& bench)
{
    const State state = state_with_rules(bench.range(0));
    const Instant now = now_after(bench.range(0));
    app::domain::Settings changed = state.settings;
    changed.reduce_motion = !changed.reduce_motion;
    for (auto _ : bench) {
        bench.PauseTiming();
        State work = state;
        bench.ResumeTiming();
        auto entries = app::store::apply_settings_change(work, changed, "now", now);
        if (!entries)
            throw std::runtime_error(entries.error());
        benchmark::DoNotOptimize(entries);
    }
    report(bench, bench.range(0));
}
BENCHMARK(settings_change)
    ->Name("Rules/apply_settings_change_now")
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

void snapshot(benchmark::State& bench)
{
    const State state = state_with_rules(bench.range(0));
    const Instant now = now_after(bench.range(0));
    for (auto _ : bench) {
        auto built = app::store::build_snapshot(state, now);
        if (!built)
            throw std::runtime_error(built.error());
        benchmark::DoNotOptimize(built);
    }
    report(bench, bench.range(0));
}
BENCHMARK(snapshot)->Name("Rules/build_snapshot")->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One whole "now" edit through the store on a database file: load, settle, change, snapshot, save,
// the request record and the commit. The state grows by one rule per call, as it does for a user.
void whole_edit(benchmark::State& bench)
{
    std::random_device random;
    const auto dir = std::filesystem::temp_directory_path() / ("rules-growth-bench-" + std::to_string(random()));
    std::filesystem::create_directories(dir);
    {
        auto connection = app::store::open_store((dir / "store.sqlite3").string());
        if (!connection)
            throw std::runtime_error(connection.error());
        State state = state_with_rules(bench.range(0));
        if (auto saved = app::store::save_state(*connection, state); !saved)
            throw std::runtime_error(saved.error());
        std::uint64_t revision = state.revision;
        std::int64_t second = bench.range(0);
        bool flip = !state.settings.reduce_motion;
        for (auto _ : bench) {
            app::domain::PublicSettingsPatch patch;
            patch.reduce_motion = flip;
            flip = !flip;
            const std::string id = "edit-" + std::to_string(revision);
            auto reply = app::store::apply_public_settings(
                *connection, patch, "now", id, revision, first_edit().plus_seconds(++second));
            if (!reply)
                throw std::runtime_error(reply.error());
            ++revision;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    report(bench, bench.range(0));
}
BENCHMARK(whole_edit)
    ->Name("Rules/apply_public_settings_now")
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(app::bench::iterations(20))
    ->Unit(benchmark::kMicrosecond);

} // namespace
