#pragma once

#include <cstdlib>

#include <benchmark/benchmark.h>

namespace app::bench {

// The tests run every benchmark program once with BENCH_SMOKE set (bench/smoke_run.sh), so that a
// benchmark that no longer runs fails the suite. That run makes a single short pass of each
// benchmark and nobody reads its figures: a benchmark that sets its own iteration count or builds
// a large history asks here how much to do.
inline bool smoke_run()
{
    static const bool smoke = std::getenv("BENCH_SMOKE") != nullptr;
    return smoke;
}

// `full` iterations, or one in the smoke run.
inline benchmark::IterationCount iterations(benchmark::IterationCount full)
{
    return smoke_run() ? 1 : full;
}

} // namespace app::bench
