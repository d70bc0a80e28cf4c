// What an oversized argument costs: create_manual_reminder called through the dispatcher with a title
// of 1 KB, 1 MB and 50 MB (all refused: a title holds at most 60 characters, and 50 MB of argument
// text is over the dispatcher's limit, so that one is refused unread), side by side with the least
// any reading of the same argument text must do, parsing it as JSON ("parse_ms"). "ratio" is the
// call's time over the parse's; "call_cpu_ms" is the call's processor time alone. "peak_MiB" is how
// far the process's peak resident memory rose above what it held before the call, the argument text
// itself not counted (the peak is reset through /proc/self/clear_refs before each call).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <time.h>
#include <variant>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "base/json/value_reader.hpp"
#include "bench_program.hpp"
#include "smoke_run.hpp"

namespace {

using namespace std::chrono_literals;
namespace lib = app::lib;

constexpr std::string_view kTitleRefusal = "提醒内容需为1至60个字符，不能包含控制字符。";
constexpr std::string_view kTooLongRefusal = "invalid args for command `create_manual_reminder`: argument text of ";

// A kibibyte-valued line of /proc/self/status, such as "VmHWM:".
double status_mib(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(key))
            return std::stod(line.substr(key.size())) / 1024.0;
    }
    return 0;
}

// This thread's processor time: the command runs on the calling thread, and on a busy machine the
// wall time also counts the waits for a processor.
std::chrono::nanoseconds thread_cpu_now()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void reset_peak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

class Program {
public:
    Program()
        : m_program("argument-bench")
    {
    }

    // Calls the command and requires one of the two refusals: anything else measures something else.
    void create_refused(std::string args)
    {
        const app::platform::Reply reply = m_program.invoke("create_manual_reminder", std::move(args));
        const auto* error = std::get_if<app::platform::ReplyError>(&reply);
        if (error == nullptr || (error->text != kTitleRefusal && !error->text.starts_with(kTooLongRefusal)))
            throw std::runtime_error("expected a refusal of the title or of the argument text");
    }

private:
    app::bench::BenchProgram m_program;
};

void oversized_title(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Program program;
    const std::string args = R"({"input":{"title":")" + std::string(static_cast<std::size_t>(state.range(0)), 'a')
        + R"(","mode":"relative","minutes":30,"timeZone":"Asia/Shanghai"},"requestId":"r-1"})";
    const double text_mib = static_cast<double>(args.size()) / (1024.0 * 1024.0);
    Clock::duration call_total {};
    Clock::duration parse_total {};
    std::chrono::nanoseconds call_cpu {};
    double peak_rise = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(app::json::parse_value(args));
        const auto t1 = Clock::now();
        std::string copy = args; // the bridge takes the text by value, as a page's call hands it over
        reset_peak();
        const double before = status_mib("VmRSS:");
        const auto cpu0 = thread_cpu_now();
        const auto t2 = Clock::now();
        program.create_refused(std::move(copy));
        const auto t3 = Clock::now();
        call_cpu += thread_cpu_now() - cpu0;
        peak_rise = std::max(peak_rise, status_mib("VmHWM:") - before);
        parse_total += t1 - t0;
        call_total += t3 - t2;
    }
    const double calls = static_cast<double>(state.iterations());
    state.counters["call_ms"] = std::chrono::duration<double, std::milli>(call_total).count() / calls;
    state.counters["call_cpu_ms"] = std::chrono::duration<double, std::milli>(call_cpu).count() / calls;
    state.counters["parse_ms"] = std::chrono::duration<double, std::milli>(parse_total).count() / calls;
    state.counters["ratio"] = static_cast<double>(call_total.count()) / static_cast<double>(parse_total.count());
    state.counters["text_MiB"] = text_mib;
    state.counters["peak_MiB"] = peak_rise;
}
BENCHMARK(oversized_title)
    ->Name("RefusedTitle")
    ->Arg(1024)
    ->Arg(1024 * 1024)
    ->Arg(50 * 1000 * 1000)
    ->Iterations(app::bench::iterations(5))
    ->Unit(benchmark::kMillisecond);

} // namespace
