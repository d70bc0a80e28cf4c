// The snapshot transaction (what get_snapshot runs on every page refresh) on a store with a year of
// history, against a bare SQLite write transaction (BEGIN IMMEDIATE, a one-row UPDATE, COMMIT) on a
// database in the same folder with the same journal mode and synchronous=FULL, side by side in one
// run. Two kinds of refresh are measured:
// - unchanged_state: a page polls again at the same instant, so nothing is left to settle and the
//   stored document comes out as it went in;
// - minute_settled: each poll comes a minute after the last, so a minute of work is settled, a ledger
//   row is written and the document changes.
// The "ratio" counter of RefreshVsBareWrite/<kind> is that refresh's time over the bare write's, both
// measured alternately in the same loop: both wait for the same fsync (when they write), so the ratio
// shows what loading, settling, building and saving add on top. "refresh_ms" is the refresh's own time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/time/local_text.hpp"
#include "base/time/rfc3339.hpp"
#include "base/time/time_zone.hpp"
#include "lib/app/composed_store_steps.hpp"
#include "store/rule_calendar.hpp"
#include "store/settlement.hpp"
#include "store/snapshot_builder.hpp"
#include "store/state_store.hpp"
#include "store/wallet_ledger.hpp"

namespace {

using app::Instant;
namespace store = app::store;
namespace sql = app::sql;

Instant at(const char* text)
{
    return *app::parse_rfc3339(text);
}

void must(const app::Result<void>& result)
{
    if (!result)
        throw std::runtime_error(result.error());
}

// A year of use: adopted on 2 March 2025 under the old economy (every settled span pays coins), looked
// at three times a working day so settlement wrote its ledger rows piece by piece, with care-task
// points and health days on every date.
class YearOfHistory {
public:
    YearOfHistory()
    {
        std::random_device random;
        m_dir = std::filesystem::temp_directory_path() / ("tolv-bench-" + std::to_string(random()));
        std::filesystem::create_directories(m_dir);
        auto opened = app::lib::open_composed_store((m_dir / "tolv-assistant.sqlite3").string(), app::lib::system_now);
        if (!opened)
            throw std::runtime_error(opened.error());
        m_store.emplace(std::move(*opened));
        fill();
        open_bare();
        // The first refresh catches up from the last look of the year; the benchmarks time the ones after.
        auto caught_up = store::refresh_snapshot(main(), at("2026-03-02T10:00:00+08:00"));
        if (!caught_up)
            throw std::runtime_error(caught_up.error());
    }
    YearOfHistory(const YearOfHistory&) = delete;
    YearOfHistory& operator=(const YearOfHistory&) = delete;
    ~YearOfHistory()
    {
        m_store.reset();
        m_bare.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    sql::Connection& main() { return *m_store; }
    sql::Connection& bare() { return *m_bare; }
    std::int64_t ledger_rows() { return *m_store->query_int("SELECT COUNT(*) FROM wallet_entries"); }

private:
    void fill()
    {
        const Instant adopted = at("2025-03-02T09:00:00+08:00");
        store::State state = store::default_state();
        state.revision = 1;
        state.adopted_at = state.settled_through = state.last_clock = adopted;
        state.achievements_start_at = state.statistics_started_at = adopted;
        state.achievement_timezone = state.settings.timezone;
        state.economy_version = 1;
        auto rule = store::new_rule(state.settings, adopted);
        if (!rule)
            throw std::runtime_error(rule.error());
        state.rules.push_back(*rule);
        state.owned.emplace("skin.lilac", store::Owned { 0, adopted, std::nullopt, "initial", std::nullopt });
        state.owned.emplace("character.tolv", store::Owned { 0, adopted, std::nullopt, "initial", std::nullopt });
        state.equipment_by_character.emplace("tolv", state.equipment);

        auto transaction = sql::Transaction::begin_immediate(main());
        if (!transaction)
            throw std::runtime_error(transaction.error());
        for (int day = 0; day < 365; ++day) {
            const Instant noon = at("2025-03-02T12:00:00+08:00").plus_seconds(std::int64_t { day } * 86400);
            for (std::int64_t hours : { 0, 3, 6 }) {
                auto entries = store::settle_state(state, noon.plus_seconds(hours * 3600));
                if (!entries)
                    throw std::runtime_error(entries.error());
                must(store::append_wallet_entries(*transaction, *entries));
            }
            const std::string date = app::format_local_date(app::find_time_zone("Asia/Shanghai")->local_date(noon));
            state.task_growth[date] = 35;
            store::HealthDay health { date, "Asia/Shanghai", state.rules.back().id, true, noon, noon,
                { { "water", "w-" + date }, { "lunch", "l-" + date }, { "stretch", "s-" + date } } };
            state.health_days.emplace(date, health);
        }
        must(store::save_state(main(), state));
        must(transaction->commit());
    }

    void open_bare()
    {
        auto opened = sql::Connection::open((m_dir / "bare.sqlite3").string());
        if (!opened)
            throw std::runtime_error(opened.error());
        m_bare.emplace(std::move(*opened));
        must(m_bare->execute_batch("PRAGMA journal_mode=WAL;PRAGMA synchronous=FULL;"
                                   "CREATE TABLE counter(id INTEGER PRIMARY KEY,n INTEGER NOT NULL);"
                                   "INSERT INTO counter(id,n) VALUES(1,0)"));
    }

    std::filesystem::path m_dir;
    std::optional<sql::Connection> m_store;
    std::optional<sql::Connection> m_bare;
};

YearOfHistory& history()
{
    static YearOfHistory value;
    return value;
}

// The instant the pages poll at. A changing refresh moves it a minute on; an unchanged one polls again
// at the instant the last refresh used, which leaves nothing new to settle.
Instant g_now = at("2026-03-02T10:00:00+08:00"); // where the set-up's catch-up left the store

Instant next_minute()
{
    g_now = g_now.plus_seconds(60);
    return g_now;
}

Instant same_instant()
{
    return g_now;
}

using NowFn = Instant (*)();

void refresh_once(benchmark::State& state, NowFn now)
{
    auto snapshot = store::refresh_snapshot(history().main(), now());
    if (!snapshot)
        state.SkipWithError(snapshot.error().c_str());
    benchmark::DoNotOptimize(snapshot);
}

void bare_write_once(benchmark::State& state)
{
    auto written = history().bare().execute_batch("BEGIN IMMEDIATE;UPDATE counter SET n=n+1 WHERE id=1;COMMIT");
    if (!written)
        state.SkipWithError(written.error().c_str());
}

void refresh_snapshot(benchmark::State& state, NowFn now)
{
    history(); // built before the timing starts
    for (auto _ : state)
        refresh_once(state, now);
    state.counters["ledger_rows"] = static_cast<double>(history().ledger_rows());
}
BENCHMARK_CAPTURE(refresh_snapshot, unchanged_state, same_instant)
    ->Name("RefreshSnapshot/unchanged_state")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(refresh_snapshot, minute_settled, next_minute)
    ->Name("RefreshSnapshot/minute_settled")
    ->Unit(benchmark::kMicrosecond);

void bare_write(benchmark::State& state)
{
    history(); // built before the timing starts
    for (auto _ : state)
        bare_write_once(state);
}
BENCHMARK(bare_write)->Name("BareWrite/begin_update_commit")->Unit(benchmark::kMicrosecond);

// Alternates the two in one benchmark so both see the same disk and cache state, and reports their ratio.
void side_by_side(benchmark::State& state, NowFn now)
{
    using Clock = std::chrono::steady_clock;
    history(); // built before the timing starts
    Clock::duration refresh_total {};
    Clock::duration bare_total {};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        refresh_once(state, now);
        const auto t1 = Clock::now();
        bare_write_once(state);
        const auto t2 = Clock::now();
        refresh_total += t1 - t0;
        bare_total += t2 - t1;
    }
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ratio"] = ms(refresh_total) / ms(bare_total);
    state.counters["refresh_ms"] = ms(refresh_total) / iterations;
    state.counters["bare_ms"] = ms(bare_total) / iterations;
}
BENCHMARK_CAPTURE(side_by_side, unchanged_state, same_instant)
    ->Name("RefreshVsBareWrite/unchanged_state")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(side_by_side, minute_settled, next_minute)
    ->Name("RefreshVsBareWrite/minute_settled")
    ->Unit(benchmark::kMicrosecond);

} // namespace
