// Refreshing today's care tasks on a store with a year of task history, against the same refresh on a
// store whose user was adopted yesterday, side by side in one run. Both stores have today's plan (made
// by a refresh at 09:00); each timed refresh runs at 14:00 inside a transaction that is rolled back, so
// every iteration expires the morning's tasks, settles their evidence and checks the afternoon's
// slots anew. The "ratio" counter is the year's refresh time over the empty day's: the history must
// cost next to nothing: the refresh reads stored occurrences with one query per kind, never one per
// date, and both of its scans over all dates (pending evidence, overdue tasks) go through an index.

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "base/time/rfc3339.hpp"
#include "lib/app/composed_store_steps.hpp"
#include "store/rule_calendar.hpp"
#include "store/state.hpp"
#include "task_replanning/task_refresh.hpp"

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

constexpr std::int64_t kDay = 86400;

class TaskStore {
public:
    TaskStore(const char* name, Instant adopted)
    {
        std::random_device random;
        m_dir = std::filesystem::temp_directory_path() / ("tolv-bench-" + std::to_string(random()));
        std::filesystem::create_directories(m_dir);
        auto opened = app::lib::open_composed_store((m_dir / name).string(), app::lib::system_now);
        if (!opened)
            throw std::runtime_error(opened.error());
        m_db.emplace(std::move(*opened));
        m_state = store::default_state();
        m_state.adopted_at = m_state.settled_through = m_state.last_clock = adopted;
        auto rule = store::new_rule(m_state.settings, adopted);
        if (!rule)
            throw std::runtime_error(rule.error());
        m_state.rules.push_back(*rule);
    }
    TaskStore(const TaskStore&) = delete;
    TaskStore& operator=(const TaskStore&) = delete;
    ~TaskStore()
    {
        m_db.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // One committed refresh at 09:00 local of every day from `first` through `last` (both 09:00).
    void refresh_daily(Instant first, Instant last)
    {
        auto transaction = sql::Transaction::begin_immediate(*m_db);
        if (!transaction)
            throw std::runtime_error(transaction.error());
        for (Instant t = first; t <= last; t = t.plus_seconds(kDay))
            must(app::task_replanning::refresh_daily_tasks(*transaction, m_state, t));
        must(transaction->commit());
    }

    // The timed step: a refresh that is rolled back, so the next iteration finds the same store.
    void refresh_and_roll_back(Instant now)
    {
        auto transaction = sql::Transaction::begin_immediate(*m_db);
        if (!transaction)
            throw std::runtime_error(transaction.error());
        must(app::task_replanning::refresh_daily_tasks(*transaction, m_state, now));
        transaction->rollback();
    }

    std::int64_t occurrences() { return *m_db->query_int("SELECT COUNT(*) FROM task_occurrences"); }

private:
    std::filesystem::path m_dir;
    std::optional<sql::Connection> m_db;
    store::State m_state;
};

const Instant kToday0900 = at("2026-03-02T09:00:00+08:00");
const Instant kToday1400 = at("2026-03-02T14:00:00+08:00");

// Each store is built once for every run the library makes of the benchmark, and removed as the
// program ends.
TaskStore& history()
{
    static TaskStore value("year.sqlite3", at("2025-03-01T09:00:00+08:00"));
    static const bool refreshed = [] {
        value.refresh_daily(at("2025-03-02T09:00:00+08:00"), kToday0900);
        return true;
    }();
    (void)refreshed;
    return value;
}

TaskStore& empty_day()
{
    static TaskStore value("empty.sqlite3", at("2026-03-01T09:00:00+08:00"));
    static const bool refreshed = [] {
        value.refresh_daily(kToday0900, kToday0900);
        return true;
    }();
    (void)refreshed;
    return value;
}

void refresh_vs_empty_day(benchmark::State& state)
{
    // Both stores are built before the timing starts.
    history();
    empty_day();
    double history_seconds = 0;
    double empty_seconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        history().refresh_and_roll_back(kToday1400);
        auto t1 = std::chrono::steady_clock::now();
        empty_day().refresh_and_roll_back(kToday1400);
        auto t2 = std::chrono::steady_clock::now();
        history_seconds += std::chrono::duration<double>(t1 - t0).count();
        empty_seconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = history_seconds / empty_seconds;
    state.counters["year_ms"] = 1000 * history_seconds / static_cast<double>(state.iterations());
    state.counters["empty_ms"] = 1000 * empty_seconds / static_cast<double>(state.iterations());
    state.counters["occurrences"] = static_cast<double>(history().occurrences());
}
BENCHMARK(refresh_vs_empty_day)->Name("TaskRefresh/year_vs_empty_day")->Unit(benchmark::kMillisecond);

} // namespace
