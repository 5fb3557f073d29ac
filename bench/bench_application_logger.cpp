#include "application_logger/application_logger.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtDebug>

#include <benchmark/benchmark.h>

#include <memory>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Standard output goes to /dev/null while the loop runs: the console sink
// still writes and flushes every line, the table stays readable.
class SilencedStdout {
public:
    SilencedStdout()
    {
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~SilencedStdout()
    {
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }
    SilencedStdout(const SilencedStdout &) = delete;
    SilencedStdout &operator=(const SilencedStdout &) = delete;

private:
    int m_saved = -1;
};

// Lines per second through the installed message handler, with console
// output and the in-memory tail on, file output off, every line passing.
void BM_LogLinesToConsoleAndTail(benchmark::State &state)
{
    std::unique_ptr<SilencedStdout> silenced;
    if (state.thread_index() == 0) {
        ApplicationLogger::global()->setSettings(
            ApplicationLoggerSettings(true, false, LogLevel::Debug, 0, 1, false, QString()));
        silenced.reset(new SilencedStdout);
    }
    qint64 i = 0;
    for (auto _ : state)
        qInfo() << "Received DataFrame of" << ++i << "bytes from" << QStringLiteral("alice@10.0.0.5:44123");
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0)
        silenced.reset();
}
BENCHMARK(BM_LogLinesToConsoleAndTail)->Threads(1)->Threads(5)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The logger creates its folders under the application-data location.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench_application_logger"));
    ApplicationLogger::global()->setSettings(
        ApplicationLoggerSettings(true, false, LogLevel::Debug, 0, 1, false, QString()));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
