// What a user waits for on a second click: from the second start of the
// program to the running instance's `activated`, beside a bare start and
// exit of the same probe program without the guard.
#include "bench_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// The build has to define the macro as a string literal with the path of the probe program.
const QString ProbePath = QStringLiteral(VUDOV_CORE_PROBE_PATH);
// Points to a directory on the stack of main, set before the benchmarks run and valid until they
// end.
QTemporaryDir *s_runtime = nullptr;

// Both starts of the guard get the same private runtime directory in place of the user's own.
QProcessEnvironment probeEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), s_runtime->path());
    return environment;
}

bool waitForLine(QProcess *process, QByteArray *seen, const QByteArray &line)
{
    // seen keeps all output so far, so a line that arrived along with an earlier one is found
    // without another read. The newline is part of the match, so "activated 1" isn't found in
    // "activated 10".
    while (!seen->contains(line + '\n')) {
        if (!process->waitForReadyRead(10000))
            return false;
        *seen += process->readAllStandardOutput();
    }
    return true;
}

double maxOf(const std::vector<double> &values)
{
    // Dereferencing the end of an empty vector would be undefined, so empty input gives 0.
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

void BM_SecondStartToActivated(benchmark::State &state)
{
    QProcess primary;
    primary.setProcessEnvironment(probeEnvironment());
    primary.start(ProbePath, {"guard", "Bench Guard", "1000000"});
    QByteArray seen;
    if (!waitForLine(&primary, &seen, "primary")) {
        state.SkipWithError("the primary did not start");
        return;
    }
    int count = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QProcess second;
        second.setProcessEnvironment(probeEnvironment());
        second.start(ProbePath, {"guard", "Bench Guard", "1"});
        // The number rises with each start, so an older line still in seen can't satisfy the wait.
        if (!waitForLine(&primary, &seen, "activated " + QByteArray::number(++count))) {
            state.SkipWithError("no activation");
            break;
        }
        // Taken before the second process is waited for, so its exit isn't included.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // A QProcess destroyed while its program still runs would kill it.
        second.waitForFinished();
    }
    primary.kill();
    primary.waitForFinished();
}

void BM_BareStartAndExit(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QProcess probe;
        probe.setProcessEnvironment(probeEnvironment());
        probe.start(ProbePath, {"bare"});
        probe.waitForFinished();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

} // namespace

// One start per repetition makes the maximum that of single starts, not of averages.
BENCHMARK(BM_BareStartAndExit)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", maxOf)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondStartToActivated)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", maxOf)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir runtime;
    s_runtime = &runtime;
    return runBenchmarks(argc, argv);
}
