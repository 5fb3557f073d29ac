// The web API processor over the real engine on one main thread: requests
// with a Bearer token beside preflights (which skip authentication) on one
// kept-alive connection; and, with 64 Basic requests in flight whose
// password derivations run on the pool, the longest round trip of a
// preflight sent meanwhile (the longest stall of the main thread) beside
// one PasswordHash::verify.
#include "bench_main.h"
#include "persistent_data_entities/password_hash.h"
#include "web_api_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>

#include <memory>
#include <vector>

using namespace web_api_test;

namespace {

constexpr int RequestsPerRound = 1000;
constexpr int BasicRequestsInFlight = 64;
const QByteArray Password = "bench password";
const QByteArray Token = QByteArray::fromHex("00112233445566778899aabbccddeeff");

// Made on first use, gone before the application.
std::unique_ptr<WebApiFixture> fixtureInstance;

WebApiFixture &fixture()
{
    if (!fixtureInstance) {
        fixtureInstance = std::make_unique<WebApiFixture>();
        if (!fixtureInstance->open(2))
            qFatal("Cannot open the web API fixture");
        fixtureInstance->setPassword(1, QString::fromUtf8(Password), UserStatus::Active,
                                     PasswordHash::DefaultIterations);
        fixtureInstance->addToken(1, Token);
    }
    return *fixtureInstance;
}

// The kit keeps a connection only when asked to.
QByteArray keptAlive(QByteArray request)
{
    return request.replace("\r\n\r\n", "\r\nConnection: keep-alive\r\n\r\n");
}

// Requests on one connection, each sent when the one before is answered.
double roundsPerSecond(QTcpSocket *socket, const QByteArray &request)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < RequestsPerRound; ++i) {
        socket->write(request);
        if (readAnswer(socket).isNull())
            qFatal("No answer");
    }
    return RequestsPerRound / (timer.nsecsElapsed() / 1e9);
}

void BM_BearerBesideOptions(benchmark::State &state)
{
    std::unique_ptr<QTcpSocket> socket = fixture().connectClient();
    const QByteArray bearer = keptAlive(WebApiFixture::requestBytes("GET", "/api/v1/rooms", "Bearer " + Token.toHex()));
    const QByteArray options = keptAlive(WebApiFixture::requestBytes("OPTIONS", "/api/v1/rooms"));
    // A page: a body of about the same size without authentication, to
    // tell the authentication's share from the writing of a body.
    const QByteArray page = keptAlive(WebApiFixture::requestBytes("GET", "/styles.css"));
    double bearerTotal = 0;
    double optionsTotal = 0;
    double pageTotal = 0;
    for (auto _ : state) {
        optionsTotal += roundsPerSecond(socket.get(), options);
        bearerTotal += roundsPerSecond(socket.get(), bearer);
        pageTotal += roundsPerSecond(socket.get(), page);
    }
    state.counters["page_per_s"] = pageTotal / double(state.iterations());
    state.counters["bearer_per_s"] = bearerTotal / double(state.iterations());
    state.counters["options_per_s"] = optionsTotal / double(state.iterations());
    state.counters["bearer_to_options"] = bearerTotal / optionsTotal;
}
BENCHMARK(BM_BearerBesideOptions)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_StallDuringBasicChecks(benchmark::State &state)
{
    const QString stored = PasswordHash::make(User::passwordHashFromPassword(QString::fromUtf8(Password)));
    const QByteArray basic =
        WebApiFixture::requestBytes("GET", "/api/v1/rooms", WebApiFixture::basic("u1:" + Password));
    const QByteArray options = keptAlive(WebApiFixture::requestBytes("OPTIONS", "/"));
    std::unique_ptr<QTcpSocket> probe = fixture().connectClient();
    double verifyTotal = 0;
    double stallTotal = 0;
    for (auto _ : state) {
        QElapsedTimer verify;
        verify.start();
        benchmark::DoNotOptimize(PasswordHash::verify(QString::fromUtf8(Password), stored));
        verifyTotal += verify.nsecsElapsed() / 1e6;

        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < BasicRequestsInFlight; ++i) {
            clients.push_back(fixture().connectClient());
            if (!clients.back())
                qFatal("Cannot connect");
            clients.back()->write(basic);
            // Accepted as they come: the listener's backlog is shorter than 64.
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        double longest = 0;
        int answered = 0;
        QElapsedTimer all;
        all.start();
        while (answered < BasicRequestsInFlight && all.elapsed() < 60000) {
            QElapsedTimer roundTrip;
            roundTrip.start();
            probe->write(options);
            if (readAnswer(probe.get()).isNull())
                qFatal("No answer to the preflight");
            longest = qMax(longest, roundTrip.nsecsElapsed() / 1e6);
            answered = 0;
            for (const auto &client : clients)
                answered += client->bytesAvailable() > 0 ? 1 : 0;
        }
        stallTotal += longest;
    }
    state.counters["verify_ms"] = verifyTotal / double(state.iterations());
    state.counters["longest_stall_ms"] = stallTotal / double(state.iterations());
    state.counters["stall_to_verify"] = stallTotal / verifyTotal;
}
BENCHMARK(BM_StallDuringBasicChecks)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int result = runBenchmarks(argc, argv);
    fixtureInstance.reset();
    return result;
}
