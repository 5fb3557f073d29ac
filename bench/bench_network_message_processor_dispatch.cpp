// Ping round trips from many attached sessions through the processor, beside
// a bare slot on the server's message signal that answers itself; and the
// dispatch time per type over a mix of session messages; and a text message
// created by one member of the room through the processor, beside the same
// message created through the engine, each timed to its last delivery.

#include "client_server_protocol/create_text_message_request.h"
#include "client_server_protocol/delete_user_session_request.h"
#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/network_message.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/ping_response.h"
#include "client_server_protocol/ping_scores_request.h"
#include "client_server_protocol/ping_times_request.h"
#include "client_server_protocol/set_idle_state_request.h"
#include "client_server_protocol/set_user_session_settings_request.h"
#include "client_server_protocol/user_session_infos_request.h"
#include "engine/impl/engine_impl.h"
#include "engine/text_message_engine.h"
#include "loopback_protocol_client/loopback_protocol_client.h"
#include "network_message_processor/impl/network_message_processor_impl.h"
#include "network_message_processor/network_message_processor.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "storage/room_dao.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage/user_dao.h"
#include "storage/user_to_room_relation_dao.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/tolvar_server.h"
#include "tolvar_server_core/user_session.h"
#include "tolvar_server_core/user_session_pool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_quiet_main.h"

using namespace client_server_protocol;

namespace {

// Serves as the number of users, sessions, clients and connections alike. User ids start at 1 and
// indexes at 0, so connection i belongs to user i + 1.
constexpr int SessionCount = 100;
constexpr int RoundTripMs = 2000;
// Spread evenly over the eight kinds of the mix, this gives 12,500 timings for each.
constexpr int MixedMessageCount = 100000;
constexpr int FanOutMessageCount = 300;

// A server over a fresh database of SessionCount users in one room, each
// with a session and a client attached to it.
class World {
public:
    // Builds everything in the order it is needed: rows, engine, server, message handling,
    // listener, and then the clients one by one. It returns false at the first step that fails,
    // and the destructor copes with the half-made world.
    bool open(bool withProcessor)
    {
        if (!m_dir.isValid())
            return false;
        auto storage = std::make_unique<StorageImpl>();
        if (!storage->init(m_dir.filePath(QStringLiteral("db.sqlite"))))
            return false;
        storage->roomDao()->insertRoom(Room(1, RoomType::Public, QStringLiteral("room"), RoomProperties(), 1, 2));
        for (int id = 1; id <= SessionCount; ++id) {
            storage->userDao()->insertUser(User(id, QStringLiteral("u%1").arg(id), QStringLiteral("hash"),
                                                UserStatus::Active, false, UserProperties(), id, 1000 + id));
            storage->userToRoomRelationDao()->insertUserToRoomRelation(
                UserToRoomRelation(id, 1, UserToRoomRelationProperties()));
        }
        // The inserts may leave a transaction open that is closed from the event loop. Waiting for
        // it here keeps the set-up writes out of the measurements.
        while (storage->daoImplNeeds()->transactionAutomator()->isTransactionOpen())
            QCoreApplication::processEvents();
        // The storage gives up its unique pointer here, so this class no longer deletes it.
        m_engine = std::make_unique<engine_impl::EngineImpl>(storage.release());
        m_server =
            std::make_unique<TolvarServer>(HostPort(QStringLiteral("127.0.0.1"), 0), false, m_engine.get(), nullptr);
        if (withProcessor) {
            m_processor = new NetworkMessageProcessor(m_server.get(), m_server.get());
            QObject::connect(m_server.get(), &TolvarServer::networkMessage, m_processor,
                             &NetworkMessageProcessor::onNetworkMessage);
        } else {
            // The bare slot casts without looking at the type, so a world opened without the
            // processor must be sent pings only. roundTripsPerSecond, the one caller that asks for
            // this, keeps to that.
            QObject::connect(m_server.get(), &TolvarServer::networkMessage, m_server.get(),
                             [](const NetworkMessage &message, Connection *connection) {
                                 const auto &ping = static_cast<const PingRequest &>(message);
                                 connection->sendToClient(PingResponse(ping.requestId(),
                                                                       ping.clientTimestampUtcInMillis(),
                                                                       QDateTime::currentMSecsSinceEpoch()));
                             });
        }
        // Connected before any client exists, so no connection is missed and the list keeps the
        // order of creation.
        QObject::connect(m_server->connectionPool(), &ConnectionPool::connectionCreated, &m_listener,
                         [this](Connection *connection) { m_connections.push_back(connection); });
        m_listener.listen(QHostAddress::LocalHost);
        // The clients come in through this listener, which hands each socket to the server's
        // connection pool. One signal may stand for several waiting sockets, hence the loop.
        QObject::connect(&m_listener, &QTcpServer::newConnection, &m_listener, [this] {
            while (QTcpSocket *socket = m_listener.nextPendingConnection()) {
                // A socket from nextPendingConnection is a child of the listener and would be
                // deleted with it. Without a parent it no longer depends on the listener's
                // lifetime.
                socket->setParent(nullptr);
                m_server->connectionPool()->createConnection(socket);
            }
        });
        // Clients are connected strictly one after the other. This is what ties connection i to
        // user i + 1, on which the dispatch benchmark relies.
        for (int id = 1; id <= SessionCount; ++id) {
            // The session is made directly in the pool, so no login goes over the wire.
            UserSession *session =
                m_server->userSessionPool()->createUserSession(id, ClientOsType::Windows, QString(), false);
            auto client = std::make_unique<LoopbackProtocolClient>();
            client->setKeepsMessages(false);
            client->connectToHost(QStringLiteral("127.0.0.1"), m_listener.serverPort());
            // Read before any waiting, because the new connection may be created while
            // waitForConnected runs. A count taken after it could already include that connection,
            // and the wait below would then expect one more.
            const size_t before = m_connections.size();
            // Both waits are needed: a client can be connected at the TCP level before the
            // listener has taken its socket and the pool has made a Connection.
            if (!client->waitForConnected()
                || !LoopbackProtocolClient::waitUntil([&] { return m_connections.size() > before; },
                                                      LoopbackProtocolClient::DefaultTimeoutMs))
                return false;
            // The newest connection is this client's, since no other client is connecting. From
            // here on its messages count as coming from the session's user.
            m_connections.back()->setUserSessionId(session->userSessionId());
            m_clients.push_back(std::move(client));
        }
        // The sessions' first UDP keys reach the clients now, not while measuring.
        LoopbackProtocolClient::waitUntil([] { return false; }, 200);
        return true;
    }
    // The clients go first, then the server, and the engine last, because the server was given a
    // plain pointer to the engine. Each reset also works on a pointer that open never filled.
    ~World()
    {
        m_clients.clear();
        m_server.reset();
        m_engine.reset();
    }

    std::vector<std::unique_ptr<LoopbackProtocolClient>> &clients() { return m_clients; }
    // The index is not checked; it must be below SessionCount, and open must have succeeded.
    Connection *connection(int index) const { return m_connections[size_t(index)]; }
    TolvarServer *server() const { return m_server.get(); }
    Engine *engine() const { return m_engine.get(); }
    // Events reach handshaken connections only.
    void handshakeAll()
    {
        // Sets the version on the server's side directly, without a handshake message from each
        // client.
        for (Connection *connection : m_connections)
            connection->setClientProtocolVersion(21);
    }

private:
    // Declared first and so destroyed last, after everything that may use the database in it.
    QTemporaryDir m_dir;
    std::unique_ptr<engine_impl::EngineImpl> m_engine;
    std::unique_ptr<TolvarServer> m_server;
    NetworkMessageProcessor *m_processor = nullptr;
    QTcpServer m_listener;
    // Plain pointers that this class does not own, in the order the clients connected.
    std::vector<Connection *> m_connections;
    std::vector<std::unique_ptr<LoopbackProtocolClient>> m_clients;
};

// Each client keeps one ping in flight; -1 when the world could not be made.
double roundTripsPerSecond(bool withProcessor)
{
    World world;
    if (!world.open(withProcessor))
        return -1;
    qint64 answered = 0;
    bool running = true;
    for (auto &client : world.clients()) {
        LoopbackProtocolClient *raw = client.get();
        QObject::connect(raw, &LoopbackProtocolClient::messageDecoded, raw, [&, raw](const NetworkMessage &message) {
            // Other messages may reach the client too; only ping answers are counted and followed
            // by a new ping.
            if (message.type() != NetworkMessageType::PingResponse)
                return;
            ++answered;
            // Each answer sends the next ping, which keeps exactly one in flight for each client,
            // 100 in all. The rate therefore depends on how fast answers come and not on a sending
            // timer.
            if (running)
                raw->send(PingRequest(1, 0, 5));
        });
    }
    QElapsedTimer clock;
    clock.start();
    // Starts the chain of every client; after this the pings are sent by the handler above.
    for (auto &client : world.clients())
        client->send(PingRequest(1, 0, 5));
    // The condition is never true, so this runs the event loop for the whole measuring time.
    LoopbackProtocolClient::waitUntil([] { return false; }, RoundTripMs);
    running = false;
    // Divides by the time that really passed, since the wait may last longer than asked: 50,000
    // answers in 2.5 seconds give 20,000 per second.
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // The handlers refer to local variables that are destroyed before the world, so they must be
    // cut off while those variables still exist.
    for (auto &client : world.clients())
        QObject::disconnect(client.get(), &LoopbackProtocolClient::messageDecoded, nullptr, nullptr);
    return double(answered) / seconds;
}

void BM_PingRoundTrips(benchmark::State &state)
{
    double processor = -1;
    double bare = -1;
    for (auto _ : state) {
        // Each side gets a fresh world that is torn down before the next one is built. The
        // benchmark's own time includes that work, so the counters are the figures to read.
        processor = roundTripsPerSecond(true);
        bare = roundTripsPerSecond(false);
    }
    if (processor < 0 || bare < 0)
        state.SkipWithError("the server or its clients could not be made");
    state.counters["processor_per_s"] = processor;
    state.counters["bare_slot_per_s"] = bare;
    // Below 1 the processor is slower than the bare slot: 18,000 against 20,000 per second gives
    // 0.9.
    state.counters["ratio"] = processor / bare;
}
BENCHMARK(BM_PingRoundTrips)->Iterations(1)->Unit(benchmark::kMillisecond);

// Each type's dispatch as the statistics time it, over a mix of this
// module's session messages from logged-in clients.
void BM_DispatchTimePerType(benchmark::State &state)
{
    World world;
    if (!world.open(true)) {
        state.SkipWithError("the server or its clients could not be made");
        return;
    }
    // Messages are handed straight to this object, without sockets or decoding on the way in, so
    // the timings cover the processing alone.
    network_message_processor_impl::NetworkMessageProcessorImpl impl(world.server(), nullptr);
    std::vector<std::unique_ptr<NetworkMessage>> mix;
    mix.emplace_back(new PingRequest(1, 0, 5));
    mix.emplace_back(new HandshakeRequest(1, 21, HostPort()));
    mix.emplace_back(new PingScoresRequest(1));
    mix.emplace_back(new PingTimesRequest(1, 64));
    mix.emplace_back(new SetIdleStateRequest(1, false));
    mix.emplace_back(new SetUserSessionSettingsRequest(1, UserSessionSettings()));
    mix.emplace_back(new DeleteUserSessionRequest(1, QByteArray(16, 'x')));
    // Each asks about its own sender (user i + 1 on connection i).
    std::vector<std::unique_ptr<NetworkMessage>> ownSessionInfos;
    // The request at index i names user i + 1, the user of connection i, so one index picks a
    // matching pair.
    for (int id = 1; id <= SessionCount; ++id)
        ownSessionInfos.emplace_back(new UserSessionInfosRequest(1, id));
    QHash<QString, std::vector<qint64>> nanosecondsByType;
    for (auto _ : state) {
        QElapsedTimer timer;
        for (int i = 0; i < MixedMessageCount; ++i) {
            // The seven shared messages are kinds 0 to 6, and kind 7 is the sender's own request.
            // At i = 7 that is the request for user 8, sent on connection 7. At i = 107 the same
            // connection gets kind 3, the ping times request, and at i = 207 its own request
            // again.
            const size_t kind = size_t(i) % (mix.size() + 1);
            const NetworkMessage &message = kind < mix.size() ? *mix[kind] : *ownSessionInfos[size_t(i % SessionCount)];
            timer.start();
            impl.processNetworkMessage(message, world.connection(i % SessionCount));
            nanosecondsByType[message.type().name()].push_back(timer.nsecsElapsed());
            // Lets the event loop work off what has piled up, after every 1,000 messages and
            // outside the timed stretch.
            if (i % 1000 == 999)
                QCoreApplication::processEvents();
        }
    }
    std::printf("%-32s %10s %10s %10s\n", "type", "p50 us", "p99 us", "limit us");
    for (auto it = nanosecondsByType.begin(); it != nanosecondsByType.end(); ++it) {
        // Never empty, since a type enters the table only together with its first timing.
        std::vector<qint64> &values = it.value();
        std::sort(values.begin(), values.end());
        // Times are kept in nanoseconds and printed in microseconds. With 12,500 sorted values the
        // median is the one at index 6,250 and the 99th percentile the one at 12,375. The limit is
        // only printed beside them for comparison; nothing here tests it.
        std::printf("%-32s %10.1f %10.1f %10d\n", qPrintable(it.key()), double(values[values.size() / 2]) / 1000,
                    double(values[values.size() * 99 / 100]) / 1000, 51000);
    }
}
BENCHMARK(BM_DispatchTimePerType)->Iterations(1)->Unit(benchmark::kMillisecond);

// Creates one message after the other and gives each one's time from its
// start to the last member's decoded TextMessageCreatedEvent, sorted; empty
// when the world could not be made or a delivery did not come.
std::vector<qint64> fanOutNanoseconds(bool throughProcessor, double *perSecond)
{
    World world;
    // Both variants open the world with the processor, so they differ only in how the message is
    // created and not in the server around it.
    if (!world.open(true))
        return {};
    world.handshakeAll();
    // One counter for all clients together. It reaches SessionCount when every member, the sender
    // included, has decoded the event.
    int delivered = 0;
    for (auto &client : world.clients()) {
        LoopbackProtocolClient *raw = client.get();
        QObject::connect(raw, &LoopbackProtocolClient::messageDecoded, raw,
                         [&delivered](const NetworkMessage &message) {
                             if (message.type() == NetworkMessageType::TextMessageCreatedEvent)
                                 ++delivered;
                         });
    }
    // The first client is user 1, and the engine call below also creates its message as user 1 in
    // room 1, so both ways do the same work.
    LoopbackProtocolClient *sender = world.clients().front().get();
    std::vector<qint64> nanoseconds;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < FanOutMessageCount; ++i) {
        const QString text = QStringLiteral("message %1").arg(i);
        // Starting again from zero is sound because the next message is created only after all 100
        // deliveries of the last one, so no late event can be counted for the wrong message.
        delivered = 0;
        QElapsedTimer clock;
        clock.start();
        // The first way includes sending, decoding and dispatching the request; the second starts
        // at the engine. The difference between their times is the cost of that road.
        if (throughProcessor)
            sender->send(CreateTextMessageRequest(i + 1, 1, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                                                  text, QByteArray()));
        else
            world.engine()->textMessageEngine()->createTextMessage(
                1, 1, 0, TextMessageType::Regular, TextMarkupType::TextPlain, text, TextMessageProperties());
        // Runs the event loop until the last delivery. On a timeout the result is empty and
        // perSecond keeps its old value, so callers must check for emptiness first.
        if (!LoopbackProtocolClient::waitUntil([&delivered] { return delivered >= SessionCount; },
                                               LoopbackProtocolClient::DefaultTimeoutMs))
            return {};
        nanoseconds.push_back(clock.nsecsElapsed());
    }
    *perSecond = FanOutMessageCount / (double(total.nsecsElapsed()) / 1e9);
    // The handlers hold a reference to the counter, which is destroyed before the world and its
    // clients.
    for (auto &client : world.clients())
        QObject::disconnect(client.get(), &LoopbackProtocolClient::messageDecoded, nullptr, nullptr);
    std::sort(nanoseconds.begin(), nanoseconds.end());
    return nanoseconds;
}

// Takes the value at the cut-down index, without interpolation: of 300 timings, 50 percent is
// index 150 and 99 percent is index 297. The list must be sorted and not empty, and percent must
// stay below 100, as 100 would point past the end.
double percentileMs(const std::vector<qint64> &sorted, int percent)
{
    return double(sorted[sorted.size() * size_t(percent) / 100]) / 1e6;
}

void BM_TextMessageFanOut(benchmark::State &state)
{
    std::vector<qint64> processor;
    std::vector<qint64> engine;
    double processorPerSecond = 0;
    double enginePerSecond = 0;
    for (auto _ : state) {
        processor = fanOutNanoseconds(true, &processorPerSecond);
        engine = fanOutNanoseconds(false, &enginePerSecond);
    }
    // Must come before the counters, because percentileMs cannot take an empty list.
    if (processor.empty() || engine.empty()) {
        state.SkipWithError("the server, its clients or a delivery failed");
        return;
    }
    state.counters["request_per_s"] = processorPerSecond;
    state.counters["request_p50_ms"] = percentileMs(processor, 50);
    state.counters["request_p99_ms"] = percentileMs(processor, 99);
    state.counters["engine_per_s"] = enginePerSecond;
    state.counters["engine_p50_ms"] = percentileMs(engine, 50);
    state.counters["engine_p99_ms"] = percentileMs(engine, 99);
    // Above 1 the way through the processor is slower: medians of 3 ms and 2 ms give 1.5.
    state.counters["p50_ratio"] = percentileMs(processor, 50) / percentileMs(engine, 50);
}
BENCHMARK(BM_TextMessageFanOut)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runQuietBenchmarks(argc, argv);
}
