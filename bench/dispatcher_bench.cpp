// Commands as a page sends them, through the dispatcher, the store lock, the operation, the events and
// the privacy gate, on a temporary data folder: 1,000 get_snapshot and 1,000 apply_public_settings, each
// timed side by side with a bare SQLite write transaction (BEGIN IMMEDIATE, a one-row UPDATE, COMMIT)
// on a database in the same folder with WAL and synchronous=FULL. Both wait for the same fsync, so the
// "ratio" counter (command time over bare time) shows what the command layer and the operation add.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <variant>

#include <benchmark/benchmark.h>

#include "bench_program.hpp"
#include "smoke_run.hpp"
#include "sql/database.hpp"

namespace {

using namespace std::chrono_literals;
namespace lib = app::lib;

constexpr int kCalls = 1000;

const std::string kAdopt
    = R"({"settings":{"petName":"小禾","salaryMinor":"1200000","salaryBasis":"gross","workStart":"09:00",)"
      R"("breakStart":"12:00","breakEnd":"13:30","workEnd":"18:00","weekdays":[1,2,3,4,5],)"
      R"("timezone":"Asia/Shanghai","confirmedMonths":[],"overrides":[],"privacyMode":false,)"
      R"("alwaysOnTop":true,"reduceMotion":false},"requestId":"adopt-1"})";

// An adopted pet behind a set-up program over the fake platform, and a bare database beside it.
class Bench {
public:
    Bench()
        : m_program("dispatcher-bench")
    {
        call("setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})");
        call("adopt_pet", kAdopt);

        auto bare = app::sql::Connection::open((m_program.dir() / "bare.sqlite3").string());
        if (!bare)
            throw std::runtime_error(bare.error());
        m_bare.emplace(std::move(*bare));
        must(m_bare->execute_batch("PRAGMA journal_mode=WAL;PRAGMA synchronous=FULL;"
                                   "CREATE TABLE counter(id INTEGER PRIMARY KEY,n INTEGER NOT NULL);"
                                   "INSERT INTO counter(id,n) VALUES(1,0)"));
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;
    ~Bench() { m_bare.reset(); }

    // One command to its reply; a failure ends the benchmark, since a fast error measures nothing.
    void call(const std::string& command, const std::string& args) { (void)m_program.call(command, args); }

    // A second later on every call, as a page polling or a user editing would be.
    void tick() { m_program.fake().clock.advance(1s); }

    void bare_write() { must(m_bare->execute_batch("BEGIN IMMEDIATE;UPDATE counter SET n=n+1 WHERE id=1;COMMIT")); }

    std::uint64_t next_revision() { return ++m_revision; }

private:
    static void must(const app::Result<void>& result)
    {
        if (!result)
            throw std::runtime_error(result.error());
    }

    app::bench::BenchProgram m_program;
    std::optional<app::sql::Connection> m_bare;
    std::uint64_t m_revision = 1; // the adoption's
};

template<typename Command> void side_by_side(benchmark::State& state, Command&& command)
{
    using Clock = std::chrono::steady_clock;
    Bench bench;
    Clock::duration command_total {};
    Clock::duration bare_total {};
    // The first and the last hundred calls apart, so a cost that grows with every call shows.
    Clock::duration first_hundred {};
    Clock::duration last_hundred {};
    std::int64_t call = 0;
    const auto iterations = static_cast<std::int64_t>(state.max_iterations);
    for (auto _ : state) {
        bench.tick();
        const auto t0 = Clock::now();
        command(bench);
        const auto t1 = Clock::now();
        bench.bare_write();
        const auto t2 = Clock::now();
        command_total += t1 - t0;
        bare_total += t2 - t1;
        if (call < 100)
            first_hundred += t1 - t0;
        if (call >= iterations - 100)
            last_hundred += t1 - t0;
        ++call;
    }
    const double calls = static_cast<double>(state.iterations());
    const double hundred = std::min(100.0, calls); // Fewer in the smoke run.
    state.counters["first100_us"] = std::chrono::duration<double, std::micro>(first_hundred).count() / hundred;
    state.counters["last100_us"] = std::chrono::duration<double, std::micro>(last_hundred).count() / hundred;
    state.counters["command_us"] = std::chrono::duration<double, std::micro>(command_total).count() / calls;
    state.counters["bare_us"] = std::chrono::duration<double, std::micro>(bare_total).count() / calls;
    state.counters["ratio"] = static_cast<double>(command_total.count()) / static_cast<double>(bare_total.count());
}

void get_snapshot_vs_bare(benchmark::State& state)
{
    side_by_side(state, [](Bench& bench) { bench.call("get_snapshot", "{}"); });
}
BENCHMARK(get_snapshot_vs_bare)
    ->Name("GetSnapshotVsBareWrite")
    ->Iterations(app::bench::iterations(kCalls))
    ->Unit(benchmark::kMicrosecond);

// Every edit alternates one switch. "now" starts a new dated rule each time, and the state keeps every
// rule, so this one also shows how the cost grows with a long history of edits.
void apply_public_settings(Bench& bench, bool flip, const char* effective)
{
    const std::uint64_t revision = bench.next_revision() - 1;
    bench.call("apply_public_settings",
        std::string(R"({"patch":{"reduceMotion":)") + (flip ? "true" : "false") + R"(},"effective":")" + effective
            + R"(","requestId":"edit-)" + std::to_string(revision) + R"(","expectedRevision":)"
            + std::to_string(revision) + "}");
}

void apply_public_settings_vs_bare(benchmark::State& state)
{
    side_by_side(state, [flip = false](Bench& bench) mutable {
        flip = !flip;
        apply_public_settings(bench, flip, "now");
    });
}
BENCHMARK(apply_public_settings_vs_bare)
    ->Name("ApplyPublicSettingsVsBareWrite/now")
    ->Iterations(app::bench::iterations(kCalls))
    ->Unit(benchmark::kMicrosecond);

// "nextMonth" replaces the one pending change, so the state stays the same size: the steady cost.
void apply_next_month_vs_bare(benchmark::State& state)
{
    side_by_side(state, [flip = false](Bench& bench) mutable {
        flip = !flip;
        apply_public_settings(bench, flip, "nextMonth");
    });
}
BENCHMARK(apply_next_month_vs_bare)
    ->Name("ApplyPublicSettingsVsBareWrite/nextMonth")
    ->Iterations(app::bench::iterations(kCalls))
    ->Unit(benchmark::kMicrosecond);

} // namespace
