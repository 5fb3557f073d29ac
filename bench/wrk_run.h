#pragma once

#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// One run of the wrk load generator, read from its --latency report.
namespace bench_wrk {

struct Result {
    double requestsPerSecond = 0;
    double p99Ms = 0;
    // Answers other than 2xx and 3xx, and connect, read, write and time-out
    // errors: a rate made of refusals measures nothing.
    qint64 non2xx = 0;
    qint64 socketErrors = 0;
    bool ok = false;
    QString output;
};

inline double milliseconds(const QString &value, const QString &unit)
{
    const double number = value.toDouble();
    if (unit == QLatin1String("us"))
        return number / 1000;
    if (unit == QLatin1String("s"))
        return number * 1000;
    if (unit == QLatin1String("m"))
        return number * 60000;
    return number;
}

inline Result parse(const QString &output)
{
    Result result;
    result.output = output;
    const QRegularExpressionMatch rate = QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(output);
    const QRegularExpressionMatch p99 =
        QRegularExpression(QStringLiteral("\\n\\s+99%\\s+([0-9.]+)(us|ms|s|m)")).match(output);
    result.ok = rate.hasMatch() && p99.hasMatch();
    result.requestsPerSecond = rate.captured(1).toDouble();
    result.p99Ms = milliseconds(p99.captured(1), p99.captured(2));
    result.non2xx = QRegularExpression(QStringLiteral("Non-2xx or 3xx responses:\\s+(\\d+)"))
                        .match(output)
                        .captured(1)
                        .toLongLong();
    const QRegularExpressionMatch errors =
        QRegularExpression(QStringLiteral("Socket errors: connect (\\d+), read (\\d+), write (\\d+), timeout (\\d+)"))
            .match(output);
    for (int i = 1; i <= 4; ++i)
        result.socketErrors += errors.captured(i).toLongLong();
    return result;
}

// wrk with --latency and these arguments (options, then the URL), under the
// launcher when one is given (taskset and its core list). The caller's event
// loop runs meanwhile, so that its sockets move and its children's output
// pipes drain instead of stalling them.
inline Result run(const QStringList &arguments, int seconds, const QStringList &launcher = QStringList())
{
    const QStringList command =
        launcher
        + QStringList {QStringLiteral("wrk"), QStringLiteral("-d%1s").arg(seconds), QStringLiteral("--latency")}
        + arguments;
    QProcess wrk;
    QEventLoop loop;
    QObject::connect(&wrk, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    QObject::connect(&wrk, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot((seconds + 30) * 1000, &loop, &QEventLoop::quit);
    wrk.start(command.first(), command.mid(1));
    if (!wrk.waitForStarted(10000))
        return Result();
    loop.exec();
    if (wrk.state() != QProcess::NotRunning) {
        wrk.kill();
        wrk.waitForFinished(5000);
        return Result();
    }
    return parse(QString::fromLocal8Bit(wrk.readAllStandardOutput()));
}

// The means of runs taken in turns, the baseline first, so that both see the
// same machine; not ok once a run gave no result.
struct Alternation {
    double baselineRps = 0;
    double subjectRps = 0;
    double baselineP99Ms = 0;
    double subjectP99Ms = 0;
    bool ok = false;
};

inline Alternation alternate(int runs, const std::function<Result()> &baseline, const std::function<Result()> &subject)
{
    Alternation means;
    for (int run = 0; run < runs; ++run) {
        const Result first = baseline();
        const Result second = subject();
        if (!first.ok || !second.ok)
            return Alternation();
        means.baselineRps += first.requestsPerSecond / runs;
        means.subjectRps += second.requestsPerSecond / runs;
        means.baselineP99Ms += first.p99Ms / runs;
        means.subjectP99Ms += second.p99Ms / runs;
    }
    means.ok = true;
    return means;
}

} // namespace bench_wrk
