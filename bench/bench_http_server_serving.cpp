// Serving requests: a test HttpServer beside a minimal Qt responder giving
// the same 1 KiB answer, each in a child process of this program, driven in
// one run by wrk; and the kit's memory over a million requests without
// cookies, each of which makes a session.
#include "bench_main.h"
#include "http_server_core/http_request_context.h"
#include "http_server_core/http_response.h"
#include "http_server_core/http_server.h"
#include "minimal_http_responder.h"
#include "system_info_kit/memory_use_info.h"
#include "test_support/test_ca.h"
#include "vudov_core/host_port.h"
#include "vudov_network/tcp_listener.h"
#include "wrk_run.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

namespace {

// Runs as either parent or child, chosen in main by the --serve= argument. The parent's benchmarks
// start children through Child, learn their ports from a line on the child's standard output, and
// load them with runWrk. The child picks a server in serve() and stays in its event loop until the
// parent kills it. That output pipe is the one channel back: first the port, later the memory
// figures, so the text written in serve() and the prefixes parsed in Child must change together.
constexpr int AnswerBodyBytes = 1024;
constexpr int AlternatingRuns = 3;
constexpr int WrkRunSeconds = 3;
// Growth is taken between the two marks, so memory claimed during the first 200,000 requests is
// not counted as growth.
constexpr qint64 RssFirstMark = 200000;
constexpr qint64 RssLastMark = 1000000;

qint64 residentBytes()
{
    // Measures the calling process, so it has to run in the serving child; called in the parent it
    // would give the benchmark's own memory.
    return MemoryUseInfo::current().ramUsedByCurrentProcessInBytes();
}

void announce(const QByteArray &line)
{
    fputs(line.constData(), stdout);
    fputc('\n', stdout);
    // Standard output is a pipe here and so block-buffered: without the flush the port line would
    // stay in the child and the parent's start() would time out.
    fflush(stdout);
}

// The child: "--serve=kit" or "--serve=responder", "--tls" for TLS with the
// test certificate. Prints "port N", and for the kit "rss COUNT BYTES" at
// the marks.
int serve(const QString &kind, bool tls)
{
    const QSslCertificate certificate = tls ? test_support::TestCa::instance().serverCertificate() : QSslCertificate();
    const QSslKey key = tls ? test_support::TestCa::instance().serverKey() : QSslKey();
    const QByteArray body(AnswerBodyBytes, 'r');
    // The listener and the server live in this frame, as do the body and the counter that the
    // handler captures by reference; that holds because exec() below does not return while
    // requests are served.
    std::unique_ptr<QTcpServer> listener;
    std::unique_ptr<HttpServer> server;
    qint64 served = 0;
    if (kind == QLatin1String("responder")) {
        auto *responder =
            new MinimalHttpResponder(MinimalHttpResponder::cannedAnswer(AnswerBodyBytes), certificate, key);
        // Port 0 lets the system choose a free port, so two children can run side by side; the
        // real number is read back with serverPort(). A failed listen shows in the isListening()
        // check below.
        responder->listen(QHostAddress::LocalHost, 0);
        listener.reset(responder);
    } else {
        server = std::make_unique<HttpServer>();
        auto *tcpListener = new TcpListener(HostPort(QStringLiteral("127.0.0.1"), 0), certificate, key);
        listener.reset(tcpListener);
        QObject::connect(tcpListener, &TcpListener::newConnection, server.get(), &HttpServer::handleIncomingConnection);
        QObject::connect(server.get(), &HttpServer::httpRequest, [&](HttpRequestContext *context) {
            context->response()->setContentType(QStringLiteral("text/plain"));
            context->response()->send(body);
            ++served;
            // The count grows by one per request, so equality hits each mark once and reading the
            // memory costs nothing on other requests.
            if (served == RssFirstMark || served == RssLastMark)
                announce("rss " + QByteArray::number(served) + ' ' + QByteArray::number(residentBytes()));
        });
    }
    // Leaving before the port line ends the child, which makes the parent's wait fail at once
    // instead of after its full timeout.
    if (!listener->isListening())
        return 1;
    announce("port " + QByteArray::number(listener->serverPort()));
    return QCoreApplication::exec();
}

struct Child {
    std::unique_ptr<QProcess> process;
    quint16 port = 0;

    // Returns true once the port is known, for example 40123 from "port 40123". Lines before it
    // are dropped. The 10 seconds apply to each wait for output, not to the whole start.
    bool start(const QString &kind)
    {
        process = std::make_unique<QProcess>();
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve=") + kind});
        while (process->waitForReadyRead(10000)) {
            while (process->canReadLine()) {
                const QByteArray line = process->readLine().trimmed();
                if (line.startsWith("port ")) {
                    port = quint16(line.mid(5).toUInt());
                    return true;
                }
            }
        }
        return false;
    }

    // Waits for the kit's "rss COUNT BYTES" line of that count.
    qint64 rssAt(qint64 count, int timeoutMs)
    {
        const QByteArray prefix = "rss " + QByteArray::number(count) + ' ';
        // Lines already buffered are read before waiting, since waitForReadyRead reports new data
        // alone. Lines that don't match are discarded, so marks must be asked for in rising order.
        // Gives -1 when a wait brings nothing.
        do {
            while (process->canReadLine()) {
                const QByteArray line = process->readLine().trimmed();
                if (line.startsWith(prefix))
                    return line.mid(prefix.size()).toLongLong();
            }
        } while (process->waitForReadyRead(timeoutMs));
        return -1;
    }

    // The child never quits by itself, so it is killed; this also covers the early returns of the
    // benchmarks.
    ~Child()
    {
        if (process) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
};

bench_wrk::Result runWrk(quint16 port, bool keepAliveHeader, int seconds)
{
    QStringList arguments = {QStringLiteral("-t2"), QStringLiteral("-c32")};
    if (keepAliveHeader)
        arguments << QStringLiteral("-H") << QStringLiteral("Connection: Keep-Alive");
    arguments << QStringLiteral("http://127.0.0.1:%1/").arg(port);
    return bench_wrk::run(arguments, seconds);
}

// Three alternating runs of each; the counters hold their means.
void compareUnderWrk(benchmark::State &state, bool keepAliveHeader)
{
    if (QStandardPaths::findExecutable(QStringLiteral("wrk")).isEmpty()) {
        state.SkipWithError("wrk is not installed");
        return;
    }
    Child responder;
    Child kit;
    if (!responder.start(QStringLiteral("responder")) || !kit.start(QStringLiteral("kit"))) {
        state.SkipWithError("a server did not start");
        return;
    }
    bench_wrk::Alternation means;
    for (auto _ : state) {
        means = bench_wrk::alternate(
            AlternatingRuns, [&] { return runWrk(responder.port, keepAliveHeader, WrkRunSeconds); },
            [&] { return runWrk(kit.port, keepAliveHeader, WrkRunSeconds); });
        if (!means.ok) {
            state.SkipWithError("wrk gave no result");
            return;
        }
    }
    state.counters["responder_rps"] = means.baselineRps;
    state.counters["kit_rps"] = means.subjectRps;
    // Above 1 the kit is faster: 60,000 against 80,000 requests per second gives 0.75. A baseline
    // of zero gives 0 rather than a division by zero.
    state.counters["kit_to_responder"] = means.baselineRps > 0 ? means.subjectRps / means.baselineRps : 0;
    state.counters["responder_p99_ms"] = means.baselineP99Ms;
    state.counters["kit_p99_ms"] = means.subjectP99Ms;
}

void BM_Wrk_KeepAliveHeader(benchmark::State &state)
{
    compareUnderWrk(state, true);
}

void BM_Wrk_NoConnectionHeader(benchmark::State &state)
{
    compareUnderWrk(state, false);
}

// Sessions are capped, so the kit's memory levels off.
void BM_KitRss_MillionRequestsWithoutCookies(benchmark::State &state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("wrk")).isEmpty()) {
        state.SkipWithError("wrk is not installed");
        return;
    }
    Child kit;
    if (!kit.start(QStringLiteral("kit"))) {
        state.SkipWithError("the kit did not start");
        return;
    }
    qint64 first = -1;
    qint64 last = -1;
    for (auto _ : state) {
        // wrk runs in rounds until the kit reported both marks.
        for (int round = 0; round < 100 && last < 0; ++round) {
            runWrk(kit.port, true, 5);
            if (first < 0)
                first = kit.rssAt(RssFirstMark, 100);
            // Asked for after the first mark was found, because this search would throw away the
            // earlier line.
            if (first >= 0)
                last = kit.rssAt(RssLastMark, 100);
        }
    }
    if (first < 0 || last < 0) {
        state.SkipWithError("the kit did not report its memory");
        return;
    }
    state.counters["rss_200k_MiB"] = double(first) / (1024 * 1024);
    state.counters["rss_1M_MiB"] = double(last) / (1024 * 1024);
    // From 50 MiB to 55 MiB gives 10; a negative value means the memory shrank.
    state.counters["growth_pct"] = 100.0 * double(last - first) / double(first);
}

} // namespace

BENCHMARK(BM_Wrk_KeepAliveHeader)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Wrk_NoConnectionHeader)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KitRss_MillionRequestsWithoutCookies)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    for (const QString &argument : arguments) {
        // Checked before the benchmarks run, so a child serves instead of starting children of its
        // own. The prefix has 8 characters, which leaves the kind.
        if (argument.startsWith(QLatin1String("--serve=")))
            return serve(argument.mid(8), arguments.contains(QStringLiteral("--tls")));
    }
    return runBenchmarks(argc, argv);
}
