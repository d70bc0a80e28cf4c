// The care-task commands through the dispatcher on a store with history: a pet adopted some days ago
// whose every working day was opened at 10:30 and had its 10:30 water task completed, as a daily user
// leaves it. Each timed call is followed by a bare SQLite write transaction (BEGIN IMMEDIATE, a
// one-row UPDATE, COMMIT) on a database in the same folder with WAL and synchronous=FULL; the "ratio"
// counter is command time over bare time, so the figures compare across machines. Wall time holds
// the waits for the disk, which a loaded machine stretches; "cpu_ratio" compares the process's CPU
// time of the two instead. "state_kb" is the size of the stored State document the command rewrites.
//
// ListDailyTasks runs at 30, 365 and 1095 days of history and should stay flat. CompleteTask runs on a
// year of history; a day holds too few due tasks for a thousand first completions, so every call
// completes the day's 10:30 water task again under a new request id: the whole frame, refresh, view,
// health days, snapshot and request row, without the one occurrence save and ledger row of a reward.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <variant>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "bench_program.hpp"
#include "smoke_run.hpp"
#include "sql/database.hpp"

namespace {

using namespace std::chrono_literals;
namespace lib = app::lib;

constexpr int kCalls = 30;

const std::string kAdopt
    = R"({"settings":{"petName":"小禾","salaryMinor":"1200000","salaryBasis":"gross","workStart":"09:00",)"
      R"("breakStart":"12:00","breakEnd":"13:30","workEnd":"18:00","weekdays":[1,2,3,4,5],)"
      R"("timezone":"Asia/Shanghai","confirmedMonths":[],"overrides":[],"privacyMode":false,)"
      R"("alwaysOnTop":true,"reduceMotion":false},"requestId":"adopt-1"})";

// 10:30 in Shanghai on Monday 2 March 2026: the day the timed calls run on.
constexpr auto kToday = std::chrono::sys_days { std::chrono::year { 2026 } / 3 / 2 } + 2h + 30min;

class Bench {
public:
    explicit Bench(int history_days)
        : m_program("task-bench", [history_days](app::platform::fake::FakePlatform& fake) {
            fake.clock.set_utc(kToday - std::chrono::days { history_days });
        })
    {
        call("setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})");
        call("adopt_pet", kAdopt);
        for (int day = 0; day <= history_days; ++day) {
            if (day > 0)
                m_program.fake().clock.advance(24h);
            const std::string water = water_at_half_past_ten();
            if (!water.empty())
                call("complete_task", R"({"id":")" + water + R"(","requestId":"day-)" + std::to_string(day) + "\"}");
        }
        m_today_water = water_at_half_past_ten();

        auto bare = app::sql::Connection::open((m_program.dir() / "bare.sqlite3").string());
        if (!bare)
            throw std::runtime_error(bare.error());
        m_bare.emplace(std::move(*bare));
        m_state_bytes = stored_state_bytes();
        must(m_bare->execute_batch("PRAGMA journal_mode=WAL;PRAGMA synchronous=FULL;"
                                   "CREATE TABLE counter(id INTEGER PRIMARY KEY,n INTEGER NOT NULL);"
                                   "INSERT INTO counter(id,n) VALUES(1,0)"));
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;
    ~Bench() { m_bare.reset(); }

    std::string call(const std::string& command, const std::string& args) { return m_program.call(command, args); }

    // The id of today's water task due at 10:30, empty on a rest day.
    std::string water_at_half_past_ten()
    {
        const nlohmann::json view = nlohmann::json::parse(call("list_daily_tasks", "{}"))["data"];
        for (const nlohmann::json& task : view["tasks"])
            if (task["templateId"] == "water" && task["slotKey"] == "work:90")
                return task["id"];
        return "";
    }

    const std::string& today_water() const { return m_today_water; }
    std::int64_t state_bytes() const { return m_state_bytes; }
    void tick() { m_program.fake().clock.advance(1s); }
    void bare_write() { must(m_bare->execute_batch("BEGIN IMMEDIATE;UPDATE counter SET n=n+1 WHERE id=1;COMMIT")); }

private:
    // The length of the State document in the program's main database, read over a second connection.
    std::int64_t stored_state_bytes() const
    {
        for (const auto& file : std::filesystem::recursive_directory_iterator(m_program.dir())) {
            if (file.path().filename() != "tolv-assistant.sqlite3")
                continue;
            auto reader = app::sql::Connection::open(file.path().string());
            if (!reader)
                throw std::runtime_error(reader.error());
            auto statement = reader->prepare("SELECT length(json) FROM app_state WHERE id=1");
            if (!statement)
                throw std::runtime_error(statement.error());
            auto row = statement->step();
            if (!row || !*row)
                throw std::runtime_error("no State document");
            return statement->column_int64(0);
        }
        throw std::runtime_error("no main database");
    }

    static void must(const app::Result<void>& result)
    {
        if (!result)
            throw std::runtime_error(result.error());
    }

    app::bench::BenchProgram m_program;
    std::optional<app::sql::Connection> m_bare;
    std::string m_today_water;
    std::int64_t m_state_bytes = 0;
};

// CPU time of the whole process: the dispatcher runs the command on its own threads.
std::chrono::nanoseconds process_cpu_time()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds { now.tv_sec } + std::chrono::nanoseconds { now.tv_nsec };
}

template<typename Command> void side_by_side(benchmark::State& state, int history_days, Command&& command)
{
    using Clock = std::chrono::steady_clock;
    Bench bench(history_days);
    Clock::duration command_total {};
    Clock::duration bare_total {};
    std::chrono::nanoseconds command_cpu {};
    std::chrono::nanoseconds bare_cpu {};
    std::int64_t call = 0;
    for (auto _ : state) {
        bench.tick();
        const auto c0 = process_cpu_time();
        const auto t0 = Clock::now();
        command(bench, call);
        const auto t1 = Clock::now();
        const auto c1 = process_cpu_time();
        bench.bare_write();
        const auto t2 = Clock::now();
        const auto c2 = process_cpu_time();
        command_total += t1 - t0;
        bare_total += t2 - t1;
        command_cpu += c1 - c0;
        bare_cpu += c2 - c1;
        ++call;
    }
    const double calls = static_cast<double>(state.iterations());
    state.counters["command_us"] = std::chrono::duration<double, std::micro>(command_total).count() / calls;
    state.counters["bare_us"] = std::chrono::duration<double, std::micro>(bare_total).count() / calls;
    state.counters["ratio"] = static_cast<double>(command_total.count()) / static_cast<double>(bare_total.count());
    state.counters["command_cpu_us"] = std::chrono::duration<double, std::micro>(command_cpu).count() / calls;
    state.counters["cpu_ratio"] = static_cast<double>(command_cpu.count()) / static_cast<double>(bare_cpu.count());
    state.counters["state_kb"] = static_cast<double>(bench.state_bytes()) / 1024.0;
}

void list_daily_tasks_vs_bare(benchmark::State& state)
{
    side_by_side(state, static_cast<int>(state.range(0)),
        [](Bench& bench, std::int64_t) { bench.call("list_daily_tasks", "{}"); });
}
// The smoke run builds the shortest history alone: a long one takes minutes to live through.
void history_lengths(benchmark::internal::Benchmark* benchmark)
{
    for (const int days : { 30, 365, 1095 })
        if (days == 30 || !app::bench::smoke_run())
            benchmark->Arg(days);
}
BENCHMARK(list_daily_tasks_vs_bare)
    ->Name("ListDailyTasksVsBareWrite/historyDays")
    ->Apply(history_lengths)
    ->Iterations(app::bench::iterations(kCalls))
    ->Unit(benchmark::kMicrosecond);

void complete_task_vs_bare(benchmark::State& state)
{
    side_by_side(state, static_cast<int>(state.range(0)), [](Bench& bench, std::int64_t call) {
        bench.call("complete_task",
            R"({"id":")" + bench.today_water() + R"(","requestId":"again-)" + std::to_string(call) + "\"}");
    });
}
BENCHMARK(complete_task_vs_bare)
    ->Name("CompleteTaskVsBareWrite/historyDays")
    ->Arg(app::bench::smoke_run() ? 30 : 365)
    ->Iterations(app::bench::iterations(kCalls))
    ->Unit(benchmark::kMicrosecond);

} // namespace
