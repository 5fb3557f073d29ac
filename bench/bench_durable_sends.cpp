// What holding a client's messages until the COMMIT costs: one write through
// the engine (a new user, over the write-through cache as the server runs it)
// plus its response to a loopback client, timed from the write until the
// client decoded the response. The pool holds the response until the turn's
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

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_main.h"

namespace {

struct Figures {
    std::vector<double> latenciesUs;
    double cycleSeconds = 0;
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
    LoopbackProtocolClient client;
    client.setKeepsMessages(false);
    client.connectToHost(QStringLiteral("127.0.0.1"), listener.serverPort());
    if (!client.waitForConnected()
        || !LoopbackProtocolClient::waitUntil([&] { return connection != nullptr; }, 10000)) {
        state.SkipWithError("no connection");
        return;
    }

    qint64 requestId = 0;
    const auto writeAndRespond = [&](Figures *figures) {
        QElapsedTimer cycle;
        cycle.start();
        UserEngine *users = engine.userEngine();
        const qint64 id = users->nextUserId();
        users->createUser(User(id, QStringLiteral("user%1").arg(id), QStringLiteral("hash"), UserStatus::Active, false,
                               UserProperties(), id, id));
        connection->sendToClient(client_server_protocol::PingResponse(++requestId, 1, 2));
        if (!client.waitForDecodedCount(requestId))
            state.SkipWithError("no response");
        figures->latenciesUs.push_back(double(cycle.nsecsElapsed()) / 1e3);
        // The turn ends before the next write, in both runs.
        LoopbackProtocolClient::waitUntil([&] { return !automator->isTransactionOpen(); }, 10000);
        figures->cycleSeconds += double(cycle.nsecsElapsed()) / 1e9;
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
    client.disconnectFromHost();
    LoopbackProtocolClient::waitUntil([&] { return pool.connectionCount() == 0; }, 10000);
}
BENCHMARK(BM_WriteAndResponse)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The server's debug lines would dominate the timings.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return runBenchmarks(argc, argv);
}
