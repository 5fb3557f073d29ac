#pragma once

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <functional>

// A subject timed against a baseline in the same run.
namespace bench_compare {

inline double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

// Times the subject and the baseline in turns, so that both see the same
// machine; reports the subject's time and the ratio under `ratioName`.
inline void compare(benchmark::State &state, const char *ratioName, const std::function<void()> &subject,
                    const std::function<void()> &baseline)
{
    double subjectTotal = 0;
    double baselineTotal = 0;
    for (auto _ : state) {
        baselineTotal += seconds(baseline);
        const double subjectSeconds = seconds(subject);
        subjectTotal += subjectSeconds;
        state.SetIterationTime(subjectSeconds);
    }
    state.counters["us_per_subject"] = subjectTotal / double(state.iterations()) * 1e6;
    state.counters["us_per_baseline"] = baselineTotal / double(state.iterations()) * 1e6;
    state.counters[ratioName] = subjectTotal / baselineTotal;
}

} // namespace bench_compare
