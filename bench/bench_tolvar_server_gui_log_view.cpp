// The server log view fed by a stand-in server that writes 100,000 lines as
// fast as it can, beside a plain QPlainTextEdit (at most 1000 blocks) fed the
// same chunks of the same program in the same run. Each reports lines per
// second, the longest stall of the GUI thread's event loop, and the resident
// set at the end against after the first 10,000 lines.
#include "bench_gui_main.h"

#include "tolvar_server_gui/process_viewer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

namespace {

constexpr int Lines = 100000;
constexpr int EarlyLines = 10000;
constexpr int TickMs = 5;

// The number of the last "line N" shown, or -1; Lines once "flood done".
int lastLine(QTextDocument *document)
{
    for (QTextBlock block = document->lastBlock(); block.isValid(); block = block.previous()) {
        const QString text = block.text();
        if (text == QLatin1String("flood done"))
            return Lines;
        if (text.startsWith(QLatin1String("line ")))
            return text.mid(5).toInt();
    }
    return -1;
}

struct Run {
    double linesPerSecond = 0.0;
    double longestStallMs = 0.0;
    double rssEndOverEarly = 0.0;
};

// Starts the stand-in, runs the event loop until its last line is shown.
Run flood(QProcess *process, QTextDocument *document)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TOLVAR_STUB_MODE"), QStringLiteral("flood:%1").arg(Lines));
    process->setProcessEnvironment(environment);
    process->setProgram(QStringLiteral(SERVER_STUB_PATH));

    Run run;
    double earlyRss = 0.0;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(TickMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        run.longestStallMs = std::max(run.longestStallMs, double(sinceTick.nsecsElapsed()) / 1e6 - TickMs);
        sinceTick.restart();
        const int last = lastLine(document);
        if (earlyRss == 0.0 && last >= EarlyLines)
            earlyRss = rssMib();
        if (last == Lines)
            loop.quit();
    });
    clock.start();
    sinceTick.start();
    tick.start();
    process->start();
    loop.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    run.linesPerSecond = Lines / seconds;
    run.rssEndOverEarly = earlyRss > 0.0 ? rssMib() / earlyRss : 0.0;
    process->kill();
    process->waitForFinished();
    return run;
}

void report(benchmark::State &state, const Run &run)
{
    state.counters["lines_per_s"] = run.linesPerSecond;
    state.counters["longest_stall_ms"] = run.longestStallMs;
    state.counters["rss_end_over_10k"] = run.rssEndOverEarly;
}

void BM_PlainTextEditFlood(benchmark::State &state)
{
    Run run;
    for (auto _ : state) {
        QPlainTextEdit view;
        view.setReadOnly(true);
        view.setMaximumBlockCount(ProcessViewer::MaxBlockCount);
        view.show();
        QProcess process;
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
            view.moveCursor(QTextCursor::End);
            view.insertPlainText(QString::fromUtf8(process.readAllStandardOutput()));
        });
        run = flood(&process, view.document());
    }
    report(state, run);
}

void BM_ProcessViewerFlood(benchmark::State &state)
{
    Run run;
    for (auto _ : state) {
        ProcessViewer view;
        view.show();
        QProcess process;
        view.setProcess(&process);
        run = flood(&process, view.document());
    }
    report(state, run);
}

} // namespace

BENCHMARK(BM_PlainTextEditFlood)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessViewerFlood)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    QCoreApplication::setOrganizationName(QStringLiteral("Tolvar"));
    QCoreApplication::setApplicationName(QStringLiteral("Tolvar Server GUI log bench"));
    return runGuiBenchmarks(argc, argv);
}
