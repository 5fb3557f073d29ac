// The server core under load, driven over 127.0.0.1 by the loopback client.
// The server runs in a child process of this program ("--serve tolvar"), and
// each figure stands beside a plain one-thread Qt server ("--serve plain")
// measured in the same run: memory per idle connection, fan-out deliveries,
// the memory a never-reading client can cost, and round trips. Idle
// connections are measured again with a user session bound to each, and the
// connection selectors over 10,000 users in the child ("--serve selectors"),
// byUsersWithMutualRooms beside byUsersWithMutualRoomsAndAdmins.
#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/ping_response.h"
#include "client_server_protocol/server_error_event.h"
#include "loopback_protocol_client/loopback_protocol_client.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_list.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/connection_selector.h"
#include "tolvar_server_core/presence_status_manager.h"
#include "tolvar_server_core/tolvar_server.h"
#include "tolvar_server_core/user_session_pool.h"
#include "vudov_core/data_frame.h"

#include "engine/impl/engine_impl.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "storage/room_dao.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage/user_dao.h"
#include "storage/user_to_room_relation_dao.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "bench_main.h"

using namespace client_server_protocol;

namespace {

constexpr int IdleFrameIntervalMs = 25000;
constexpr int ConnectBatchSize = 100;
constexpr int FanOutReceivers = 100;
constexpr int FanOutFrames = 2000;
constexpr qint64 FloodBytes = 100 * 1024 * 1024;
constexpr int FloodMessageSize = 1024;
constexpr int RoundTripSeconds = 10;
// Text of a ServerErrorEvent that asks the child to send that many 1 KiB
// messages back to the asking client.
const QString FloodCommand = QStringLiteral("flood:");
// Text of a ServerErrorEvent that asks the selector child for its figures.
const QString SelectCommand = QStringLiteral("select");
// Text of a ServerErrorEvent that makes the selector child's user 1 change
// his presence PresenceChanges times and answer with its figures.
const QString PresenceCommand = QStringLiteral("presence");
constexpr int PresenceChanges = 1000;

constexpr int SelectorUserCount = 10000;
constexpr int SelectorRoomUserCount = 1000;
constexpr int SelectorAdminCount = 50;
constexpr int SessionsPerRoomUser = 2;
constexpr qint64 SelectorRoomId = 1;

void raiseOpenFileLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

QByteArray frameOf(const NetworkMessage &message)
{
    return DataFrame(message.toByteArray()).toByteArray();
}

// ---- The child: the server core, or the plain baseline ----

// The server core with a slot that plays every part a benchmark needs: a
// handshake makes a fan-out receiver, a ping is answered, a flood command
// is served, and any other event goes to every receiver.
//
// With sessions, each connection's first frame binds it to a new session, of
// a user of its own or (for the selectors) of the room users in turn, two
// sessions each.
class TolvarChild : public QObject {
public:
    enum class Sessions { None, OnePerUser, TwoPerRoomUser };

    explicit TolvarChild(Sessions sessions = Sessions::None, Engine *engine = nullptr)
        : m_sessions(sessions)
        , m_server(HostPort(QStringLiteral("127.0.0.1"), 0), false, engine, nullptr)
    {
        ConnectionPool *pool = m_server.connectionPool();
        connect(pool, &ConnectionPool::connectionCreated, this, [this](Connection *c) { m_all.append(c); });
        connect(pool, &ConnectionPool::connectionIsAboutToBeDestroyed, this,
                [this](Connection *c) { m_all.removeAll(c); });
        connect(&m_server, &TolvarServer::networkMessage, this, &TolvarChild::onNetworkMessage);
        m_server.restart();
    }
    quint16 port() const { return m_server.hostPort().port(); }

private:
    void onNetworkMessage(const NetworkMessage &message, Connection *connection)
    {
        if (m_sessions != Sessions::None && connection->userSessionId().isEmpty())
            bindSession(connection);
        if (message.type() == NetworkMessageType::HandshakeRequest) {
            connection->setClientProtocolVersion(
                static_cast<const HandshakeRequest &>(message).clientProtocolVersion());
        } else if (message.type() == NetworkMessageType::PingRequest) {
            const auto &ping = static_cast<const PingRequest &>(message);
            connection->sendToClient(PingResponse(ping.requestId(), ping.clientTimestampUtcInMillis(), 0));
        } else if (message.type() == NetworkMessageType::ServerErrorEvent) {
            const QString text = static_cast<const ServerErrorEvent &>(message).explanation();
            if (text.startsWith(FloodCommand))
                flood(connection, text.mid(FloodCommand.size()).toInt());
            else if (text == SelectCommand)
                connection->sendToClient(ServerErrorEvent(selectorFigures()));
            else if (text == PresenceCommand)
                connection->sendToClient(ServerErrorEvent(presenceFigures()));
            else
                m_all.sendToClients(message);
        }
    }

    // In slices, one per event-loop turn, as a busy server would send.
    void flood(Connection *connection, int count)
    {
        const ServerErrorEvent event(QString(FloodMessageSize - 7, QLatin1Char('f')));
        const int slice = qMin(count, 256);
        for (int i = 0; i < slice; ++i)
            connection->sendToClient(event);
        if (count > slice) {
            // With the connection as context: a closed one ends the flood.
            QTimer::singleShot(1, connection, [this, connection, count, slice] { flood(connection, count - slice); });
        }
    }

    void bindSession(Connection *connection)
    {
        const qint64 userId =
            m_sessions == Sessions::OnePerUser ? m_boundCount + 1 : m_boundCount / SessionsPerRoomUser + 1;
        ++m_boundCount;
        UserSession *session =
            m_server.userSessionPool()->createUserSession(userId, ClientOsType::Windows, QString(), false);
        connection->setUserSessionId(session->userSessionId());
    }

    // Selections per second of each selector, run for about a second each,
    // and the size of each result, as "name=rate/size" items.
    QString selectorFigures()
    {
        const ConnectionSelector selector(&m_server);
        const qint64 member = 1;
        const std::vector<std::pair<const char *, std::function<ConnectionList()>>> selections {
            {"byRoomId", [&] { return selector.byRoomId(SelectorRoomId); }},
            {"byUsersWithMutualRooms", [&] { return selector.byUsersWithMutualRooms(member); }},
            {"byUsersWithMutualRoomsAndAdmins", [&] { return selector.byUsersWithMutualRoomsAndAdmins(member); }},
        };
        QStringList figures;
        for (const auto &selection : selections) {
            QElapsedTimer timer;
            timer.start();
            int count = 0;
            int size = 0;
            while (count < 3 || timer.elapsed() < 1000) {
                size = selection.second().size();
                ++count;
            }
            figures << QStringLiteral("%1=%2/%3")
                           .arg(QLatin1String(selection.first))
                           .arg(double(count) / (double(timer.nsecsElapsed()) / 1e9))
                           .arg(size);
        }
        return figures.join(QLatin1Char(';'));
    }

    // Refreshes per second of user 1's presence, each a change announced to
    // the users who share his room, beside the selection of those users
    // alone, as "refresh=rate;selection=rate;recipients=size".
    QString presenceFigures()
    {
        const ConnectionSelector selector(&m_server);
        const qint64 member = 1;
        QElapsedTimer timer;
        timer.start();
        int count = 0;
        int recipients = 0;
        while (count < 3 || timer.elapsed() < 1000) {
            recipients = selector.byUsersWithMutualRoomsAndAdmins(member).size();
            ++count;
        }
        const double selections = double(count) / (double(timer.nsecsElapsed()) / 1e9);
        PresenceStatusManager *manager = m_server.presenceStatusManager();
        timer.restart();
        for (int i = 0; i < PresenceChanges; ++i) {
            manager->setPresenceStatus(member, i % 2 == 0 ? PresenceStatus::BusyWorking : PresenceStatus::Available);
            manager->refreshFinalPresenceStatus(member);
        }
        const double refreshes = double(PresenceChanges) / (double(timer.nsecsElapsed()) / 1e9);
        return QStringLiteral("refresh=%1;selection=%2;recipients=%3").arg(refreshes).arg(selections).arg(recipients);
    }

    Sessions m_sessions;
    qint64 m_boundCount = 0;
    TolvarServer m_server;
    ConnectionList m_all;
};

void finishTurn(StorageImpl *storage)
{
    while (storage->daoImplNeeds()->transactionAutomator()->isTransactionOpen())
        QCoreApplication::processEvents();
}

// 10,000 users, the last 50 administrators; users 1 to 1,000 in one room.
// Null when the database cannot be made.
std::unique_ptr<engine_impl::EngineImpl> openSelectorEngine(const QString &path)
{
    auto storage = std::make_unique<StorageImpl>();
    if (!storage->init(path))
        return nullptr;
    for (int id = 1; id <= SelectorUserCount; ++id) {
        storage->userDao()->insertUser(User(id, QStringLiteral("u%1").arg(id), QStringLiteral("hash"),
                                            UserStatus::Active, id > SelectorUserCount - SelectorAdminCount,
                                            UserProperties(), id, 1000 + id));
        if (id % 1000 == 0)
            finishTurn(storage.get());
    }
    storage->roomDao()->insertRoom(
        Room(SelectorRoomId, RoomType::Public, QStringLiteral("room"), RoomProperties(), 1, 2));
    for (int id = 1; id <= SelectorRoomUserCount; ++id)
        storage->userToRoomRelationDao()->insertUserToRoomRelation(
            UserToRoomRelation(id, SelectorRoomId, UserToRoomRelationProperties()));
    finishTurn(storage.get());
    return std::make_unique<engine_impl::EngineImpl>(storage.release());
}

// The baseline: one thread, a plain QTcpServer. Frames are cut, a handshake
// makes a receiver, a ping frame is written back as it came, any other frame
// is written to every receiver.
class PlainChild : public QObject {
public:
    PlainChild()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    m_receivers.removeAll(socket);
                    m_buffers.remove(socket);
                    socket->deleteLater();
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    void onReadyRead(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer.append(socket->readAll());
        DataFrame::takeFrames(&buffer, LoopbackProtocolClient::MaxFrameDataLength, [&](const DataFrame &frame) {
            const NetworkMessageType type = NetworkMessage::type(frame.data());
            if (type == NetworkMessageType::HandshakeRequest) {
                m_receivers.append(socket);
            } else if (type == NetworkMessageType::PingRequest) {
                socket->write(frame.toByteArray());
            } else {
                const QByteArray bytes = frame.toByteArray();
                for (QTcpSocket *receiver : qAsConst(m_receivers))
                    receiver->write(bytes);
            }
        });
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QTcpSocket *> m_receivers;
};

int serve(const QString &kind)
{
    raiseOpenFileLimit();
    // The benchmark reads only the port line.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type >= QtCriticalMsg && !message.startsWith(QLatin1String("Unable to send networkMessage")))
            fprintf(stderr, "%s\n", qPrintable(message));
    });
    std::unique_ptr<TolvarChild> tolvar;
    std::unique_ptr<PlainChild> plain;
    QTemporaryDir folder;
    std::unique_ptr<engine_impl::EngineImpl> engine;
    quint16 port = 0;
    if (kind == QLatin1String("tolvar")) {
        tolvar = std::make_unique<TolvarChild>();
        port = tolvar->port();
    } else if (kind == QLatin1String("sessions")) {
        tolvar = std::make_unique<TolvarChild>(TolvarChild::Sessions::OnePerUser);
        port = tolvar->port();
    } else if (kind == QLatin1String("selectors")) {
        engine = openSelectorEngine(folder.filePath(QStringLiteral("tolvar_server_database_v9.db")));
        if (!engine)
            return 1;
        tolvar = std::make_unique<TolvarChild>(TolvarChild::Sessions::TwoPerRoomUser, engine.get());
        port = tolvar->port();
    } else {
        plain = std::make_unique<PlainChild>();
        port = plain->port();
    }
    printf("PORT %u\n", unsigned(port));
    fflush(stdout);
    return QCoreApplication::exec();
}

// ---- The benchmark side ----

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    return LoopbackProtocolClient::waitUntil(condition, timeoutMs);
}

// A child server process, killed when this goes.
class Child {
public:
    explicit Child(const QString &kind)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), kind});
        QByteArray line;
        waitUntil(
            [&] {
                line += m_process.readAllStandardOutput();
                return line.contains('\n') || m_process.state() == QProcess::NotRunning;
            },
            15000);
        if (line.startsWith("PORT "))
            m_port = quint16(line.mid(5).trimmed().toUInt());
    }
    ~Child()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    quint16 port() const { return m_port; }
    // VmRSS of the child in bytes.
    qint64 rss() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
        }
        return -1;
    }
    // The RSS once it has not changed for half a second.
    qint64 settledRss() const
    {
        qint64 previous = rss();
        for (int i = 0; i < 40; ++i) {
            QTimer::singleShot(500, [] {});
            waitUntil([] { return false; }, 500);
            const qint64 now = rss();
            if (now == previous)
                return now;
            previous = now;
        }
        return previous;
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

using Clients = std::vector<std::unique_ptr<LoopbackProtocolClient>>;

// Connects count clients in batches (the listen backlog is short); each
// sends a handshake and one ping and waits for its answer, so the server
// holds a complete connection for each. False when that fails.
bool connectClients(quint16 port, int count, Clients *clients,
                    int batchTimeoutMs = LoopbackProtocolClient::DefaultTimeoutMs)
{
    qint32 requestId = 0;
    while (int(clients->size()) < count) {
        const size_t first = clients->size();
        const int batch = qMin(ConnectBatchSize, count - int(first));
        for (int i = 0; i < batch; ++i) {
            auto client = std::make_unique<LoopbackProtocolClient>();
            client->setKeepsMessages(false);
            client->connectToHost(QStringLiteral("127.0.0.1"), port);
            clients->push_back(std::move(client));
        }
        // One wait for the whole batch: every turn of the event loop polls
        // every socket, so waiting client by client would be quadratic.
        const auto batchReached = [&](auto condition) {
            return waitUntil(
                [&] {
                    for (size_t i = first; i < clients->size(); ++i) {
                        if (!condition((*clients)[i].get()))
                            return false;
                    }
                    return true;
                },
                batchTimeoutMs);
        };
        if (!batchReached([](LoopbackProtocolClient *client) { return client->isConnected(); }))
            return false;
        for (size_t i = first; i < clients->size(); ++i)
            (*clients)[i]->send(PingRequest(++requestId, 0, 0));
        if (!batchReached([](LoopbackProtocolClient *client) { return client->decodedCount() >= 1; }))
            return false;
    }
    return true;
}

double idleBytesPerConnection(const QString &kind, int count)
{
    Child child(kind);
    if (child.port() == 0)
        return -1;
    const qint64 before = child.settledRss();
    Clients clients;
    if (!connectClients(child.port(), count, &clients))
        return -1;
    // Each client would send a frame every 25 s; the measurement ends before.
    QTimer keepAlive;
    QObject::connect(&keepAlive, &QTimer::timeout, [&] {
        for (auto &client : clients)
            client->send(PingRequest(1, 0, 0));
    });
    keepAlive.start(IdleFrameIntervalMs);
    const qint64 after = child.settledRss();
    return double(after - before) / count;
}

// The child of the kind beside the plain one, at state.range(0) clients.
void measureIdleMemory(benchmark::State &state, const QString &kind, const char *label)
{
    const int count = int(state.range(0));
    double tolvar = 0;
    double plain = 0;
    for (auto _ : state) {
        tolvar = idleBytesPerConnection(kind, count);
        plain = idleBytesPerConnection(QStringLiteral("plain"), count);
    }
    if (tolvar < 0 || plain < 0)
        state.SkipWithError("connecting the clients failed");
    state.counters["server_bytes_per_conn"] = tolvar;
    state.counters["plain_bytes_per_conn"] = plain;
    state.SetLabel(label);
}

void BM_IdleConnectionMemory(benchmark::State &state)
{
    measureIdleMemory(state, QStringLiteral("tolvar"), "goal: server <= 20 kB per connection at 10,000");
}
BENCHMARK(BM_IdleConnectionMemory)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IdleConnectionWithSessionMemory(benchmark::State &state)
{
    measureIdleMemory(state, QStringLiteral("sessions"),
                      "a session bound to each; goal: server <= 20 kB per connection at 10,000");
}
BENCHMARK(BM_IdleConnectionWithSessionMemory)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The figures "name=rate/size" of the selector child, keyed by name.
QHash<QString, QPair<double, int>> parseSelectorFigures(const QString &text)
{
    QHash<QString, QPair<double, int>> figures;
    for (const QString &item : text.split(QLatin1Char(';'))) {
        const QString value = item.section(QLatin1Char('='), 1);
        figures.insert(item.section(QLatin1Char('='), 0, 0), qMakePair(value.section(QLatin1Char('/'), 0, 0).toDouble(),
                                                                       value.section(QLatin1Char('/'), 1).toInt()));
    }
    return figures;
}

// Two sessions of each room user; the logins' presence announcements to
// every session that shares the room make the batches slow.
bool connectSelectorClients(const Child &child, Clients *clients)
{
    return child.port() != 0
           && connectClients(child.port(), SelectorRoomUserCount * SessionsPerRoomUser, clients, 120000);
}

void BM_ConnectionSelectors(benchmark::State &state)
{
    QHash<QString, QPair<double, int>> figures;
    for (auto _ : state) {
        Child child(QStringLiteral("selectors"));
        Clients clients;
        if (!connectSelectorClients(child, &clients)) {
            state.SkipWithError("starting the child or connecting the clients failed");
            return;
        }
        LoopbackProtocolClient *asking = clients.front().get();
        QString answer;
        // The session's UDP key arrives too; the figures are the one
        // ServerErrorEvent.
        const auto connection = QObject::connect(
            asking, &LoopbackProtocolClient::messageDecoded, asking, [&](const NetworkMessage &message) {
                if (message.type() == NetworkMessageType::ServerErrorEvent)
                    answer = static_cast<const ServerErrorEvent &>(message).explanation();
            });
        asking->send(ServerErrorEvent(SelectCommand));
        if (!waitUntil([&] { return !answer.isEmpty(); }, 60000)) {
            state.SkipWithError("the child gave no figures");
            return;
        }
        QObject::disconnect(connection);
        figures = parseSelectorFigures(answer);
    }
    const QPair<double, int> room = figures.value(QStringLiteral("byRoomId"));
    const QPair<double, int> mutual = figures.value(QStringLiteral("byUsersWithMutualRooms"));
    const QPair<double, int> admins = figures.value(QStringLiteral("byUsersWithMutualRoomsAndAdmins"));
    state.counters["byRoomId_per_s"] = room.first;
    state.counters["byRoomId_connections"] = room.second;
    state.counters["mutual_per_s"] = mutual.first;
    state.counters["mutual_and_admins_per_s"] = admins.first;
    state.counters["mutual_and_admins_connections"] = admins.second;
    state.counters["ratio"] = mutual.first > 0 ? admins.first / mutual.first : 0;
    state.SetLabel("10,000 users, 1,000 in one room with 2 connected sessions each, 50 administrators; "
                   "ratio = with administrators / without");
}
BENCHMARK(BM_ConnectionSelectors)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PresenceRefresh(benchmark::State &state)
{
    QHash<QString, double> figures;
    double deliveries = 0;
    for (auto _ : state) {
        Child child(QStringLiteral("selectors"));
        Clients clients;
        if (!connectSelectorClients(child, &clients)) {
            state.SkipWithError("starting the child or connecting the clients failed");
            return;
        }
        // The logins' own presence events settle first.
        qint64 before = -1;
        const auto total = [&] {
            qint64 sum = 0;
            for (auto &client : clients)
                sum += client->decodedCount();
            return sum;
        };
        while (total() != before) {
            before = total();
            waitUntil([] { return false; }, 500);
        }
        LoopbackProtocolClient *asking = clients.front().get();
        QString answer;
        const auto connection = QObject::connect(
            asking, &LoopbackProtocolClient::messageDecoded, asking, [&](const NetworkMessage &message) {
                if (message.type() == NetworkMessageType::ServerErrorEvent)
                    answer = static_cast<const ServerErrorEvent &>(message).explanation();
            });
        std::vector<qint64> bases;
        for (auto &client : clients)
            bases.push_back(client->decodedCount());
        QElapsedTimer timer;
        timer.start();
        asking->send(ServerErrorEvent(PresenceCommand));
        const auto allDelivered = [&] {
            for (size_t i = 0; i < clients.size(); ++i) {
                if (clients[i]->decodedCount() < bases[i] + PresenceChanges)
                    return false;
            }
            return !answer.isEmpty();
        };
        if (!waitUntil(allDelivered, 120000)) {
            state.SkipWithError("the events did not all arrive");
            return;
        }
        deliveries = double(clients.size()) * PresenceChanges / (double(timer.nsecsElapsed()) / 1e9);
        QObject::disconnect(connection);
        for (const QString &item : answer.split(QLatin1Char(';')))
            figures.insert(item.section(QLatin1Char('='), 0, 0), item.section(QLatin1Char('='), 1).toDouble());
    }
    const double refreshes = figures.value(QStringLiteral("refresh"));
    const double selections = figures.value(QStringLiteral("selection"));
    state.counters["refreshes_per_s"] = refreshes;
    state.counters["selections_per_s"] = selections;
    state.counters["recipients"] = figures.value(QStringLiteral("recipients"));
    state.counters["events_delivered_per_s"] = deliveries;
    state.counters["cost_ratio"] = refreshes > 0 ? selections / refreshes : 0;
    state.SetLabel("10,000 users, 50 administrators; user 1 shares a room with 1,000 users with 2 connected sessions "
                   "each and changes presence 1,000 times; cost_ratio = refresh time / selection time, goal <= 2");
}
BENCHMARK(BM_PresenceRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);

double fanOutDeliveriesPerSecond(const QString &kind)
{
    Child child(kind);
    Clients receivers;
    for (int i = 0; i < FanOutReceivers; ++i) {
        auto client = std::make_unique<LoopbackProtocolClient>();
        client->setKeepsMessages(false);
        client->connectToHost(QStringLiteral("127.0.0.1"), child.port());
        receivers.push_back(std::move(client));
    }
    for (auto &receiver : receivers) {
        if (!receiver->waitForConnected())
            return -1;
        receiver->send(HandshakeRequest(1, 21, HostPort(QStringLiteral("127.0.0.1"), child.port())));
        // A ping answered means the handshake before it was handled.
        receiver->send(PingRequest(2, 0, 0));
    }
    for (auto &receiver : receivers) {
        if (!receiver->waitForDecodedCount(1))
            return -1;
    }
    LoopbackProtocolClient sender;
    sender.connectToHost(QStringLiteral("127.0.0.1"), child.port());
    if (!sender.waitForConnected())
        return -1;
    QByteArray frames;
    for (int i = 0; i < FanOutFrames; ++i)
        frames += frameOf(ServerErrorEvent(QStringLiteral("fan-out %1").arg(i)));
    QElapsedTimer timer;
    timer.start();
    sender.sendRaw(frames);
    const auto allDelivered = [&] {
        for (auto &receiver : receivers) {
            if (receiver->decodedCount() < 1 + FanOutFrames)
                return false;
        }
        return true;
    };
    if (!waitUntil(allDelivered, 120000))
        return -1;
    return double(FanOutReceivers) * FanOutFrames / (double(timer.nsecsElapsed()) / 1e9);
}

void BM_FanOut(benchmark::State &state)
{
    double tolvar = 0;
    double plain = 0;
    for (auto _ : state) {
        tolvar = fanOutDeliveriesPerSecond(QStringLiteral("tolvar"));
        plain = fanOutDeliveriesPerSecond(QStringLiteral("plain"));
    }
    if (tolvar < 0 || plain < 0)
        state.SkipWithError("fan-out did not complete");
    state.counters["server_deliveries_per_s"] = tolvar;
    state.counters["plain_deliveries_per_s"] = plain;
    state.counters["ratio"] = tolvar / plain;
    state.SetLabel("1 sender, 100 receivers; goal: ratio >= 0.5");
}
BENCHMARK(BM_FanOut)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_NeverReadingClientMemory(benchmark::State &state)
{
    qint64 growth = 0;
    for (auto _ : state) {
        Child child(QStringLiteral("tolvar"));
        Clients clients;
        if (!connectClients(child.port(), 1, &clients)) {
            state.SkipWithError("connecting failed");
            return;
        }
        LoopbackProtocolClient *client = clients.front().get();
        const qint64 before = child.settledRss();
        client->stopReading();
        client->send(ServerErrorEvent(FloodCommand + QString::number(FloodBytes / FloodMessageSize)));
        // The flood is sent in slices; the RSS settles once it is over.
        waitUntil([] { return false; }, 2000);
        growth = child.settledRss() - before;
    }
    state.counters["rss_growth_MiB"] = double(growth) / (1024 * 1024);
    state.counters["limit_MiB"] = 12;
    state.SetLabel("100 MiB of 1 KiB messages; goal: growth <= 10 MiB limit + 2 MiB");
}
BENCHMARK(BM_NeverReadingClientMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

struct RoundTrips {
    double perSecond = -1;
    double p50Us = 0;
    double p99Us = 0;
};

// Each client keeps one ping in flight and sends the next on the answer.
RoundTrips roundTrips(const QString &kind, int clientCount)
{
    Child child(kind);
    Clients clients;
    if (!connectClients(child.port(), clientCount, &clients))
        return {};
    std::vector<qint64> latenciesNs;
    latenciesNs.reserve(1 << 20);
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> sentAt(clients.size());
    bool running = true;
    for (size_t i = 0; i < clients.size(); ++i) {
        LoopbackProtocolClient *client = clients[i].get();
        QObject::connect(client, &LoopbackProtocolClient::messageDecoded, client,
                         [&, i, client](const NetworkMessage &) {
                             const qint64 now = clock.nsecsElapsed();
                             latenciesNs.push_back(now - sentAt[i]);
                             if (running) {
                                 sentAt[i] = now;
                                 client->send(PingRequest(1, 0, 0));
                             }
                         });
    }
    const qint64 startNs = clock.nsecsElapsed();
    for (size_t i = 0; i < clients.size(); ++i) {
        sentAt[i] = clock.nsecsElapsed();
        clients[i]->send(PingRequest(1, 0, 0));
    }
    waitUntil([] { return false; }, RoundTripSeconds * 1000);
    running = false;
    const double seconds = double(clock.nsecsElapsed() - startNs) / 1e9;
    RoundTrips result;
    result.perSecond = double(latenciesNs.size()) / seconds;
    if (!latenciesNs.empty()) {
        std::sort(latenciesNs.begin(), latenciesNs.end());
        result.p50Us = double(latenciesNs[latenciesNs.size() / 2]) / 1000;
        result.p99Us = double(latenciesNs[latenciesNs.size() * 99 / 100]) / 1000;
    }
    for (auto &client : clients)
        QObject::disconnect(client.get(), &LoopbackProtocolClient::messageDecoded, nullptr, nullptr);
    return result;
}

void BM_RoundTrips(benchmark::State &state)
{
    const int clientCount = int(state.range(0));
    RoundTrips tolvar;
    RoundTrips plain;
    for (auto _ : state) {
        tolvar = roundTrips(QStringLiteral("tolvar"), clientCount);
        plain = roundTrips(QStringLiteral("plain"), clientCount);
    }
    if (tolvar.perSecond < 0 || plain.perSecond < 0)
        state.SkipWithError("connecting the clients failed");
    state.counters["server_frames_per_s"] = tolvar.perSecond;
    state.counters["server_p50_us"] = tolvar.p50Us;
    state.counters["server_p99_us"] = tolvar.p99Us;
    state.counters["plain_frames_per_s"] = plain.perSecond;
    state.counters["plain_p50_us"] = plain.p50Us;
    state.counters["plain_p99_us"] = plain.p99Us;
    state.counters["ratio"] = tolvar.perSecond / plain.perSecond;
}
BENCHMARK(BM_RoundTrips)->Arg(1)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc >= 3 && QByteArray(argv[1]) == "--serve")
        return serve(QString::fromLatin1(argv[2]));
    raiseOpenFileLimit();
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type >= QtWarningMsg)
            fprintf(stderr, "%s\n", qPrintable(message));
    });
    return runBenchmarks(argc, argv);
}
