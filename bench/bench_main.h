#pragma once

#include <benchmark/benchmark.h>

// The body of BENCHMARK_MAIN, for benchmark programs whose main must set
// something up first (an application object, a quieter message handler).
inline int runBenchmarks(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
