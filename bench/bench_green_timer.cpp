#include "vudov_core/green_timer.h"
#include "vudov_core/green_timer_context.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// One service tick with 10,000 pending timers, each restarted in that tick,
// as every connection restarts its ping time-out on each read. A restart
// must not scan the other timers, so the time per timer stays flat as the
// count grows.
void BM_RestartAllTimersEveryTick(benchmark::State &state)
{
    GreenTimerContext *context = GreenTimerContext::forCurrentThread();
    qint64 now = 0;
    context->setClock([&now] { return now; });
    const int count = int(state.range(0));
    std::vector<std::unique_ptr<GreenTimer>> timers;
    timers.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        timers.emplace_back(new GreenTimer);
        timers.back()->setSingleShot(true);
        timers.back()->setInterval(31500 + i % 1000);
        timers.back()->start();
    }
    for (auto _ : state) {
        now += GreenTimerContext::kServiceIntervalMillis;
        for (const std::unique_ptr<GreenTimer> &timer : timers)
            timer->start();
        context->onService();
    }
    if (context->pendingTimerCount() != count)
        state.SkipWithError("a timer fired or was lost");
    state.SetItemsProcessed(state.iterations() * count);
    timers.clear();
    context->setClock(GreenTimerContext::Clock());
}
BENCHMARK(BM_RestartAllTimersEveryTick)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The context's service timer needs the application's event dispatcher.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
