// The synchronisation requests that compute on the global pool, over a server
// of 10,000 users and one room of 1,000,000 text messages made through the
// engine over the storage cache: what each leaves on the main thread against
// what it moves to the pool, and how long eight page requests at once stall
// the main thread.

#include "client_server_protocol/response.h"
#include "client_server_protocol/text_message_pages_request.h"
#include "client_server_protocol/users_to_rooms_chart_request.h"
#include "engine/impl/engine_impl.h"
#include "engine/text_message_engine.h"
#include "engine/users_to_rooms_chart_builder.h"
#include "loopback_protocol_client/loopback_protocol_client.h"
#include "network_message_processor/async_request_handler.h"
#include "network_message_processor/network_message_processor.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "storage/room_dao.h"
#include "storage/storage_cache/src/impl/storage_cache_impl.h"
#include "storage/user_dao.h"
#include "storage/user_to_room_relation_dao.h"
#include "tolvar_server_core/tolvar_server.h"
#include "vudov_core/pool_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "bench_storage_world.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace client_server_protocol;

namespace {

using bench_storage_world::finishTurn;
using bench_storage_world::openStorageWithUsers;

constexpr qint64 UserCount = 10000;
constexpr qint64 TextMessageCount = 1000000;
constexpr qint64 BatchSize = 10000;
constexpr int PageSize = 100;
constexpr int ConcurrentRequests = 8;
// User 1 is the administrator who asks; every user is in the room.
constexpr qint64 Requester = 1;
constexpr qint64 RoomId = 1;

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

class World {
public:
    World()
    {
        m_storage = openStorageWithUsers(m_dir, 0);
        m_storage->roomDao()->insertRoom(
            Room(RoomId, RoomType::Public, QStringLiteral("room"), RoomProperties(), 1, 2));
        for (qint64 id = 1; id <= UserCount; ++id) {
            m_storage->userDao()->insertUser(User(id, QStringLiteral("u%1").arg(id), QStringLiteral("hash"),
                                                  UserStatus::Active, id == Requester, UserProperties(), id,
                                                  1000 + id));
            m_storage->userToRoomRelationDao()->insertUserToRoomRelation(
                UserToRoomRelation(id, RoomId, UserToRoomRelationProperties()));
        }
        finishTurn(m_storage);
        m_engine =
            std::make_unique<engine_impl::EngineImpl>(storage_cache_impl::createStorageCache(m_storage, nullptr));
        TextMessageEngine *textMessages = m_engine->textMessageEngine();
        for (qint64 id = 1; id <= TextMessageCount; ++id) {
            textMessages->createTextMessage(TextMessage(id, (id % UserCount) + 1, RoomId, 0, TextMessageType::Regular,
                                                        TextMarkupType::TextPlain, QStringLiteral("message"),
                                                        TextMessageProperties(), id, id + 1));
            if (id % BatchSize == 0)
                finishTurn(m_storage);
        }
        if (textMessages->textMessageIdToLastModifiedMap(RoomId).size() != TextMessageCount)
            std::abort();
        m_server =
            std::make_unique<TolvarServer>(HostPort(QStringLiteral("127.0.0.1"), 0), false, m_engine.get(), nullptr);
        m_processor = new NetworkMessageProcessor(m_server.get(), m_server.get());
        QObject::connect(m_server.get(), &TolvarServer::networkMessage, m_processor,
                         &NetworkMessageProcessor::onNetworkMessage);
    }
    ~World()
    {
        m_server.reset();
        m_engine.reset();
    }

    Engine *engine() const { return m_engine.get(); }
    NetworkMessageProcessor *processor() const { return m_processor; }

    // The main-thread seconds of starting the request's handler; runs it to
    // its end.
    double startSeconds(const Request &request)
    {
        AsyncRequestHandler *handler = m_processor->createAsyncRequestHandler(request, Requester);
        QPointer<AsyncRequestHandler> watched(handler);
        QObject context;
        QObject::connect(handler, &AsyncRequestHandler::finished, &context, [] {});
        QElapsedTimer timer;
        timer.start();
        handler->start();
        const double result = seconds(timer);
        LoopbackProtocolClient::waitUntil(
            [&watched] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return watched.isNull();
            },
            60000);
        return result;
    }

private:
    QTemporaryDir m_dir;
    StorageImpl *m_storage = nullptr;
    std::unique_ptr<engine_impl::EngineImpl> m_engine;
    std::unique_ptr<TolvarServer> m_server;
    NetworkMessageProcessor *m_processor = nullptr;
};

// Made on first use, gone before the application object.
std::unique_ptr<World> theWorld;

World &world()
{
    if (!theWorld)
        theWorld = std::make_unique<World>();
    return *theWorld;
}

// One page request: the main thread reads the room's map, the pool cuts it
// into pages and hashes them.
double pageRequestMainSeconds()
{
    return world().startSeconds(TextMessagePagesRequest(1, RoomId, PageSize));
}

// Seconds of the work alone.
template <class Work>
double poolSeconds(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return seconds(timer);
}

// The main-thread seconds of one request against the seconds of its pool
// work, done again beside it on the same data.
void mainAgainstPool(benchmark::State &state, const std::function<double()> &mainSeconds,
                     const std::function<double()> &poolWorkSeconds)
{
    double mainTotal = 0;
    double poolTotal = 0;
    for (auto _ : state) {
        mainTotal += mainSeconds();
        const double pool = poolWorkSeconds();
        poolTotal += pool;
        state.SetIterationTime(pool);
    }
    state.counters["main_ms"] = 1000 * mainTotal / double(state.iterations());
    state.counters["pool_ms"] = 1000 * poolTotal / double(state.iterations());
    state.counters["main_to_pool"] = mainTotal / poolTotal;
}

void BM_TextMessagePages(benchmark::State &state)
{
    mainAgainstPool(state, pageRequestMainSeconds, [] {
        const EntityIdToLastModifiedMap map =
            world().engine()->textMessageEngine()->textMessageIdToLastModifiedMap(RoomId);
        return poolSeconds([&map] { benchmark::DoNotOptimize(map.toEntityPages(PageSize)); });
    });
}
BENCHMARK(BM_TextMessagePages)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The worst lateness of a 1 ms timer on the main thread from the start of
// `work` until `done` holds.
template <class Work, class Done>
double worstProbeLateness(Work work, Done done)
{
    QElapsedTimer sinceTick;
    double worstLateness = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        worstLateness = std::max(worstLateness, seconds(sinceTick) - 0.001);
        sinceTick.start();
    });
    sinceTick.start();
    probe.start();
    work();
    LoopbackProtocolClient::waitUntil(done, 60000);
    probe.stop();
    return worstLateness;
}

// Eight page requests started at once, as the dispatch starts them: the
// main thread's worst stall until all are answered, against one request's
// main-thread time, and against the stall of the same eight page
// computations put on the pool bare (no handler: what the machine itself
// costs the main thread while eight pool threads run). No client decodes on
// the main thread meanwhile.
void BM_EightPageRequestsStall(benchmark::State &state)
{
    double stallTotal = 0;
    double bareTotal = 0;
    double mainTotal = 0;
    const EntityIdToLastModifiedMap map = world().engine()->textMessageEngine()->textMessageIdToLastModifiedMap(RoomId);
    for (auto _ : state) {
        mainTotal += pageRequestMainSeconds();
        int bareDone = 0;
        QObject receiver;
        bareTotal += worstProbeLateness(
            [&] {
                for (int i = 0; i < ConcurrentRequests; ++i)
                    PoolTask::run(
                        &receiver, [map] { return map.toEntityPages(PageSize).size(); },
                        [&bareDone](int) { ++bareDone; });
            },
            [&bareDone] { return bareDone == ConcurrentRequests; });
        // A connection hands its answers to its worker thread, which frees
        // them after sending: they are kept until the probe stopped.
        std::vector<std::unique_ptr<Response>> answers;
        QObject context;
        const double stall = worstProbeLateness(
            [&] {
                for (int i = 0; i < ConcurrentRequests; ++i) {
                    AsyncRequestHandler *handler = world().processor()->createAsyncRequestHandler(
                        TextMessagePagesRequest(i + 1, RoomId, PageSize), Requester);
                    QObject::connect(handler, &AsyncRequestHandler::finished, &context,
                                     [&answers](AsyncRequestHandler *finished) {
                                         answers.emplace_back(static_cast<Response *>(finished->response()->clone()));
                                     });
                    handler->start();
                }
            },
            [&answers] { return answers.size() == size_t(ConcurrentRequests); });
        stallTotal += stall;
        state.SetIterationTime(stall);
    }
    state.counters["stall_ms"] = 1000 * stallTotal / double(state.iterations());
    state.counters["bare_pool_stall_ms"] = 1000 * bareTotal / double(state.iterations());
    state.counters["one_request_main_ms"] = 1000 * mainTotal / double(state.iterations());
    state.counters["stall_to_main"] = stallTotal / mainTotal;
    state.counters["stall_to_bare_pool_stall"] = stallTotal / bareTotal;
}
BENCHMARK(BM_EightPageRequestsStall)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The administrator's chart: built on the main thread, hashed on the pool.
void BM_UsersToRoomsChart(benchmark::State &state)
{
    mainAgainstPool(
        state, [] { return world().startSeconds(UsersToRoomsChartRequest(1, QByteArray())); },
        [] {
            const UsersToRoomsChart chart = UsersToRoomsChartBuilder(Requester, world().engine()).build();
            return poolSeconds([&chart] { benchmark::DoNotOptimize(chart.checksum()); });
        });
}
BENCHMARK(BM_UsersToRoomsChart)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type >= QtWarningMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    const int status = runBenchmarks(argc, argv);
    theWorld.reset();
    QThreadPool::globalInstance()->waitForDone();
    return status;
}
