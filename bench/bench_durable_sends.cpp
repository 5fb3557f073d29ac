// What holding a client's messages until the COMMIT costs: one write through
// the engine (a new user, over the write-through cache as the server runs it)
// plus its response to a client on 127.0.0.1, timed from the write until the
// response's last byte reached the client (a thread of its own, as a remote
// client would be: it does not wait for this thread's COMMIT). The pool holds the response until the turn's
// COMMIT returned; the baseline is the same pool not following the
// transactions, so the response leaves before the COMMIT. Both run in turns
// in one process over one database file.
#include "client_server_protocol/ping_response.h"
#include "engine/impl/engine_impl.h"
#include "engine/user_engine.h"
#include "loopback_protocol_client/loopback_protocol_client.h"
#include "persistent_data_entities/user.h"
#include "storage/storage_cache/src/impl/storage_cache_impl.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_pool.h"
#include "vudov_core/data_frame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench_main.h"

namespace {

struct Figures {
    std::vector<double> latenciesUs;
    double cycleSeconds = 0;
};

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads frames of one known size off a blocking socket and notes when each
// was complete.
class FrameClock {
public:
    FrameClock(int socket, int frameSize, int maxFrames)
        : m_socket(socket)
        , m_frameSize(frameSize)
        , m_arrivals(size_t(maxFrames))
        , m_thread([this] { run(); })
    {
    }
    ~FrameClock()
    {
        ::shutdown(m_socket, SHUT_RDWR);
        m_thread.join();
        ::close(m_socket);
    }
    int frameCount() const { return m_frameCount.load(); }
    qint64 arrivalNs(int frame) const { return m_arrivals[size_t(frame)].load(); }

private:
    void run()
    {
        char buffer[65536];
        qint64 total = 0;
        for (;;) {
            const ssize_t got = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            total += got;
            const int complete = int(std::min<qint64>(total / m_frameSize, qint64(m_arrivals.size())));
            const qint64 now = nowNs();
            for (int i = m_frameCount.load(); i < complete; ++i)
                m_arrivals[size_t(i)].store(now);
            m_frameCount.store(complete);
        }
    }

    int m_socket;
    int m_frameSize;
    std::vector<std::atomic<qint64>> m_arrivals;
    std::atomic<int> m_frameCount {0};
    std::thread m_thread;
};

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

void BM_WriteAndResponse(benchmark::State &state)
{
    QTemporaryDir dir;
    auto *storage = new StorageImpl;
    if (!dir.isValid() || !storage->init(dir.filePath(QStringLiteral("tolvar_server_database_v9.db")))) {
        delete storage;
        state.SkipWithError("cannot make the database");
        return;
    }
    storage_impl::TransactionAutomator *automator = storage->daoImplNeeds()->transactionAutomator();
    engine_impl::EngineImpl engine(storage_cache_impl::createStorageCache(storage, nullptr));
    ConnectionPool pool;
    // The client only reads: the inactivity time-out must not end the run.
    pool.setPingTimeoutMs(3600000);
    QTcpServer listener;
    listener.listen(QHostAddress::LocalHost);
    QObject::connect(&listener, &QTcpServer::newConnection, &listener, [&] {
        while (QTcpSocket *socket = listener.nextPendingConnection()) {
            socket->setParent(nullptr);
            pool.createConnection(socket);
        }
    });
    Connection *connection = nullptr;
    QObject::connect(&pool, &ConnectionPool::connectionCreated, &pool, [&](Connection *c) { connection = c; });
    const int clientSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(listener.serverPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(clientSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || !LoopbackProtocolClient::waitUntil([&] { return connection != nullptr; }, 10000)) {
        ::close(clientSocket);
        state.SkipWithError("no connection");
        return;
    }
    const int frameSize = DataFrame(client_server_protocol::PingResponse(1, 1, 2).toByteArray()).toByteArray().size();
    FrameClock client(clientSocket, frameSize, int(2 * state.max_iterations + 2));

    int sent = 0;
    const auto writeAndRespond = [&](Figures *figures) {
        const qint64 start = nowNs();
        UserEngine *users = engine.userEngine();
        const qint64 id = users->nextUserId();
        users->createUser(User(id, QStringLiteral("user%1").arg(id), QStringLiteral("hash"), UserStatus::Active, false,
                               UserProperties(), id, id));
        connection->sendToClient(client_server_protocol::PingResponse(++sent, 1, 2));
        if (!LoopbackProtocolClient::waitUntil([&] { return client.frameCount() >= sent; }, 10000))
            state.SkipWithError("no response");
        // The turn ends before the next write, in both runs.
        LoopbackProtocolClient::waitUntil([&] { return !automator->isTransactionOpen(); }, 10000);
        figures->latenciesUs.push_back(double(client.arrivalNs(sent - 1) - start) / 1e3);
        figures->cycleSeconds += double(nowNs() - start) / 1e9;
    };

    Figures held;
    Figures immediate;
    for (auto _ : state) {
        pool.followTransactions(nullptr);
        writeAndRespond(&immediate);
        pool.followTransactions(automator);
        QElapsedTimer timer;
        timer.start();
        writeAndRespond(&held);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["held_p50_us"] = percentile(held.latenciesUs, 0.5);
    state.counters["held_p99_us"] = percentile(held.latenciesUs, 0.99);
    state.counters["immediate_p50_us"] = percentile(immediate.latenciesUs, 0.5);
    state.counters["immediate_p99_us"] = percentile(immediate.latenciesUs, 0.99);
    state.counters["held_writes_per_s"] = double(held.latenciesUs.size()) / held.cycleSeconds;
    state.counters["immediate_writes_per_s"] = double(immediate.latenciesUs.size()) / immediate.cycleSeconds;
    pool.followTransactions(nullptr);
}
BENCHMARK(BM_WriteAndResponse)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The server's debug lines would dominate the timings.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return runBenchmarks(argc, argv);
}
