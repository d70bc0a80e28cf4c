// The developer host's cost per input line over a long run: 1,000 identical list_daily_tasks lines
// through tolv-host's own line handling and journal printer, on an adopted pet's store. Every line
// leaves its reply in the fake platform's journal, so a host that read the whole journal after each
// line would pay more for every line than for the one before. The counters compare the processor
// time of the process per line (the dispatcher runs commands on its own threads) over the first
// hundred lines and the last hundred of the same run: "ratio" is the last over the first (goal: at
// most 1.2). Wall times are printed beside them.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_program.hpp"
#include "smoke_run.hpp"
#include "tools/host_lines.hpp"

namespace {

using namespace std::chrono_literals;

constexpr int kLines = 1000;
constexpr int kHundred = 100;

const std::string kAdopt
    = R"({"settings":{"petName":"小禾","salaryMinor":"1200000","salaryBasis":"gross","workStart":"09:00",)"
      R"("breakStart":"12:00","breakEnd":"13:30","workEnd":"18:00","weekdays":[1,2,3,4,5],)"
      R"("timezone":"Asia/Shanghai","confirmedMonths":[],"overrides":[],"privacyMode":false,)"
      R"("alwaysOnTop":true,"reduceMotion":false},"requestId":"adopt-1"})";
constexpr std::string_view kLine = R"({"cmd":"list_daily_tasks","args":{}})";

// 10:30 in Shanghai on Monday 2 March 2026, with the day's care tasks under way.
constexpr auto kMorning = std::chrono::sys_days { std::chrono::year { 2026 } / 3 / 2 } + 2h + 30min;

// Takes the host's output and keeps none of it, as a reader of standard output that keeps up would.
class Discard final : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

std::chrono::nanoseconds process_cpu_now()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void long_run_of_lines(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    app::bench::BenchProgram program(
        "host-lines", [](app::platform::fake::FakePlatform& fake) { fake.clock.set_utc(kMorning); });
    (void)program.call("setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})");
    (void)program.call("adopt_pet", kAdopt);
    Discard discard;
    std::ostream out(&discard);
    app::tools::JournalPrinter printer(program.fake(), out);
    printer.flush();

    const auto lines = static_cast<std::int64_t>(state.max_iterations);
    const std::int64_t hundred = std::min<std::int64_t>(kHundred, lines); // Fewer in the smoke run.
    std::chrono::nanoseconds first_cpu {};
    std::chrono::nanoseconds last_cpu {};
    Clock::duration first_wall {};
    Clock::duration last_wall {};
    std::int64_t line = 0;
    for (auto _ : state) {
        const auto cpu0 = process_cpu_now();
        const auto t0 = Clock::now();
        if (auto handled = app::tools::handle_line(program.fake(), kLine); !handled)
            throw std::runtime_error(handled.error());
        printer.flush();
        const auto t1 = Clock::now();
        const auto cpu = process_cpu_now() - cpu0;
        if (line < hundred) {
            first_cpu += cpu;
            first_wall += t1 - t0;
        }
        if (line >= lines - hundred) {
            last_cpu += cpu;
            last_wall += t1 - t0;
        }
        ++line;
    }
    const auto per_line_us = [hundred](auto total) {
        return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(hundred);
    };
    state.counters["first100_cpu_us"] = per_line_us(first_cpu);
    state.counters["last100_cpu_us"] = per_line_us(last_cpu);
    state.counters["first100_wall_us"] = per_line_us(first_wall);
    state.counters["last100_wall_us"] = per_line_us(last_wall);
    state.counters["ratio"] = static_cast<double>(last_cpu.count()) / static_cast<double>(first_cpu.count());
}
BENCHMARK(long_run_of_lines)
    ->Name("HostLines/list_daily_tasks_last100_vs_first100")
    ->Iterations(app::bench::iterations(kLines))
    ->Unit(benchmark::kMicrosecond);

} // namespace
