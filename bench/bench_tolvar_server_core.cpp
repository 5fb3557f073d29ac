// The server core under load, driven over 127.0.0.1 by the loopback client.
// The server runs in a child process of this program ("--serve tolvar"), and
// each figure stands beside a plain one-thread Qt TLS server ("--serve
// plain") measured in the same run: TLS handshakes, memory per idle
// connection, fan-out deliveries, the memory a never-reading client can cost,
// and round trips. Idle connections are measured again with a user session
// bound to each, and the connection selectors over 10,000 users in the child
// ("--serve selectors"), byUsersWithMutualRooms beside
// byUsersWithMutualRoomsAndAdmins; in the same child, one room user's
// presence changes, each refresh announced to the room's sessions, beside
// that selection alone. "--serve presence:new" has 2,000 logged-in users of
// 10,000 change presence at once and reports the main thread's longest
// stall; "--serve presence:old" does the same with the full read of every
// user that each announcement used to make, as the baseline. The room fan-out posts text messages
// through the engine of a child whose members are the load clients ("--serve
// room:N"), beside the plain server handing on frames of the same size;
// "--serve engine:N" posts the same without the fan-out, for the engine's
// own share.
//
// "Before" figures: with TOLVAR_BENCH_BASELINE_PROGRAM naming this benchmark
// program built from an earlier tree (e.g. main's, in a second worktree),
// the room fan-out and the idle connections run that program's child as
// well, in the same run, driven by this same client side. The room fan-out
// counts heap allocations by preloading a counting library into each child
// (allocation_counter.cpp), in runs of their own so that its counting does
// not slow the timed ones.
//
// The server speaks TLS only. Both children present one self-signed RSA 4096
// certificate for 127.0.0.1, made once per run with the openssl command; the
// server reads it as its stored self-signed one, and the clients trust it as
// their only CA.
#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/ping_response.h"
#include "client_server_protocol/presence_status_changed_event.h"
#include "client_server_protocol/server_error_event.h"
#include "client_server_protocol/text_message_created_event.h"
#include "loopback_protocol_client/loopback_protocol_client.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_list.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/connection_selector.h"
#include "tolvar_server_core/engine_event_handler.h"
#include "tolvar_server_core/pre_login_connection_limiter.h"
#include "tolvar_server_core/presence_status_manager.h"
#include "tolvar_server_core/tolvar_server.h"
#include "tolvar_server_core/user_session_pool.h"
#include "vudov_core/data_frame.h"
#include "vudov_network/tcp_listener.h"

#include "engine/impl/engine_impl.h"
#include "engine/room_engine.h"
#include "engine/server_property_engine.h"
#include "engine/text_message_engine.h"
#include "engine/user_engine.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "storage/room_dao.h"
#include "storage/storage_cache/src/impl/storage_cache_impl.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage/user_dao.h"
#include "storage/user_to_room_relation_dao.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "bench_process_stat.h"
#include "bench_tls_certificate.h"

using namespace client_server_protocol;

// The UDP relay's child, in bench_tolvar_server_core_udp.cpp.
int serveUdpRelay(const QStringList &arguments);

namespace {

constexpr int IdleFrameIntervalMs = 25000;
constexpr int BusyKeepAliveIntervalMs = 5000;
constexpr int ConnectBatchSize = 100;
constexpr int FanOutReceivers = 100;
constexpr int FanOutFrames = 2000;
constexpr qint64 FloodBytes = 100 * 1024 * 1024;
constexpr int FloodMessageSize = 1024;
constexpr int RoundTripSeconds = 10;
constexpr int HandshakeCount = 400;
// Handshakes in flight at once.
constexpr int HandshakeBatchSize = 16;
// Text of a ServerErrorEvent that asks the child to send that many 1 KiB
// messages back to the asking client.
const QString FloodCommand = QStringLiteral("flood:");
// Text of a ServerErrorEvent that asks the selector child for its figures.
const QString SelectCommand = QStringLiteral("select");
// Text of a ServerErrorEvent that makes the selector child's user 1 change
// his chosen presence PresenceChanges times and answer with its figures.
const QString PresenceCommand = QStringLiteral("presence");
constexpr int PresenceChanges = 1000;
// The selection alone is timed once per this many changes.
constexpr int PresenceChangesPerSelection = 10;

// Text of a ServerErrorEvent by which a presence child's client changes its
// user's chosen presence, and the one that asks for "stall_ms=...;changes=N".
const QString ChangePresenceCommand = QStringLiteral("change-presence");
const QString StallCommand = QStringLiteral("stall");
constexpr int PresenceLoggedInUsers = 2000;
constexpr int PresenceRoomSize = 10;
// The stall probe's period: a later tick is the loop's stall.
constexpr int StallProbeIntervalMs = 1;

constexpr int SelectorUserCount = 10000;
constexpr int SelectorRoomUserCount = 1000;
constexpr int SelectorAdminCount = 50;
constexpr int SessionsPerRoomUser = 2;
constexpr qint64 SelectorRoomId = 1;

// Text of a ServerErrorEvent that asks the room child to post that many
// text messages through its engine.
const QString PostCommand = QStringLiteral("post:");
// The room child's answer once the last is posted: "posted:" and the
// milliseconds the posting took.
const QString PostedAnswer = QStringLiteral("posted:");
constexpr qint64 FanOutRoomId = 1;
// Messages posted: 100,000 deliveries whatever the number of receivers.
constexpr int RoomFanOutDeliveries = 100000;
// Posted per event-loop turn, as requests would come in.
constexpr int PostsPerTurn = 64;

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

using bench_tls::certificate;
using bench_tls::certificateFolder;
using bench_tls::readFile;

// ---- The child: the server core, or the plain baseline ----

// The server core with a slot that plays every part a benchmark needs: a
// handshake makes a fan-out receiver, a ping is answered, a flood command
// is served, and any other event goes to every receiver.
//
// With sessions, each connection's first frame binds it to a session, of a
// user of its own or (for the selectors) of the room users in turn, two
// sessions each; the room users' sessions are made before any client
// connects.
class TolvarChild : public QObject {
public:
    enum class Sessions { None, OnePerUser, TwoPerRoomUser, OnePerRoomMember };

    TolvarChild(Engine *engine, Sessions sessions = Sessions::None)
        : m_sessions(sessions)
        , m_server(HostPort(QStringLiteral("127.0.0.1"), 0), false, engine, nullptr)
    {
        ConnectionPool *pool = m_server.connectionPool();
        // Every client comes from 127.0.0.1 and many never log in: the
        // bounds for unknown peers would measure refusals instead.
        m_server.preLoginConnectionLimiter()->setMaxPerPeerGroup(std::numeric_limits<int>::max());
        m_server.preLoginConnectionLimiter()->setMaxTotal(std::numeric_limits<int>::max());
        m_server.preLoginConnectionLimiter()->setMaxConnections(std::numeric_limits<int>::max());
        pool->setLoginDeadlineMs(std::numeric_limits<int>::max());
        connect(pool, &ConnectionPool::connectionCreated, this, [this](Connection *c) { m_all.append(c); });
        connect(pool, &ConnectionPool::connectionIsAboutToBeDestroyed, this,
                [this](Connection *c) { m_all.removeAll(c); });
        connect(&m_server, &TolvarServer::networkMessage, this, &TolvarChild::onNetworkMessage);
        m_server.restart();
    }
    quint16 port() const { return m_server.hostPort().port(); }
    // Makes the room users' sessions before any client connects, with
    // their presence stored without an announcement, and has every room
    // user but user 1 choose BusyWorking, which binding a connection does
    // not change: else each binding's announcement went to every session
    // bound before it (millions of events for the selector child) and the
    // clients' pings queued behind them. User 1 is the one measured.
    void prepareRoomSessions(int roomUserCount)
    {
        const int perUser = m_sessions == Sessions::TwoPerRoomUser ? SessionsPerRoomUser : 1;
        PresenceStatusManager *presence = m_server.presenceStatusManager();
        for (qint64 userId = 1; userId <= roomUserCount; ++userId) {
            if (userId != 1)
                presence->setPresenceStatus(userId, PresenceStatus::BusyWorking);
            for (int i = 0; i < perUser; ++i)
                m_preparedSessionIds << m_server.userSessionPool()
                                            ->createUserSession(userId, ClientOsType::Windows, QString(), false)
                                            ->userSessionId();
            presence->finalPresenceStatus(userId);
        }
        // The refreshes queued meanwhile run now and find no change.
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 200)
            QCoreApplication::processEvents();
    }

    // Each announcement of a presence change makes, besides its own
    // selection, the read of every user the selection used to make.
    void setOldPresenceRead(bool oldRead) { m_oldPresenceRead = oldRead; }

    // Without the fan-out: what the engine's writes alone cost.
    void disconnectFanOut()
    {
        QObject::disconnect(m_server.engine(), nullptr, m_server.findChild<EngineEventHandler *>(), nullptr);
    }

private:
    void onNetworkMessage(const NetworkMessage &message, Connection *connection)
    {
        const bool isPost = message.type() == NetworkMessageType::ServerErrorEvent
                            && static_cast<const ServerErrorEvent &>(message).explanation().startsWith(PostCommand);
        if (m_sessions != Sessions::None && connection->userSessionId().isEmpty() && !isPost)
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
            else if (isPost)
                startPosting(connection, text.mid(PostCommand.size()).toInt());
            else if (text == SelectCommand)
                connection->sendToClient(ServerErrorEvent(selectorFigures()));
            else if (text == PresenceCommand)
                connection->sendToClient(ServerErrorEvent(presenceFigures()));
            else if (text == ChangePresenceCommand)
                changePresence(connection);
            else if (text == StallCommand)
                connection->sendToClient(ServerErrorEvent(QStringLiteral("stall_ms=%1;changes=%2")
                                                              .arg(double(m_longestStallNs) / 1e6)
                                                              .arg(m_presenceChanges)));
            else
                m_all.sendToClients(message);
        }
    }

    // The connection's user chooses BusyWorking, as a SetPresenceStatusRequest
    // does; the first change starts the stall probe.
    void changePresence(Connection *connection)
    {
        const UserSession *session = m_server.userSessionPool()->userSessionById(connection->userSessionId());
        if (session == nullptr)
            return;
        if (!m_probe.isActive()) {
            m_probe.setTimerType(Qt::PreciseTimer);
            QObject::connect(&m_probe, &QTimer::timeout, this, [this] {
                const qint64 now = m_probeClock.nsecsElapsed();
                m_longestStallNs = qMax(m_longestStallNs, now - m_lastProbeNs - StallProbeIntervalMs * 1000000LL);
                m_lastProbeNs = now;
            });
            m_probeClock.start();
            m_lastProbeNs = 0;
            m_probe.start(StallProbeIntervalMs);
        }
        const qint64 userId = session->userId();
        ++m_presenceChanges;
        m_server.presenceStatusManager()->setPresenceStatus(userId, PresenceStatus::BusyWorking);
        if (m_oldPresenceRead) {
            // Queued behind the refresh, in the same turn, as its own read was.
            QTimer::singleShot(0, this, [this, userId] {
                benchmark::DoNotOptimize(m_server.connectionSelector().byUsersWithMutualRoomsAndAdmins(userId));
            });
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

    void startPosting(Connection *connection, int count)
    {
        m_postClock.start();
        m_poster = connection;
        post(count);
    }

    // By the room's first member, in slices.
    void post(int count)
    {
        TextMessageEngine *textMessages = m_server.engine()->textMessageEngine();
        const int slice = qMin(count, PostsPerTurn);
        for (int i = 0; i < slice; ++i) {
            textMessages->createTextMessage(
                1, FanOutRoomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                QStringLiteral("A message to the whole room, number %1.").arg(count - i, 6, 10, QLatin1Char('0')),
                TextMessageProperties());
        }
        if (count > slice)
            QTimer::singleShot(0, this, [this, count, slice] { post(count - slice); });
        else if (m_poster)
            m_poster->sendToClient(ServerErrorEvent(PostedAnswer + QString::number(m_postClock.elapsed())));
    }

    void bindSession(Connection *connection)
    {
        const qint64 index = m_boundCount++;
        if (index < m_preparedSessionIds.size()) {
            connection->setUserSessionId(m_preparedSessionIds.at(int(index)));
            return;
        }
        const qint64 userId = m_sessions == Sessions::TwoPerRoomUser ? index / SessionsPerRoomUser + 1 : index + 1;
        UserSession *session =
            m_server.userSessionPool()->createUserSession(userId, ClientOsType::Windows, QString(), false);
        connection->setUserSessionId(session->userSessionId());
    }

    // Selections per second of each selector, run for about a second each,
    // and the size of each result, as "name=rate/size" items.
    QString selectorFigures()
    {
        const ConnectionSelector selector = m_server.connectionSelector();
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

    // Refreshes per second of user 1's presence, each one a change announced
    // to the sessions of the users who share his room and to the
    // administrators, beside that selection alone, timed between the
    // changes so that both see the same machine, as
    // "refresh=rate;selection=rate;recipients=size".
    QString presenceFigures()
    {
        const ConnectionSelector selector = m_server.connectionSelector();
        PresenceStatusManager *presence = m_server.presenceStatusManager();
        const qint64 member = 1;
        QElapsedTimer timer;
        qint64 refreshNs = 0;
        qint64 selectionNs = 0;
        int selections = 0;
        int recipients = 0;
        for (int i = 0; i < PresenceChanges; ++i) {
            if (i % PresenceChangesPerSelection == 0) {
                timer.start();
                recipients = selector.byUsersWithMutualRoomsAndAdmins(member).size();
                selectionNs += timer.nsecsElapsed();
                ++selections;
            }
            timer.start();
            // The refresh setPresenceStatus queues finds no change later.
            presence->setPresenceStatus(member, i % 2 == 0 ? PresenceStatus::BusyWorking : PresenceStatus::Available);
            presence->refreshFinalPresenceStatus(member);
            refreshNs += timer.nsecsElapsed();
        }
        return QStringLiteral("refresh=%1;selection=%2;recipients=%3")
            .arg(double(PresenceChanges) / (double(refreshNs) / 1e9))
            .arg(double(selections) / (double(selectionNs) / 1e9))
            .arg(recipients);
    }

    Sessions m_sessions;
    bool m_oldPresenceRead = false;
    QTimer m_probe;
    QElapsedTimer m_probeClock;
    qint64 m_lastProbeNs = 0;
    qint64 m_longestStallNs = 0;
    int m_presenceChanges = 0;
    QVector<QByteArray> m_preparedSessionIds;
    QElapsedTimer m_postClock;
    QPointer<Connection> m_poster;
    qint64 m_boundCount = 0;
    TolvarServer m_server;
    ConnectionList m_all;
};

void finishTurn(StorageImpl *storage)
{
    while (storage->daoImplNeeds()->transactionAutomator()->isTransactionOpen())
        QCoreApplication::processEvents();
}

// An engine over a new database whose stored self-signed certificate is the
// run's; with users, 10,000 of them, the last 50 administrators, and users 1
// to 1,000 in one room. Null when the database cannot be made.
std::unique_ptr<engine_impl::EngineImpl> openEngine(const QString &path, const QString &certificateFolder,
                                                    bool withUsers)
{
    auto storage = std::make_unique<StorageImpl>();
    if (!storage->init(path))
        return nullptr;
    auto engine = std::make_unique<engine_impl::EngineImpl>(storage.get());
    StorageImpl *filled = storage.release();
    engine->serverPropertyEngine()->setSelfSignedSslCertificateOptions(
        SelfSignedSslCertificateOptions(readFile(certificateFolder + QStringLiteral("/certificate.pem")),
                                        readFile(certificateFolder + QStringLiteral("/key.pem"))));
    finishTurn(filled);
    if (!withUsers)
        return engine;
    StorageImpl *storagePointer = filled;
    for (int id = 1; id <= SelectorUserCount; ++id) {
        storagePointer->userDao()->insertUser(User(id, QStringLiteral("u%1").arg(id), QStringLiteral("hash"),
                                                   UserStatus::Active, id > SelectorUserCount - SelectorAdminCount,
                                                   UserProperties(), id, 1000 + id));
        if (id % 1000 == 0)
            finishTurn(storagePointer);
    }
    storagePointer->roomDao()->insertRoom(
        Room(SelectorRoomId, RoomType::Public, QStringLiteral("room"), RoomProperties(), 1, 2));
    for (int id = 1; id <= SelectorRoomUserCount; ++id)
        storagePointer->userToRoomRelationDao()->insertUserToRoomRelation(
            UserToRoomRelation(id, SelectorRoomId, UserToRoomRelationProperties()));
    finishTurn(storagePointer);
    return engine;
}

// memberCount users, all in one room, made through the engine as requests
// would make them, over the write-through cache as the start-up builds it.
// Null when the database cannot be made.
std::unique_ptr<engine_impl::EngineImpl> openRoomEngine(const QString &path, const QString &certificateFolder,
                                                        int memberCount)
{
    auto storage = std::make_unique<StorageImpl>();
    if (!storage->init(path))
        return nullptr;
    StorageImpl *filled = storage.get();
    auto engine =
        std::make_unique<engine_impl::EngineImpl>(storage_cache_impl::createStorageCache(storage.release(), nullptr));
    engine->serverPropertyEngine()->setSelfSignedSslCertificateOptions(
        SelfSignedSslCertificateOptions(readFile(certificateFolder + QStringLiteral("/certificate.pem")),
                                        readFile(certificateFolder + QStringLiteral("/key.pem"))));
    finishTurn(filled);
    UserToRoomRelationList relations;
    for (int id = 1; id <= memberCount; ++id) {
        engine->userEngine()->createUser(User(id, QStringLiteral("u%1").arg(id), QStringLiteral("hash"),
                                              UserStatus::Active, false, UserProperties(), id, id));
        relations << UserToRoomRelation(id, FanOutRoomId, UserToRoomRelationProperties());
    }
    engine->roomEngine()->createRoom(
        Room(FanOutRoomId, RoomType::Public, QStringLiteral("room"), RoomProperties(), 1, 2), relations);
    return engine;
}

// 10,000 users over the write-through cache, as the server runs, the last 50
// administrators; users 1 to 2,000 in rooms of 10. Null when the database
// cannot be made.
std::unique_ptr<engine_impl::EngineImpl> openPresenceEngine(const QString &path, const QString &certificateFolder)
{
    auto storage = std::make_unique<StorageImpl>();
    if (!storage->init(path))
        return nullptr;
    StorageImpl *filled = storage.get();
    Storage *cache = storage_cache_impl::createStorageCache(storage.release(), nullptr);
    auto engine = std::make_unique<engine_impl::EngineImpl>(cache);
    engine->serverPropertyEngine()->setSelfSignedSslCertificateOptions(
        SelfSignedSslCertificateOptions(readFile(certificateFolder + QStringLiteral("/certificate.pem")),
                                        readFile(certificateFolder + QStringLiteral("/key.pem"))));
    finishTurn(filled);
    for (int id = 1; id <= SelectorUserCount; ++id) {
        cache->userDao()->insertUser(User(id, QStringLiteral("u%1").arg(id), QStringLiteral("hash"), UserStatus::Active,
                                          id > SelectorUserCount - SelectorAdminCount, UserProperties(), id,
                                          1000 + id));
        if (id % 1000 == 0)
            finishTurn(filled);
    }
    for (int first = 1; first <= PresenceLoggedInUsers; first += PresenceRoomSize) {
        const qint64 roomId = first / PresenceRoomSize + 1;
        cache->roomDao()->insertRoom(
            Room(roomId, RoomType::Public, QStringLiteral("room %1").arg(roomId), RoomProperties(), 1, 2));
        for (int id = first; id < first + PresenceRoomSize; ++id)
            cache->userToRoomRelationDao()->insertUserToRoomRelation(
                UserToRoomRelation(id, roomId, UserToRoomRelationProperties()));
    }
    finishTurn(filled);
    return engine;
}

// The baseline: one thread, a plain Qt TLS accept loop (QSslSocket in server
// mode) with the same certificate; without a certificate folder ("--serve
// tcp") the same over plain TCP, which shows what TLS costs. Frames are cut, a handshake makes a
// receiver, a ping frame is written back as it came, any other frame is
// written to every receiver.
class PlainChild : public QObject {
public:
    explicit PlainChild(const QString &certificateFolder)
        : m_server(HostPort(QStringLiteral("127.0.0.1"), 0),
                   QSslCertificate(readFile(certificateFolder + QStringLiteral("/certificate.pem"))),
                   QSslKey(readFile(certificateFolder + QStringLiteral("/key.pem")), QSsl::Rsa))
    {
        connect(&m_server, &TcpListener::newConnection, this, [this](QTcpSocket *socket) {
            socket->setParent(this);
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_receivers.removeAll(socket);
                m_buffers.remove(socket);
                socket->deleteLater();
            });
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

    TcpListener m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QTcpSocket *> m_receivers;
};

int serve(const QString &kind, const QString &certificateFolder)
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
    if (kind == QLatin1String("udp")) {
        return serveUdpRelay(QCoreApplication::arguments().mid(3));
    } else if (kind.startsWith(QLatin1String("room:")) || kind.startsWith(QLatin1String("engine:"))) {
        engine = openRoomEngine(folder.filePath(QStringLiteral("tolvar_server_database_v9.db")), certificateFolder,
                                kind.section(QLatin1Char(':'), 1).toInt());
        if (!engine)
            return 1;
        tolvar = std::make_unique<TolvarChild>(engine.get(), TolvarChild::Sessions::OnePerRoomMember);
        tolvar->prepareRoomSessions(kind.section(QLatin1Char(':'), 1).toInt());
        if (kind.startsWith(QLatin1String("engine:")))
            tolvar->disconnectFanOut();
        port = tolvar->port();
    } else if (kind.startsWith(QLatin1String("presence:"))) {
        engine = openPresenceEngine(folder.filePath(QStringLiteral("tolvar_server_database_v9.db")), certificateFolder);
        if (!engine)
            return 1;
        tolvar = std::make_unique<TolvarChild>(engine.get(), TolvarChild::Sessions::OnePerUser);
        tolvar->setOldPresenceRead(kind == QLatin1String("presence:old"));
        port = tolvar->port();
    } else if (kind == QLatin1String("plain") || kind == QLatin1String("tcp")) {
        plain = std::make_unique<PlainChild>(kind == QLatin1String("tcp") ? QString() : certificateFolder);
        port = plain->port();
    } else {
        const bool selectors = kind == QLatin1String("selectors");
        engine =
            openEngine(folder.filePath(QStringLiteral("tolvar_server_database_v9.db")), certificateFolder, selectors);
        if (!engine)
            return 1;
        const TolvarChild::Sessions sessions = selectors ? TolvarChild::Sessions::TwoPerRoomUser
                                               : kind == QLatin1String("sessions") ? TolvarChild::Sessions::OnePerUser
                                                                                   : TolvarChild::Sessions::None;
        tolvar = std::make_unique<TolvarChild>(engine.get(), sessions);
        if (selectors)
            tolvar->prepareRoomSessions(SelectorRoomUserCount);
        port = tolvar->port();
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

// This program built from an earlier tree; empty when not given.
QString baselineProgram()
{
    return qEnvironmentVariable("TOLVAR_BENCH_BASELINE_PROGRAM");
}

// The heap allocations a child counted, read from outside while it runs.
class AllocationCount {
public:
    AllocationCount()
    {
        m_file.setFileTemplate(QDir::tempPath() + QStringLiteral("/tolvar-allocations-XXXXXX"));
        if (!m_file.open() || !m_file.write(QByteArray(int(sizeof(qint64)), '\0')) || !m_file.flush())
            return;
        m_count = reinterpret_cast<const qint64 *>(m_file.map(0, sizeof(qint64)));
    }
    bool isValid() const { return m_count != nullptr; }
    QString fileName() const { return m_file.fileName(); }
    qint64 value() const { return m_count != nullptr ? __atomic_load_n(m_count, __ATOMIC_RELAXED) : -1; }

private:
    QTemporaryFile m_file;
    const qint64 *m_count = nullptr;
};

// A child server process, killed when this goes: of this program, or of
// another (the baseline's), with its allocations counted when asked.
class Child {
public:
    explicit Child(const QString &kind, const QString &program = QString(),
                   const AllocationCount *allocations = nullptr)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (allocations != nullptr) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("LD_PRELOAD"), QString::fromLocal8Bit(TOLVAR_ALLOCATION_COUNTER));
            environment.insert(QStringLiteral("TOLVAR_ALLOCATION_COUNT_FILE"), allocations->fileName());
            m_process.setProcessEnvironment(environment);
        }
        m_process.start(program.isEmpty() ? QCoreApplication::applicationFilePath() : program,
                        {QStringLiteral("--serve"), kind, certificateFolder()});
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
    // User and system time of the child's main thread, in nanoseconds.
    qint64 mainThreadCpuNs() const { return bench_process::mainThreadCpuNs(m_process.processId()); }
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

// Each connected client sends a frame every intervalMs while the timer
// lives, so that the server does not drop it for silence.
void keepClientsAlive(QTimer *timer, Clients *clients, int intervalMs = IdleFrameIntervalMs)
{
    QObject::connect(timer, &QTimer::timeout, [clients] {
        for (auto &client : *clients) {
            if (client->isConnected())
                client->send(PingRequest(1, 0, 0));
        }
    });
    timer->start(intervalMs);
}

// Connects count clients in batches (the listen backlog is short); each
// sends one ping (after a handshake when asked) and waits for its answer,
// so the server holds a complete connection for each. False when that fails.
bool connectClients(quint16 port, int count, Clients *clients, bool tls = true, bool withHandshake = false)
{
    qint32 requestId = 0;
    while (int(clients->size()) < count) {
        const size_t first = clients->size();
        const int batch = qMin(ConnectBatchSize, count - int(first));
        for (int i = 0; i < batch; ++i) {
            auto client = std::make_unique<LoopbackProtocolClient>();
            client->setKeepsMessages(false);
            if (tls)
                client->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port, {certificate()});
            else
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
                LoopbackProtocolClient::DefaultTimeoutMs);
        };
        if (!batchReached([](LoopbackProtocolClient *client) { return client->isConnected(); }))
            return false;
        for (size_t i = first; i < clients->size(); ++i) {
            if (withHandshake)
                (*clients)[i]->send(HandshakeRequest(++requestId, 21, HostPort(QStringLiteral("127.0.0.1"), port)));
            (*clients)[i]->send(PingRequest(++requestId, 0, 0));
        }
        if (!batchReached([](LoopbackProtocolClient *client) { return client->decodedCount() >= 1; }))
            return false;
    }
    return true;
}

struct Handshakes {
    double perSecond = -1;
    double mainThreadUsPerHandshake = 0;
};

// Full TLS handshakes, HandshakeBatchSize at a time; each client goes once
// its connection is encrypted.
Handshakes tlsHandshakes(const QString &kind)
{
    Child child(kind);
    if (child.port() == 0)
        return {};
    const QSslCertificate ca = certificate();
    const qint64 cpuBeforeNs = child.mainThreadCpuNs();
    QElapsedTimer timer;
    timer.start();
    for (int done = 0; done < HandshakeCount; done += HandshakeBatchSize) {
        Clients clients;
        for (int i = 0; i < HandshakeBatchSize; ++i) {
            auto client = std::make_unique<LoopbackProtocolClient>();
            client->connectToHostEncrypted(QStringLiteral("127.0.0.1"), child.port(), {ca});
            clients.push_back(std::move(client));
        }
        const auto allEncrypted = [&] {
            for (auto &client : clients) {
                if (!client->isConnected())
                    return false;
            }
            return true;
        };
        if (!waitUntil(allEncrypted, LoopbackProtocolClient::DefaultTimeoutMs))
            return {};
    }
    Handshakes result;
    result.perSecond = double(HandshakeCount) / (double(timer.nsecsElapsed()) / 1e9);
    result.mainThreadUsPerHandshake = double(child.mainThreadCpuNs() - cpuBeforeNs) / 1000 / HandshakeCount;
    return result;
}

void BM_TlsHandshakes(benchmark::State &state)
{
    Handshakes tolvar;
    Handshakes plain;
    for (auto _ : state) {
        tolvar = tlsHandshakes(QStringLiteral("tolvar"));
        plain = tlsHandshakes(QStringLiteral("plain"));
    }
    if (tolvar.perSecond < 0 || plain.perSecond < 0)
        state.SkipWithError("a handshake failed");
    state.counters["server_handshakes_per_s"] = tolvar.perSecond;
    state.counters["plain_handshakes_per_s"] = plain.perSecond;
    state.counters["ratio"] = tolvar.perSecond / plain.perSecond;
    state.counters["server_main_thread_us"] = tolvar.mainThreadUsPerHandshake;
    state.counters["plain_main_thread_us"] = plain.mainThreadUsPerHandshake;
    state.SetLabel("RSA 4096 self-signed, 16 in flight; main-thread time per handshake");
}
BENCHMARK(BM_TlsHandshakes)->Iterations(1)->Unit(benchmark::kMillisecond);

// Bytes per connection once count clients are connected; -1 when connecting
// failed or the server dropped one of them.
double idleBytesPerConnection(const QString &kind, int count, const QString &program = QString())
{
    Child child(kind, program);
    if (child.port() == 0)
        return -1;
    const qint64 before = child.settledRss();
    Clients clients;
    // From the start: 10,000 TLS handshakes take longer than the server's
    // 31.5 s without bytes.
    QTimer keepAlive;
    keepClientsAlive(&keepAlive, &clients);
    if (!connectClients(child.port(), count, &clients, kind != QLatin1String("tcp")))
        return -1;
    const qint64 after = child.settledRss();
    for (auto &client : clients) {
        if (client->wasDisconnected())
            return -1;
    }
    return double(after - before) / count;
}

// The child of the kind beside the plain TLS one, at state.range(0) clients,
// and the plain one over TCP: the difference of the two plain ones is what
// Qt's TLS socket and OpenSSL keep per connection.
void measureIdleMemory(benchmark::State &state, const QString &kind, const char *label)
{
    const int count = int(state.range(0));
    double tolvar = 0;
    double before = -1;
    double plain = 0;
    double tcp = 0;
    for (auto _ : state) {
        tolvar = idleBytesPerConnection(kind, count);
        if (!baselineProgram().isEmpty())
            before = idleBytesPerConnection(kind, count, baselineProgram());
        plain = idleBytesPerConnection(QStringLiteral("plain"), count);
        tcp = idleBytesPerConnection(QStringLiteral("tcp"), count);
    }
    if (tolvar < 0 || plain < 0 || tcp < 0 || (before < 0 && !baselineProgram().isEmpty()))
        state.SkipWithError("connecting the clients failed");
    // -1 without a baseline program.
    state.counters["before_server_bytes_per_conn"] = before;
    state.counters["server_bytes_per_conn"] = tolvar;
    state.counters["plain_bytes_per_conn"] = plain;
    state.counters["plain_tcp_bytes_per_conn"] = tcp;
    state.counters["tls_bytes_per_conn"] = plain - tcp;
    state.counters["server_without_tls"] = tolvar - (plain - tcp);
    state.SetLabel(label);
}

void BM_IdleConnectionMemory(benchmark::State &state)
{
    measureIdleMemory(state, QStringLiteral("tolvar"),
                      "TLS; goal: server <= 40 kB per connection at 5,000, <= 20 kB at 10,000");
}
BENCHMARK(BM_IdleConnectionMemory)->Arg(1000)->Arg(5000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IdleConnectionWithSessionMemory(benchmark::State &state)
{
    measureIdleMemory(state, QStringLiteral("sessions"),
                      "TLS, a session bound to each; goal: server <= 20 kB per connection at 10,000");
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

// The selector child with its 2,000 clients connected.
struct SelectorChild {
    SelectorChild()
        : child(QStringLiteral("selectors"))
    {
        // The presence changes take minutes, and this process, busy
        // decoding them, may serve its timer late.
        keepClientsAlive(&keepAlive, &clients, BusyKeepAliveIntervalMs);
        // With a handshake: events go only to connections of a known
        // protocol version.
        ok = child.port() != 0
             && connectClients(child.port(), SelectorRoomUserCount * SessionsPerRoomUser, &clients, true, true);
    }

    // Sends the command through the first client and waits for the child's
    // answer, a ServerErrorEvent, and for `alsoDone`; empty on time-out.
    QString ask(
        const QString &command, const std::function<bool()> &alsoDone = [] { return true; }, int timeoutMs = 60000)
    {
        LoopbackProtocolClient *asking = clients.front().get();
        QString answer;
        const auto connection = QObject::connect(
            asking, &LoopbackProtocolClient::messageDecoded, asking, [&](const NetworkMessage &message) {
                if (message.type() == NetworkMessageType::ServerErrorEvent)
                    answer = static_cast<const ServerErrorEvent &>(message).explanation();
            });
        asking->send(ServerErrorEvent(command));
        const bool answered = waitUntil([&] { return !answer.isEmpty() && alsoDone(); }, timeoutMs);
        QObject::disconnect(connection);
        return answered ? answer : QString();
    }

    Child child;
    Clients clients;
    QTimer keepAlive;
    bool ok = false;
};

void BM_ConnectionSelectors(benchmark::State &state)
{
    QHash<QString, QPair<double, int>> figures;
    for (auto _ : state) {
        SelectorChild child;
        if (!child.ok) {
            state.SkipWithError("starting the child or connecting the clients failed");
            return;
        }
        const QString answer = child.ask(SelectCommand);
        if (answer.isEmpty()) {
            state.SkipWithError("the child gave no figures");
            return;
        }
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
        SelectorChild child;
        if (!child.ok) {
            state.SkipWithError("starting the child or connecting the clients failed");
            return;
        }
        // From the first event decoded to the last: the child times its
        // selections before it changes anything.
        QElapsedTimer clock;
        clock.start();
        qint64 firstNs = -1;
        qint64 lastNs = 0;
        qint64 delivered = 0;
        for (auto &client : child.clients) {
            QObject::connect(client.get(), &LoopbackProtocolClient::messageDecoded, client.get(),
                             [&](const NetworkMessage &message) {
                                 if (message.type() != NetworkMessageType::PresenceStatusChangedEvent)
                                     return;
                                 lastNs = clock.nsecsElapsed();
                                 if (firstNs < 0)
                                     firstNs = lastNs;
                                 ++delivered;
                             });
        }
        // Every session of the room gets each change, the asking one too.
        const qint64 total = qint64(child.clients.size()) * PresenceChanges;
        const QString answer = child.ask(
            PresenceCommand, [&] { return delivered >= total; }, 1200000);
        for (auto &client : child.clients)
            QObject::disconnect(client.get(), &LoopbackProtocolClient::messageDecoded, nullptr, nullptr);
        if (answer.isEmpty()) {
            const auto dropped = std::count_if(child.clients.begin(), child.clients.end(),
                                               [](const auto &client) { return client->wasDisconnected(); });
            fprintf(stderr, "%lld of %lld events arrived, %lld clients dropped\n", (long long)delivered,
                    (long long)total, (long long)dropped);
            state.SkipWithError("the events did not all arrive");
            return;
        }
        deliveries = double(delivered) / (double(lastNs - firstNs) / 1e9);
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

struct PresenceStall {
    double longestStallMs = -1;
    int changes = 0;
    qint64 delivered = 0;
};

// Every client of the presence child of the kind changes its user's
// presence at once; the child's longest stall once every announcement (to
// the 10 sessions of each room) has arrived.
PresenceStall presenceStall(const QString &kind)
{
    Child child(kind);
    Clients clients;
    QTimer keepAlive;
    keepClientsAlive(&keepAlive, &clients, BusyKeepAliveIntervalMs);
    if (child.port() == 0 || !connectClients(child.port(), PresenceLoggedInUsers, &clients, true, true))
        return {};
    // The bindings' own announcements settle first.
    waitUntil([] { return false; }, 1000);
    PresenceStall result;
    for (auto &client : clients) {
        QObject::connect(
            client.get(), &LoopbackProtocolClient::messageDecoded, client.get(),
            [&result](const NetworkMessage &message) {
                if (message.type() == NetworkMessageType::PresenceStatusChangedEvent
                    && static_cast<const PresenceStatusChangedEvent &>(message).presenceStatuses().constBegin().value()
                           == PresenceStatus::BusyWorking)
                    ++result.delivered;
            });
    }
    for (auto &client : clients)
        client->send(ServerErrorEvent(ChangePresenceCommand));
    const qint64 expected = qint64(PresenceLoggedInUsers) * PresenceRoomSize;
    waitUntil([&] { return result.delivered >= expected; }, 600000);
    LoopbackProtocolClient *asking = clients.front().get();
    QString answer;
    QObject::connect(asking, &LoopbackProtocolClient::messageDecoded, asking, [&](const NetworkMessage &message) {
        if (message.type() == NetworkMessageType::ServerErrorEvent)
            answer = static_cast<const ServerErrorEvent &>(message).explanation();
    });
    asking->send(ServerErrorEvent(StallCommand));
    if (result.delivered < expected || !waitUntil([&] { return !answer.isEmpty(); }, 60000))
        return {};
    for (const QString &item : answer.split(QLatin1Char(';'))) {
        if (item.startsWith(QLatin1String("stall_ms=")))
            result.longestStallMs = item.section(QLatin1Char('='), 1).toDouble();
        else if (item.startsWith(QLatin1String("changes=")))
            result.changes = item.section(QLatin1Char('='), 1).toInt();
    }
    return result;
}

void BM_PresenceChangeStall(benchmark::State &state)
{
    PresenceStall current;
    PresenceStall old;
    for (auto _ : state) {
        old = presenceStall(QStringLiteral("presence:old"));
        current = presenceStall(QStringLiteral("presence:new"));
    }
    if (current.longestStallMs < 0 || old.longestStallMs < 0) {
        state.SkipWithError("starting a child, connecting the clients or the announcements failed");
        return;
    }
    state.counters["longest_stall_ms"] = current.longestStallMs;
    state.counters["old_read_longest_stall_ms"] = old.longestStallMs;
    state.counters["changes"] = current.changes;
    state.counters["announcements"] = double(current.delivered);
    state.counters["ratio"] = old.longestStallMs > 0 ? current.longestStallMs / old.longestStallMs : 0;
    state.SetLabel("10,000 users, 50 administrators (none connected); 2,000 logged in, in rooms of 10, change "
                   "presence at once; baseline = with the read of every user per announcement; goal < 20 ms");
}
BENCHMARK(BM_PresenceChangeStall)->Iterations(1)->Unit(benchmark::kMillisecond);

double fanOutDeliveriesPerSecond(const QString &kind)
{
    Child child(kind);
    Clients receivers;
    for (int i = 0; i < FanOutReceivers; ++i) {
        auto client = std::make_unique<LoopbackProtocolClient>();
        client->setKeepsMessages(false);
        client->connectToHostEncrypted(QStringLiteral("127.0.0.1"), child.port(), {certificate()});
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
    sender.connectToHostEncrypted(QStringLiteral("127.0.0.1"), child.port(), {certificate()});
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

struct RoomFanOut {
    double perSecond = -1;
    double lastMs = 0;
    // The room child's own figure: how long its posting took.
    double postMs = 0;
    // The child's heap allocations per posted message, all threads, from
    // the request to the last delivery; -1 when not counted.
    double allocationsPerMessage = -1;
};

// Receivers join (the room child binds each to a member at its handshake),
// then one more client asks for messages: the room child posts them through
// its engine; to the plain child it sends frames of payloadSize bytes
// itself. The clock runs from the request to the last delivery decoded.
// For the room child, *payloadSize is set to the size it delivered.
RoomFanOut roomFanOut(const QString &kind, int receiverCount, int *payloadSize, const QString &program = QString(),
                      const AllocationCount *allocations = nullptr)
{
    const int messageCount = RoomFanOutDeliveries / receiverCount;
    const bool isPlain = kind == QLatin1String("plain");
    // The engine alone: nothing is delivered, the child's answer ends it.
    const bool isEngineOnly = kind.startsWith(QLatin1String("engine:"));
    const NetworkMessageType counted =
        isPlain ? NetworkMessageType::ServerErrorEvent : NetworkMessageType::TextMessageCreatedEvent;
    Child child(kind, program, allocations);
    Clients receivers;
    if (child.port() == 0 || !connectClients(child.port(), receiverCount, &receivers, true, true))
        return {};
    const bool countsAllocations = allocations != nullptr && allocations->isValid();
    qint64 delivered = 0;
    qint64 lastNs = 0;
    QElapsedTimer clock;
    for (auto &receiver : receivers) {
        QObject::connect(receiver.get(), &LoopbackProtocolClient::messageDecoded, receiver.get(),
                         [&](const NetworkMessage &message) {
                             if (message.type() != counted)
                                 return;
                             if (!isPlain && delivered == 0)
                                 *payloadSize = message.toByteArray().size();
                             ++delivered;
                             lastNs = clock.nsecsElapsed();
                         });
    }
    LoopbackProtocolClient sender;
    double postMs = -1;
    QObject::connect(&sender, &LoopbackProtocolClient::messageDecoded, &sender, [&](const NetworkMessage &message) {
        const QString text = message.type() == NetworkMessageType::ServerErrorEvent
                                 ? static_cast<const ServerErrorEvent &>(message).explanation()
                                 : QString();
        if (text.startsWith(PostedAnswer))
            postMs = text.mid(PostedAnswer.size()).toDouble();
    });
    sender.connectToHostEncrypted(QStringLiteral("127.0.0.1"), child.port(), {certificate()});
    if (!sender.waitForConnected())
        return {};
    QByteArray frames;
    if (isPlain) {
        // The explanation's bytes make up the difference to the room's frames.
        const int padding = *payloadSize - ServerErrorEvent(QString()).toByteArray().size();
        for (int i = 0; i < messageCount; ++i)
            frames += frameOf(ServerErrorEvent(QString(qMax(0, padding), QLatin1Char('m'))));
    } else {
        frames = frameOf(ServerErrorEvent(PostCommand + QString::number(messageCount)));
    }
    const qint64 allocationsBefore = countsAllocations ? allocations->value() : 0;
    clock.start();
    sender.sendRaw(frames);
    const qint64 total = qint64(receiverCount) * messageCount;
    if (!waitUntil([&] { return (isEngineOnly || delivered >= total) && (isPlain || postMs >= 0); }, 300000))
        return {};
    const qint64 allocationsAfter = countsAllocations ? allocations->value() : 0;
    for (auto &receiver : receivers)
        QObject::disconnect(receiver.get(), &LoopbackProtocolClient::messageDecoded, nullptr, nullptr);
    RoomFanOut result;
    result.lastMs = double(lastNs) / 1e6;
    result.perSecond = isEngineOnly ? 0 : double(total) / (double(lastNs) / 1e9);
    result.postMs = postMs;
    if (countsAllocations)
        result.allocationsPerMessage = double(allocationsAfter - allocationsBefore) / messageCount;
    return result;
}

void BM_RoomFanOut(benchmark::State &state)
{
    const int receiverCount = int(state.range(0));
    RoomFanOut tolvar;
    RoomFanOut engineOnly;
    RoomFanOut plain;
    int payloadSize = 0;
    for (auto _ : state) {
        tolvar = roomFanOut(QStringLiteral("room:%1").arg(receiverCount), receiverCount, &payloadSize);
        engineOnly = roomFanOut(QStringLiteral("engine:%1").arg(receiverCount), receiverCount, &payloadSize);
        plain = roomFanOut(QStringLiteral("plain"), receiverCount, &payloadSize);
    }
    if (tolvar.perSecond < 0 || engineOnly.perSecond < 0 || plain.perSecond < 0) {
        state.SkipWithError("the room fan-out did not complete");
        return;
    }
    state.counters["server_deliveries_per_s"] = tolvar.perSecond;
    state.counters["server_last_ms"] = tolvar.lastMs;
    state.counters["server_post_ms"] = tolvar.postMs;
    state.counters["engine_only_post_ms"] = engineOnly.postMs;
    state.counters["plain_deliveries_per_s"] = plain.perSecond;
    state.counters["plain_last_ms"] = plain.lastMs;
    state.counters["payload_bytes"] = payloadSize;
    state.counters["messages"] = RoomFanOutDeliveries / receiverCount;
    state.counters["ratio"] = tolvar.perSecond / plain.perSecond;
    state.SetLabel("text messages posted through the engine to every member's connection, 100,000 deliveries; "
                   "post_ms: the child's posting with the fan-out, and without it; goal: ratio >= 0.5 at 100 "
                   "receivers");
}
BENCHMARK(BM_RoomFanOut)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The room fan-out of this program beside the baseline program's (the same
// child built from the earlier tree), timed, then once more each with their
// heap allocations counted, and the engine alone with them counted: what a
// delivery costs is the fan-out's count less the engine's, over the
// receivers.
void BM_RoomFanOutBeforeAfter(benchmark::State &state)
{
    if (baselineProgram().isEmpty()) {
        state.SkipWithError("TOLVAR_BENCH_BASELINE_PROGRAM names no baseline program");
        return;
    }
    const int receiverCount = int(state.range(0));
    const QString room = QStringLiteral("room:%1").arg(receiverCount);
    const QString engineOnly = QStringLiteral("engine:%1").arg(receiverCount);
    RoomFanOut after;
    RoomFanOut before;
    RoomFanOut afterCounted;
    RoomFanOut beforeCounted;
    RoomFanOut afterEngine;
    RoomFanOut beforeEngine;
    int payloadSize = 0;
    for (auto _ : state) {
        after = roomFanOut(room, receiverCount, &payloadSize);
        before = roomFanOut(room, receiverCount, &payloadSize, baselineProgram());
        const AllocationCount counts[4];
        afterCounted = roomFanOut(room, receiverCount, &payloadSize, QString(), &counts[0]);
        beforeCounted = roomFanOut(room, receiverCount, &payloadSize, baselineProgram(), &counts[1]);
        afterEngine = roomFanOut(engineOnly, receiverCount, &payloadSize, QString(), &counts[2]);
        beforeEngine = roomFanOut(engineOnly, receiverCount, &payloadSize, baselineProgram(), &counts[3]);
    }
    if (after.perSecond < 0 || before.perSecond < 0 || afterCounted.allocationsPerMessage < 0
        || beforeCounted.allocationsPerMessage < 0 || afterEngine.allocationsPerMessage < 0
        || beforeEngine.allocationsPerMessage < 0) {
        state.SkipWithError("the room fan-out did not complete, or its allocations were not counted");
        return;
    }
    const auto perDelivery = [receiverCount](const RoomFanOut &fanOut) {
        return fanOut.allocationsPerMessage / receiverCount;
    };
    const auto fanOutPerDelivery = [receiverCount](const RoomFanOut &fanOut, const RoomFanOut &engine) {
        return (fanOut.allocationsPerMessage - engine.allocationsPerMessage) / receiverCount;
    };
    state.counters["deliveries_per_s"] = after.perSecond;
    state.counters["before_deliveries_per_s"] = before.perSecond;
    state.counters["speedup"] = after.perSecond / before.perSecond;
    // The child's main thread posting with the fan-out: what selection and
    // framing cost there, beside the engine's share in the same posting.
    state.counters["post_ms"] = after.postMs;
    state.counters["before_post_ms"] = before.postMs;
    state.counters["allocations_per_message"] = afterCounted.allocationsPerMessage;
    state.counters["before_allocations_per_message"] = beforeCounted.allocationsPerMessage;
    state.counters["allocations_per_delivery"] = perDelivery(afterCounted);
    state.counters["before_allocations_per_delivery"] = perDelivery(beforeCounted);
    state.counters["engine_allocations_per_message"] = afterEngine.allocationsPerMessage;
    state.counters["before_engine_allocations_per_message"] = beforeEngine.allocationsPerMessage;
    state.counters["fan_out_allocations_per_delivery"] = fanOutPerDelivery(afterCounted, afterEngine);
    state.counters["before_fan_out_allocations_per_delivery"] = fanOutPerDelivery(beforeCounted, beforeEngine);
    state.counters["payload_bytes"] = payloadSize;
    state.SetLabel("room fan-out beside the baseline program, 100,000 deliveries; allocations of the whole child; "
                   "goal: speedup >= 1.5, allocations per delivery halved");
}
BENCHMARK(BM_RoomFanOutBeforeAfter)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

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
        return argc >= 4 ? serve(QString::fromLatin1(argv[2]), QString::fromLocal8Bit(argv[3])) : 2;
    raiseOpenFileLimit();
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type >= QtWarningMsg)
            fprintf(stderr, "%s\n", qPrintable(message));
    });
    if (certificateFolder().isEmpty()) {
        fprintf(stderr, "The openssl command could not make the certificate.\n");
        return 1;
    }
    return runBenchmarks(argc, argv);
}
