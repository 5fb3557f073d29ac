// Logins over loopback TLS to the server with its request processor in a
// child process of this program ("--serve current|legacy"): one client doing
// 1,000 logins in sequence, beside 50 clients, each its own user, doing as
// many at once; and 50 users stored with legacy values logging in for the
// first time at once, their values rewritten on the way. A 1 ms timer in the
// child measures the main thread's longest stall under each load, beside one
// PasswordHash::verify of a clear text measured here in the same run, and
// the main thread's own CPU time within that stall (the rest is waiting for
// a processor on a busy machine).
//
// The child presents a self-signed certificate made once per run with the
// openssl command (bench_tls_certificate.h), stored as the server's own; the
// clients trust it alone.
#include "client_server_protocol/login_request.h"
#include "client_server_protocol/login_response.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/server_error_event.h"
#include "engine/impl/engine_impl.h"
#include "engine/server_property_engine.h"
#include "engine/user_engine.h"
#include "loopback_protocol_client/loopback_protocol_client.h"
#include "network_message_processor/network_message_processor.h"
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/user.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/tolvar_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include <time.h>

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "bench_tls_certificate.h"

using namespace client_server_protocol;

namespace {

constexpr int SequentialLoginCount = 1000;
constexpr int ClientCount = 50;
constexpr int LoginsPerClient = SequentialLoginCount / ClientCount;
constexpr int ConnectTimeoutMs = 60000;
// For a whole load: on a busy machine one login may take a good part of a second.
constexpr int LoadTimeoutMs = 1200000;
const QString StallCommand = QStringLiteral("bench:stall");
const QString StallAnswer = QStringLiteral("stall-ns:");
const QString UpgradedCommand = QStringLiteral("bench:upgraded");
const QString UpgradedAnswer = QStringLiteral("upgraded:");

QString password()
{
    return QStringLiteral("a password of an ordinary length");
}

using bench_tls::certificate;
using bench_tls::certificateFolder;
using bench_tls::readFile;

// ---- The child: the server and its processor ----

// The worst lateness of a 1 ms timer since the last reset.
class StallProbe : public QObject {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            if (now - m_lastNs - 1000000 > m_worstNs) {
                m_worstNs = now - m_lastNs - 1000000;
                m_worstCpuNs = cpu - m_lastCpuNs;
            }
            m_lastNs = now;
            m_lastCpuNs = cpu;
        });
        m_clock.start();
        m_timer.start();
    }
    void reset()
    {
        m_worstNs = 0;
        m_worstCpuNs = 0;
        m_lastNs = m_clock.nsecsElapsed();
        m_lastCpuNs = threadCpuNs();
    }
    qint64 worstNs() const { return m_worstNs; }
    // What the main thread itself ran during that worst interval: far below
    // it, the thread waited for a processor rather than worked.
    qint64 worstCpuNs() const { return m_worstCpuNs; }

private:
    static qint64 threadCpuNs()
    {
        timespec time {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_worstNs = 0;
    qint64 m_lastCpuNs = 0;
    qint64 m_worstCpuNs = 0;
};

int serve(bool legacy, const QString &certificateFolder)
{
    // The benchmark reads only the port line; servers before the rebinding
    // of a connection's second login logged a refusal for each.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type >= QtCriticalMsg && !message.contains(QLatin1String("already set m_userSessionId")))
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QTemporaryDir folder;
    auto storage = std::make_unique<StorageImpl>();
    if (!storage->init(folder.filePath(QStringLiteral("tolvar_server_database_v9.db"))))
        return 1;
    StorageImpl *storagePointer = storage.get();
    engine_impl::EngineImpl engine(storage.release());
    engine.serverPropertyEngine()->setSelfSignedSslCertificateOptions(
        SelfSignedSslCertificateOptions(readFile(certificateFolder + QStringLiteral("/certificate.pem")),
                                        readFile(certificateFolder + QStringLiteral("/key.pem"))));
    const QString normalForm = User::passwordHashFromPassword(password());
    const QString current = PasswordHash::make(normalForm);
    for (int id = 1; id <= ClientCount; ++id)
        engine.userEngine()->createUser(User(id, QStringLiteral("u%1").arg(id), legacy ? normalForm : current,
                                             UserStatus::Active, false, UserProperties(), id, id));
    while (storagePointer->daoImplNeeds()->transactionAutomator()->isTransactionOpen())
        QCoreApplication::processEvents();

    TolvarServer server(HostPort(QStringLiteral("127.0.0.1"), 0), false, &engine, nullptr);
    // Its refused clients stay without a login for the whole run.
    server.connectionPool()->setLoginDeadlineMs(std::numeric_limits<int>::max());
    NetworkMessageProcessor processor(&server, nullptr);
    QObject::connect(&server, &TolvarServer::networkMessage, &processor, &NetworkMessageProcessor::onNetworkMessage);
    StallProbe probe;
    // The benchmark's own questions travel as error events (the processor
    // refuses them as sent without a session; the client reads past that).
    QObject::connect(
        &server, &TolvarServer::networkMessage, &server, [&](const NetworkMessage &message, Connection *connection) {
            if (message.type() != NetworkMessageType::ServerErrorEvent)
                return;
            const QString text = static_cast<const ServerErrorEvent &>(message).explanation();
            if (text == StallCommand) {
                connection->sendToClient(ServerErrorEvent(StallAnswer + QString::number(probe.worstNs())
                                                          + QLatin1Char(' ') + QString::number(probe.worstCpuNs())));
                probe.reset();
            } else if (text == UpgradedCommand) {
                int upgraded = 0;
                for (const User &user : engine.userEngine()->selectAllUsers())
                    upgraded += PasswordHash::needsUpgrade(user.passwordHash()) ? 0 : 1;
                connection->sendToClient(ServerErrorEvent(UpgradedAnswer + QString::number(upgraded)));
            }
        });
    server.restart();
    std::printf("PORT %u\n", unsigned(server.hostPort().port()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// ---- The benchmark side ----

class Child {
public:
    explicit Child(bool legacy)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--serve"), legacy ? QStringLiteral("legacy") : QStringLiteral("current"),
                         certificateFolder()});
        QByteArray line;
        LoopbackProtocolClient::waitUntil(
            [&] {
                line += m_process.readAllStandardOutput();
                return line.contains('\n') || m_process.state() == QProcess::NotRunning;
            },
            60000);
        if (line.startsWith("PORT "))
            m_port = quint16(line.mid(5).trimmed().toUInt());
    }
    ~Child()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    quint16 port() const { return m_port; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

using Clients = std::vector<std::unique_ptr<LoopbackProtocolClient>>;

bool connectClients(quint16 port, int count, Clients *clients)
{
    const QList<QSslCertificate> trusted {certificate()};
    for (int i = 0; i < count; ++i) {
        clients->push_back(std::make_unique<LoopbackProtocolClient>());
        clients->back()->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port, trusted);
    }
    if (!LoopbackProtocolClient::waitUntil(
            [&] {
                return std::all_of(clients->begin(), clients->end(), [](const auto &c) { return c->isConnected(); });
            },
            ConnectTimeoutMs))
        return false;
    // The server makes a connection once its first bytes arrive: a ping
    // answered means it is made, and its making is not part of the load.
    for (auto &client : *clients)
        client->send(PingRequest(1, 0, 0));
    return std::all_of(clients->begin(), clients->end(),
                       [](const auto &client) { return client->waitForDecodedCount(1, ConnectTimeoutMs); });
}

// The first number after the answer's prefix (the second in *second); -1
// when no answer came.
qint64 ask(LoopbackProtocolClient *client, const QString &command, const QString &answer, qint64 *second = nullptr)
{
    client->takeMessages();
    client->send(ServerErrorEvent(command));
    qint64 value = -1;
    LoopbackProtocolClient::waitUntil(
        [&] {
            for (const auto &message : client->takeMessages()) {
                if (message->type() != NetworkMessageType::ServerErrorEvent)
                    continue;
                const QString text = static_cast<const ServerErrorEvent &>(*message).explanation();
                if (!text.startsWith(answer))
                    continue;
                const QStringList numbers = text.mid(answer.size()).split(QLatin1Char(' '));
                value = numbers.value(0).toLongLong();
                if (second != nullptr)
                    *second = numbers.value(1).toLongLong();
            }
            return value >= 0;
        },
        ConnectTimeoutMs);
    return value;
}

// Each client logs in `perClient` times in sequence as its user (the first
// client's user for all when `sameUser`), all clients at once; logins per
// second, or -1 when one failed.
double loginsPerSecond(Clients &clients, int perClient, bool sameUser)
{
    int succeeded = 0;
    int failed = 0;
    std::vector<int> remaining(clients.size(), perClient);
    const auto request = [&](size_t index) {
        return LoginRequest(qint32(remaining[index]), QStringLiteral("u%1").arg(sameUser ? 1 : index + 1), password(),
                            ClientOsType::Windows, QString(), true);
    };
    std::vector<QMetaObject::Connection> connections;
    for (size_t i = 0; i < clients.size(); ++i) {
        LoopbackProtocolClient *client = clients[i].get();
        client->setKeepsMessages(false);
        connections.push_back(QObject::connect(client, &LoopbackProtocolClient::messageDecoded, client,
                                               [&, i, client](const NetworkMessage &message) {
                                                   if (message.type() != NetworkMessageType::LoginResponse)
                                                       return;
                                                   const auto &response = static_cast<const LoginResponse &>(message);
                                                   if (response.status() == LoginResponseStatus::Success)
                                                       ++succeeded;
                                                   else
                                                       ++failed;
                                                   if (--remaining[i] > 0)
                                                       client->send(request(i));
                                               }));
    }
    QElapsedTimer clock;
    clock.start();
    for (size_t i = 0; i < clients.size(); ++i)
        clients[i]->send(request(i));
    const int total = int(clients.size()) * perClient;
    const bool done = LoopbackProtocolClient::waitUntil([&] { return succeeded + failed >= total; }, LoadTimeoutMs);
    if (!done || failed > 0)
        std::fprintf(stderr, "%d of %d logins answered, %d refused\n", succeeded + failed, total, failed);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    for (const auto &connection : connections)
        QObject::disconnect(connection);
    for (auto &client : clients)
        client->setKeepsMessages(true);
    return done && failed == 0 ? double(succeeded) / seconds : -1;
}

// The median of a few verifications of a clear text against a current value.
double verifySeconds()
{
    const QString stored = PasswordHash::make(User::passwordHashFromPassword(password()));
    std::vector<double> seconds;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!PasswordHash::verify(password(), stored))
            std::abort();
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

void BM_Logins(benchmark::State &state)
{
    for (auto _ : state) {
        const double verify = verifySeconds();
        Child child(false);
        Clients one;
        Clients many;
        if (child.port() == 0 || !connectClients(child.port(), 1, &one)) {
            state.SkipWithError("the server or its client could not be made");
            return;
        }
        ask(one.front().get(), StallCommand, StallAnswer);
        const double sequential = loginsPerSecond(one, SequentialLoginCount, true);
        const qint64 sequentialStallNs = ask(one.front().get(), StallCommand, StallAnswer);
        // Only now: the server drops clients that stay silent for long.
        if (!connectClients(child.port(), ClientCount, &many)) {
            state.SkipWithError("the clients could not be made");
            return;
        }
        ask(one.front().get(), StallCommand, StallAnswer);
        const double concurrent = loginsPerSecond(many, LoginsPerClient, false);
        qint64 stallCpuNs = 0;
        const qint64 stallNs = ask(one.front().get(), StallCommand, StallAnswer, &stallCpuNs);
        if (sequential < 0 || concurrent < 0 || sequentialStallNs < 0 || stallNs < 0) {
            state.SkipWithError("a login failed");
            return;
        }
        state.counters["sequential_per_s"] = sequential;
        state.counters["concurrent_per_s"] = concurrent;
        // Goal: at least 3.
        state.counters["concurrent_to_sequential"] = concurrent / sequential;
        state.counters["verify_ms"] = verify * 1000;
        // The same probe under one client: what the machine alone costs.
        state.counters["sequential_worst_stall_ms"] = double(sequentialStallNs) / 1e6;
        state.counters["worst_stall_ms"] = double(stallNs) / 1e6;
        state.counters["worst_stall_cpu_ms"] = double(stallCpuNs) / 1e6;
        // Goal: below 0.5.
        state.counters["stall_to_verify"] = double(stallNs) / 1e9 / verify;
    }
}
BENCHMARK(BM_Logins)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LegacyFirstLogins(benchmark::State &state)
{
    for (auto _ : state) {
        const double verify = verifySeconds();
        Child child(true);
        Clients clients;
        if (child.port() == 0 || !connectClients(child.port(), ClientCount, &clients)) {
            state.SkipWithError("the server or its clients could not be made");
            return;
        }
        ask(clients.front().get(), StallCommand, StallAnswer);
        const double perSecond = loginsPerSecond(clients, 1, false);
        qint64 stallCpuNs = 0;
        const qint64 stallNs = ask(clients.front().get(), StallCommand, StallAnswer, &stallCpuNs);
        const qint64 upgraded = ask(clients.front().get(), UpgradedCommand, UpgradedAnswer);
        if (perSecond < 0 || stallNs < 0 || upgraded != ClientCount) {
            state.SkipWithError("a login or an upgrade failed");
            return;
        }
        state.counters["first_logins_per_s"] = perSecond;
        state.counters["upgraded"] = double(upgraded);
        state.counters["verify_ms"] = verify * 1000;
        state.counters["worst_stall_ms"] = double(stallNs) / 1e6;
        state.counters["worst_stall_cpu_ms"] = double(stallCpuNs) / 1e6;
        // Goal: below 0.5.
        state.counters["stall_to_verify"] = double(stallNs) / 1e9 / verify;
    }
}
BENCHMARK(BM_LegacyFirstLogins)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc >= 4 && QByteArray(argv[1]) == "--serve")
        return serve(QByteArray(argv[2]) == "legacy", QString::fromLocal8Bit(argv[3]));
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type >= QtWarningMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    if (certificateFolder().isEmpty()) {
        std::fprintf(stderr, "The openssl command could not make the certificate.\n");
        return 1;
    }
    return runBenchmarks(argc, argv);
}
