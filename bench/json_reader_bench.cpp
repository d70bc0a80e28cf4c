// Our JSON reader against nlohmann::json::parse on the same ~1 MB document, side by side in one run.
// The "ratio" counter of ReaderVsNlohmann is our time over nlohmann's (below 1 means we are faster).

#include <chrono>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "base/json/value_reader.hpp"
#include "base/json/writer.hpp"

namespace {

// A document shaped like a backup: many small records with texts (Chinese included), integers, floats,
// instants and nested lists.
const std::string& document()
{
    static const std::string text = [] {
        nlohmann::json entries = nlohmann::json::array();
        for (std::uint64_t i = 0; entries.size() < 4200; ++i) {
            nlohmann::json entry = {
                { "id", i },
                { "sourceKey", "task:" + std::to_string(i * 7919 % 100003) },
                { "kind", i % 3 == 0 ? "salary" : "task_reward" },
                { "amount", static_cast<std::int64_t>(i * 1234567 % 900000) - 4500 },
                { "description", "完成任务：喝水提醒 #" + std::to_string(i) },
                { "createdAt", "2026-03-02T01:00:00.125Z" },
                { "progress", static_cast<double>(i % 600) / 6.0 },
                { "weekdays", { 1, 2, 3, 4, 5 } },
                { "requestId", nullptr },
                { "flags", { { "done", i % 2 == 0 }, { "escaped", "line\n\"quoted\"\t\\" } } },
            };
            entries.push_back(std::move(entry));
        }
        return app::json::write_value(nlohmann::json { { "app", "tolvane" }, { "entries", entries } });
    }();
    return text;
}

void ours(benchmark::State& state)
{
    const std::string& text = document();
    for (auto _ : state) {
        auto value = app::json::parse_value(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(ours)->Name("ParseValue/ours")->Unit(benchmark::kMillisecond);

void baseline(benchmark::State& state)
{
    const std::string& text = document();
    for (auto _ : state) {
        auto value = nlohmann::json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(baseline)->Name("ParseValue/nlohmann")->Unit(benchmark::kMillisecond);

// Alternates the two readers inside one benchmark so both see the same machine state, and reports
// their ratio.
void side_by_side(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::string& text = document();
    Clock::duration ours_total {};
    Clock::duration theirs_total {};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto a = app::json::parse_value(text);
        benchmark::DoNotOptimize(a);
        const auto t1 = Clock::now();
        auto b = nlohmann::json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(b);
        const auto t2 = Clock::now();
        ours_total += t1 - t0;
        theirs_total += t2 - t1;
    }
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const auto n = static_cast<double>(state.iterations());
    state.counters["document_bytes"] = static_cast<double>(text.size());
    state.counters["ours_ms"] = ms(ours_total) / n;
    state.counters["nlohmann_ms"] = ms(theirs_total) / n;
    state.counters["ratio"] = ms(ours_total) / ms(theirs_total);
}
BENCHMARK(side_by_side)->Name("ReaderVsNlohmann")->Unit(benchmark::kMillisecond);

} // namespace
