// The account handlers that cost the most: an import of 1,000 users, whose
// password derivations run on the global pool, against the same import with
// a pool of one thread, with the main thread's longest stall (the worst
// lateness of a 1 ms probe timer) beside the wall time; and a user search
// over 10,000 users, the handler against UserList::search on the same users.

#include "client_server_protocol/import_users_request.h"
#include "client_server_protocol/response.h"
#include "client_server_protocol/search_user_request.h"
#include "engine/engine.h"
#include "engine/impl/engine_impl.h"
#include "engine/user_engine.h"
#include "network_message_processor/impl/user_account_handlers.h"
#include "persistent_data_entities/user_list.h"
#include "storage/storage_cache/src/impl/storage_cache_impl.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "tolvar_server_core/tolvar_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "bench_compare.h"
#include "bench_main.h"
#include "bench_storage_world.h"

#include <algorithm>
#include <memory>

using namespace client_server_protocol;
using client_server_protocol_impl::UserToImport;
using client_server_protocol_impl::UserToImportList;
using network_message_processor_impl::ImportUsersRequestHandler;
using network_message_processor_impl::SearchUserRequestHandler;

namespace {

constexpr int ImportCount = 1000;
constexpr qint64 SearchUserCount = 10000;
constexpr int ProbeIntervalMs = 1;

// A server without a listener over the cache of a fresh database of
// `userCount` users.
class World {
public:
    explicit World(qint64 userCount)
    {
        StorageImpl *storage = bench_storage_world::openStorageWithUsers(m_dir, userCount);
        bench_storage_world::finishTurn(storage);
        // Over the cache, as the server program builds it.
        m_engine = std::make_unique<engine_impl::EngineImpl>(storage_cache_impl::createStorageCache(storage, nullptr));
        // New users take ids after the stored ones.
        while (m_engine->userEngine()->nextUserId() < userCount) {}
        m_server =
            std::make_unique<TolvarServer>(HostPort(QStringLiteral("127.0.0.1"), 0), false, m_engine.get(), nullptr);
    }
    ~World()
    {
        m_server.reset();
        m_engine.reset();
    }
    Engine *engine() const { return m_engine.get(); }
    TolvarServer *server() const { return m_server.get(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<engine_impl::EngineImpl> m_engine;
    std::unique_ptr<TolvarServer> m_server;
};

struct ImportRun {
    double wallSeconds = -1;
    double longestStallSeconds = 0;
};

ImportRun importUsers(int poolThreads)
{
    UserToImportList entries;
    for (int i = 0; i < ImportCount; ++i)
        entries << UserToImport(QStringLiteral("imported%1").arg(i), QStringLiteral("Pa55word-%1").arg(i),
                                UserStatus::Active, false, UserProperties(), {}, {});
    World world(1);
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threadsBefore = pool->maxThreadCount();
    pool->setMaxThreadCount(poolThreads);

    ImportRun run;
    QElapsedTimer sinceProbe;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double late = double(sinceProbe.nsecsElapsed()) / 1e9 - ProbeIntervalMs / 1000.0;
        run.longestStallSeconds = std::max(run.longestStallSeconds, late);
        sinceProbe.restart();
    });
    bool answered = false;
    QElapsedTimer clock;
    clock.start();
    sinceProbe.start();
    probe.start(ProbeIntervalMs);
    auto *handler = new ImportUsersRequestHandler(ImportUsersRequest(1, entries), 1, world.server());
    QObject::connect(handler, &AsyncRequestHandler::finished, [&answered] { answered = true; });
    handler->start();
    while (!answered)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    run.wallSeconds = double(clock.nsecsElapsed()) / 1e9;
    probe.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pool->setMaxThreadCount(threadsBefore);
    if (world.engine()->userEngine()->selectAllUsers().size() != ImportCount + 1)
        run.wallSeconds = -1;
    return run;
}

void BM_ImportUsers(benchmark::State &state)
{
    ImportRun pooled;
    ImportRun single;
    for (auto _ : state) {
        pooled = importUsers(QThread::idealThreadCount());
        single = importUsers(1);
    }
    if (pooled.wallSeconds < 0 || single.wallSeconds < 0)
        state.SkipWithError("the import did not create every user");
    state.counters["pool_s"] = pooled.wallSeconds;
    state.counters["one_thread_s"] = single.wallSeconds;
    state.counters["pool_to_one_thread"] = pooled.wallSeconds / single.wallSeconds;
    state.counters["longest_stall_s"] = pooled.longestStallSeconds;
    // Goal: below 0.1.
    state.counters["stall_to_wall"] = pooled.longestStallSeconds / pooled.wallSeconds;
}
BENCHMARK(BM_ImportUsers)->Iterations(1)->Unit(benchmark::kMillisecond);

// Goal: a ratio of at most 1.5.
void BM_SearchUser(benchmark::State &state)
{
    World world(SearchUserCount);
    const UserList users = world.engine()->userEngine()->selectAllUsers();
    const SearchUserRequest request(1, QStringLiteral("u99"));
    bench_compare::compare(
        state, "handler_to_search",
        [&] { benchmark::DoNotOptimize(SearchUserRequestHandler::handle(request, 1, world.server())); },
        [&] { benchmark::DoNotOptimize(users.search(request.searchPhrase(), 5)); });
}
BENCHMARK(BM_SearchUser)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The server's start-up lines would fill the table.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return runBenchmarks(argc, argv);
}
