// How the cost of a read and of a write grows with the number of dated rules in the state. Every
// settings or salary change made "now" adds a rule with its own copy of the holiday calendar, so a long
// history of edits means a long rule list. Each case takes a state of N = 10, 100 or 1000 rules (a
// second of unsettled time, as between two edits) and times one step: reading the stored text, writing
// it, copying the state, settling, the settings change itself, the snapshot; then, through the store on
// a database file, the read a page makes (get_snapshot's refresh), a read that saves, and one whole
// "now" edit, beside SQLite alone writing the same growing documents whole (what each save would cost
// without the row's rooms). At the end it prints the CPU time at 1000 rules over that at 10 for each.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/time/rfc3339.hpp"
#include "lib/app/allocator.hpp"
#include "lib/app/composed_store_steps.hpp"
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

// Edits timed per case: each adds a rule, so the state grows a little over the run.
constexpr std::int64_t kEditsTimed = 20;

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
    const app::store::SnapshotSteps steps = app::lib::composed_store_steps().snapshot;
    for (auto _ : bench) {
        auto built = app::store::build_snapshot(state, now, steps);
        if (!built)
            throw std::runtime_error(built.error());
        benchmark::DoNotOptimize(built);
    }
    report(bench, bench.range(0));
}
BENCHMARK(snapshot)->Name("Rules/build_snapshot")->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A store on a database file holding a state of N rules, removed again when it goes.
class RulesStore {
public:
    explicit RulesStore(std::int64_t count, std::uint32_t economy = 1)
        : m_dir(
            std::filesystem::temp_directory_path() / ("rules-growth-bench-" + std::to_string(std::random_device {}())))
    {
        std::filesystem::create_directories(m_dir);
        auto connection = app::lib::open_composed_store((m_dir / "store.sqlite3").string(), app::lib::system_now);
        if (!connection)
            throw std::runtime_error(connection.error());
        m_connection.emplace(std::move(*connection));
        m_state = state_with_rules(count);
        m_state.economy_version = economy;
        m_state.work_coin_cutoff = m_state.adopted_at;
        if (auto saved = app::store::save_state(*m_connection, m_state); !saved)
            throw std::runtime_error(saved.error());
    }
    RulesStore(const RulesStore&) = delete;
    RulesStore& operator=(const RulesStore&) = delete;
    ~RulesStore()
    {
        m_connection.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    app::sql::Connection& connection() { return *m_connection; }
    const State& state() const { return m_state; }

private:
    std::filesystem::path m_dir;
    std::optional<app::sql::Connection> m_connection;
    State m_state;
};

// SQLite alone writing a document of N rules into row 1 whole (as the store writes it, without the
// column's JSON check) in its own transaction, each document one rule longer than the last so that no
// page stays as it was: what every save of a long history would cost without the row's rooms.
void bare_document_write(benchmark::State& bench)
{
    RulesStore store(bench.range(0));
    // The documents a run of edits writes, each one rule longer than the one before.
    State state = store.state();
    std::vector<std::string> texts;
    for (std::int64_t i = 0; i < kEditsTimed; ++i) {
        state.rules.push_back(*app::store::new_rule(state.settings, first_edit().plus_seconds(bench.range(0) + i + 1)));
        texts.push_back(app::store::write_state_json(state));
    }
    app::sql::Connection& connection = store.connection();
    std::size_t turn = 0;
    for (auto _ : bench) {
        auto begun = connection.execute_batch("BEGIN IMMEDIATE;PRAGMA ignore_check_constraints=ON");
        auto statement = connection.prepare("UPDATE app_state SET json=?1 WHERE id=1");
        if (!begun || !statement)
            throw std::runtime_error("bare write");
        statement->bind_borrowed(1, texts[turn++ % texts.size()]);
        if (!statement->run() || !connection.execute_batch("PRAGMA ignore_check_constraints=OFF;COMMIT"))
            throw std::runtime_error(connection.last_error());
    }
    report(bench, bench.range(0));
}
BENCHMARK(bare_document_write)
    ->Name("Rules/bare_document_write")
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(app::bench::iterations(kEditsTimed))
    ->Unit(benchmark::kMicrosecond);

// What get_snapshot does in the store, a second after the last read, as the pet's page reads it: the
// settlement of that second (which pays no coins, as for every pet adopted today), the snapshot, and
// no save (the progress of a second waits).
void refresh(benchmark::State& bench)
{
    RulesStore store(bench.range(0), app::store::kCurrentEconomyVersion);
    std::int64_t second = bench.range(0);
    for (auto _ : bench) {
        auto snapshot = app::store::refresh_snapshot(store.connection(), first_edit().plus_seconds(++second));
        if (!snapshot)
            throw std::runtime_error(snapshot.error());
        benchmark::DoNotOptimize(snapshot);
    }
    report(bench, bench.range(0));
}
BENCHMARK(refresh)->Name("Rules/refresh_snapshot")->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The write a pet at rest makes every few minutes: a read that saves the progress it settled. Only the
// clocks (before the rules, of unchanging length) and the day's growth (after them) change.
void progress_save(benchmark::State& bench)
{
    RulesStore store(bench.range(0), app::store::kCurrentEconomyVersion);
    std::int64_t second = bench.range(0);
    for (auto _ : bench) {
        auto snapshot = app::store::refresh_snapshot(
            store.connection(), first_edit().plus_seconds(++second), app::store::ProgressSave::now);
        if (!snapshot)
            throw std::runtime_error(snapshot.error());
    }
    report(bench, bench.range(0));
}
BENCHMARK(progress_save)
    ->Name("Rules/refresh_snapshot_saving")
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(app::bench::iterations(kEditsTimed))
    ->Unit(benchmark::kMicrosecond);

// One whole "now" edit through the store on a database file: load, settle, change, snapshot, save,
// the request record and the commit. The state grows by one rule per call, as it does for a user.
void whole_edit(benchmark::State& bench)
{
    RulesStore store(bench.range(0));
    std::uint64_t revision = store.state().revision;
    std::int64_t second = bench.range(0);
    bool flip = !store.state().settings.reduce_motion;
    for (auto _ : bench) {
        app::domain::PublicSettingsPatch patch;
        patch.reduce_motion = flip;
        flip = !flip;
        const std::string id = "edit-" + std::to_string(revision);
        auto reply = app::store::apply_public_settings(
            store.connection(), patch, "now", id, revision, first_edit().plus_seconds(++second));
        if (!reply)
            throw std::runtime_error(reply.error());
        ++revision;
    }
    report(bench, bench.range(0));
}
BENCHMARK(whole_edit)
    ->Name("Rules/apply_public_settings_now")
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(app::bench::iterations(kEditsTimed))
    ->Unit(benchmark::kMicrosecond);

// Keeps each case's CPU time beside the console's report, for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter()
        : ConsoleReporter(OO_None)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            m_cpu_us[run.benchmark_name()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // The cost at 1000 rules over the cost at 10, for a case that ran with both.
    void print_ratios(std::ostream& out) const
    {
        out << "\nCPU time at 1000 rules over 10 rules:\n";
        for (const char* name : { "Rules/refresh_snapshot", "Rules/refresh_snapshot_saving",
                 "Rules/apply_public_settings_now", "Rules/bare_document_write" }) {
            const auto at_10 = find(name, 10);
            const auto at_1000 = find(name, 1000);
            if (at_10 && at_1000)
                out << "  " << name << ": " << *at_1000 / *at_10 << "x\n";
        }
    }

private:
    std::optional<double> find(const std::string& name, int rules) const
    {
        const std::string prefix = name + "/" + std::to_string(rules);
        for (const auto& [key, value] : m_cpu_us) {
            if (key == prefix || key.starts_with(prefix + "/"))
                return value;
        }
        return std::nullopt;
    }

    std::map<std::string, double> m_cpu_us;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The allocator as the program sets it up: a document of megabytes is allocated on every save.
    app::lib::keep_freed_memory_for_reuse();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios(std::cout);
    benchmark::Shutdown();
    return 0;
}
