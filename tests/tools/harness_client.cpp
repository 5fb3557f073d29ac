// The client side of the harnesses in scripts/: protocol clients that talk
// TLS to a running server on 127.0.0.1.
//
//   write --port P --user U --password W --clients N --rooms R --out FILE --tag T
//       N clients log in; the first makes R public rooms; then each posts
//       text messages one after the other into them until the server goes
//       away. Every acknowledged message is appended to FILE as
//       "id<TAB>text" and flushed at once, so that a kill of the server
//       loses no line of what was acknowledged.
//   ping --port P --user U --password W [--timeout-ms MS] [--seconds S]
//       Logs in and sends a ping; exit 0 when the answer came within MS
//       (default 1000) of sending it. With S, one ping every 100 ms for S
//       seconds, each awaited, and their p50, p99 and longest printed: a
//       probe beside a load.
//   read --port P --user U --password W --in FILE
//       Logs in and asks for every message of FILE (as write makes it) by id;
//       prints "lost L" for those that are missing or differ in text.
//   never-read --port P --user U --password W --clients N --seconds S
//       Set-up: the administrator U makes a room and N users in it, each
//       user logs in once, then all leave; prints "set up" and waits for a
//       line on stdin, so that the state that stays can be measured first.
//       Then U posts 100 messages/s into the room; N clients, one per user,
//       log in and never read (a ping every 10 s keeps them); after S
//       seconds they all disconnect. Prints "reading stopped" once all N
//       have stopped reading, and "disconnected" at the end.
//   soak --port P --user U --password W --clients N --active A --minutes M
//       The administrator U makes 20 rooms and N users, then leaves; N
//       connections, one per user, log in. A of them are active, each user a
//       member of one room (a ping every 10 s, a message every 5 s into its
//       room), the rest idle, in no room (a ping every 20 s, only so that
//       the server keeps them).
//       Prints "soaking" once set up, then per minute the active pings' p99
//       and the errors so far (refused or failed requests, lost
//       connections, pings unanswered by the next one).
//   hostile --port P --row NAME [--user U --password W]
//       One hostile peer of scripts/bad-input (the names are in hostileRows
//       below); exit 0 once it has done its worst, whatever the server did.
//       Rows that log in beside their flood (U, W) exit 1 when that login
//       was not answered in time. A row named "...-open-file-limit-N" runs
//       with the server's open-file limit lowered to N by scripts/bad-input.

#include "client_server_protocol/add_user_to_public_room_request.h"
#include "client_server_protocol/create_public_room_request.h"
#include "client_server_protocol/create_public_room_response.h"
#include "client_server_protocol/create_text_message_request.h"
#include "client_server_protocol/create_text_message_response.h"
#include "client_server_protocol/create_user_request.h"
#include "client_server_protocol/create_user_response.h"
#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/init_connection_request.h"
#include "client_server_protocol/init_connection_response.h"
#include "client_server_protocol/login_request.h"
#include "client_server_protocol/login_response.h"
#include "client_server_protocol/network_message.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/ping_response.h"
#include "client_server_protocol/send_email_address_verification_code_request.h"
#include "client_server_protocol/text_messages_request.h"
#include "client_server_protocol/text_messages_response.h"
#include "loopback_protocol_client/loopback_protocol_client.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/text_message_properties.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/data_frame.h"
#include "vudov_core/host_port.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <functional>

#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/socket.h>

using namespace client_server_protocol;

namespace {

constexpr qint32 HandshakeRequestId = 1;
constexpr qint32 LoginRequestId = 2;
constexpr int ProtocolVersion = 21;

struct Options {
    quint16 port = 0;
    QString user;
    QString password;
    int clients = 16;
    int rooms = 3;
    QString out;
    QString in;
    QString tag;
    int timeoutMs = 1000;
    QString row;
    int seconds = 60;
    // ping probes only when --seconds is given.
    int probeSeconds = 0;
    int active = 500;
    int minutes = 60;
};

void fail(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// TLS to the server's own certificate: it makes a self-signed one at its
// first start, and these runs prove the road, not the trust. From a loopback
// address of its own when one is given.
std::unique_ptr<LoopbackProtocolClient> connectTo(quint16 port, const QHostAddress &from = QHostAddress())
{
    auto client = std::make_unique<LoopbackProtocolClient>();
    if (!from.isNull() && !client->socket()->bind(from))
        return nullptr;
    client->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port, {});
    client->socket()->ignoreSslErrors();
    if (!client->waitForConnected())
        return nullptr;
    // As a real client does: a small request must not wait for the
    // acknowledgement of the one before it.
    client->socket()->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return client;
}

template <typename T>
const T *find(const LoopbackProtocolClient &client, NetworkMessageType type, qint32 requestId)
{
    for (const auto &message : client.messages()) {
        if (message->type() == type && static_cast<const T &>(*message).requestId() == requestId)
            return static_cast<const T *>(message.data());
    }
    return nullptr;
}

// The answer of the type to the request, waited for; null after the time or
// once the server closed the connection.
template <typename T>
const T *waitFor(LoopbackProtocolClient *client, NetworkMessageType type, qint32 requestId, int timeoutMs)
{
    const T *answer = nullptr;
    LoopbackProtocolClient::waitUntil(
        [&] {
            answer = find<T>(*client, type, requestId);
            return answer != nullptr || client->wasDisconnected();
        },
        timeoutMs);
    return answer;
}

// Runs the event loop for the time, asleep while nothing happens (a polling
// wait would take the core the clients measure on).
void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The properties a client sends with a plain message: the defaults, encoded,
// as a real client sends them (an empty field is read as missing values).
QByteArray plainProperties()
{
    static const QByteArray properties = TextMessageProperties().toByteArray();
    return properties;
}

void sendLogin(LoopbackProtocolClient *client, const Options &options)
{
    client->send(
        HandshakeRequest(HandshakeRequestId, ProtocolVersion, HostPort(QStringLiteral("127.0.0.1"), options.port)));
    client->send(
        LoginRequest(LoginRequestId, options.user, options.password, ClientOsType::LinuxDesktop, QString(), true));
}

// False with a line on stderr unless the login succeeded.
bool awaitLogin(LoopbackProtocolClient *client, int timeoutMs)
{
    const auto *response = waitFor<LoginResponse>(client, NetworkMessageType::LoginResponse, LoginRequestId, timeoutMs);
    if (response == nullptr || response->status() != LoginResponseStatus::Success) {
        fail(response == nullptr ? QStringLiteral("no login answer") : response->toString());
        return false;
    }
    client->takeMessages();
    return true;
}

// Handshake and login; false with a line on stderr otherwise.
bool logIn(LoopbackProtocolClient *client, const Options &options, int timeoutMs)
{
    sendLogin(client, options);
    return awaitLogin(client, timeoutMs);
}

// Public rooms named "<prefix> <n>", their creator a member; empty (after a
// line on stderr) when one was refused.
QVector<qint64> createRooms(LoopbackProtocolClient *client, int count, const QString &prefix)
{
    constexpr qint32 FirstRequestId = 100;
    QVector<qint64> roomIds;
    for (int i = 0; i < count; ++i) {
        client->send(CreatePublicRoomRequest(FirstRequestId + i, QStringLiteral("%1 %2").arg(prefix).arg(i)));
        const auto *response =
            waitFor<CreatePublicRoomResponse>(client, NetworkMessageType::CreatePublicRoomResponse, FirstRequestId + i,
                                              LoopbackProtocolClient::DefaultTimeoutMs);
        if (response == nullptr || response->createdRoomId() <= 0) {
            fail(response == nullptr ? QStringLiteral("no room answer") : response->toString());
            return {};
        }
        roomIds << response->createdRoomId();
    }
    client->takeMessages();
    return roomIds;
}

// One writer: a request in flight at a time, each acknowledged id recorded.
class Writer : public QObject {
public:
    Writer(std::unique_ptr<LoopbackProtocolClient> client, int index, const QVector<qint64> &roomIds,
           const QString &tag, QFile *out)
        : m_client(std::move(client))
        , m_index(index)
        , m_roomIds(roomIds)
        , m_tag(tag)
        , m_out(out)
    {
        m_client->setKeepsMessages(false);
        connect(m_client.get(), &LoopbackProtocolClient::messageDecoded, this, &Writer::onMessage);
    }
    bool isDone() const { return m_client->wasDisconnected(); }
    void postNext()
    {
        ++m_requestId;
        m_text = QStringLiteral("crash-test %1 client %2 message %3").arg(m_tag).arg(m_index).arg(m_requestId);
        const qint64 roomId = m_roomIds.at((m_index + m_requestId) % m_roomIds.size());
        m_client->send(CreateTextMessageRequest(m_requestId, roomId, 0, TextMessageType::Regular,
                                                TextMarkupType::TextPlain, m_text, plainProperties()));
    }

private:
    void onMessage(const NetworkMessage &message)
    {
        if (message.type() != NetworkMessageType::CreateTextMessageResponse)
            return;
        const auto &response = static_cast<const CreateTextMessageResponse &>(message);
        if (response.requestId() != m_requestId)
            return;
        if (response.error().errorCode() == ResponseErrorCode::NoError) {
            const QByteArray line = QByteArray::number(response.createdTextMessageId()) + '\t' + m_text.toUtf8() + '\n';
            m_out->write(line);
            m_out->flush();
        } else {
            fail(response.toString());
        }
        postNext();
    }

    std::unique_ptr<LoopbackProtocolClient> m_client;
    int m_index;
    QVector<qint64> m_roomIds;
    QString m_tag;
    QFile *m_out;
    qint32 m_requestId = LoginRequestId;
    QString m_text;
};

int runWrite(const Options &options)
{
    QFile out(options.out);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append)) {
        fail(QStringLiteral("cannot write %1").arg(options.out));
        return 1;
    }
    std::vector<std::unique_ptr<LoopbackProtocolClient>> clients;
    for (int i = 0; i < options.clients; ++i) {
        auto client = connectTo(options.port);
        if (!client || !logIn(client.get(), options, LoopbackProtocolClient::DefaultTimeoutMs))
            return 1;
        clients.push_back(std::move(client));
    }
    const QVector<qint64> roomIds =
        createRooms(clients.front().get(), options.rooms, QStringLiteral("crash-test %1 room").arg(options.tag));
    if (roomIds.isEmpty())
        return 1;
    std::vector<std::unique_ptr<Writer>> writers;
    for (int i = 0; i < options.clients; ++i)
        writers.push_back(std::make_unique<Writer>(std::move(clients[size_t(i)]), i, roomIds, options.tag, &out));
    // Ready: the harness may now pick its moment.
    std::fprintf(stdout, "writing\n");
    std::fflush(stdout);
    for (auto &writer : writers)
        writer->postNext();
    LoopbackProtocolClient::waitUntil(
        [&] {
            for (const auto &writer : writers) {
                if (!writer->isDone())
                    return false;
            }
            return true;
        },
        24 * 3600 * 1000);
    return 0;
}

int runPing(const Options &options)
{
    auto client = connectTo(options.port);
    if (!client) {
        fail(QStringLiteral("cannot connect"));
        return 1;
    }
    if (!logIn(client.get(), options, LoopbackProtocolClient::DefaultTimeoutMs))
        return 1;
    // With --seconds, one ping every 100 ms for that long: a probe of the
    // server's latency beside a load, from a client that has a core of its own.
    constexpr int ProbeIntervalMs = 100;
    const int count = options.probeSeconds > 0 ? options.probeSeconds * 1000 / ProbeIntervalMs : 1;
    QVector<qint64> roundTripsUs;
    for (qint32 requestId = 3; requestId < 3 + count; ++requestId) {
        QElapsedTimer timer;
        timer.start();
        client->send(PingRequest(requestId, QDateTime::currentMSecsSinceEpoch(), 0));
        const bool answered =
            waitFor<PingResponse>(client.get(), NetworkMessageType::PingResponse, requestId, options.timeoutMs)
            != nullptr;
        if (!answered) {
            fail(QStringLiteral("no ping answer within %1 ms").arg(options.timeoutMs));
            return 1;
        }
        roundTripsUs.append(timer.nsecsElapsed() / 1000);
        if (count > 1)
            runEventLoopFor(int(qMax<qint64>(0, ProbeIntervalMs - timer.elapsed())));
    }
    std::sort(roundTripsUs.begin(), roundTripsUs.end());
    const auto percentileMs = [&roundTripsUs](double fraction) {
        return double(roundTripsUs.at(int(double(roundTripsUs.size() - 1) * fraction))) / 1000.0;
    };
    if (count == 1)
        std::fprintf(stdout, "ping answered in %.1f ms\n", percentileMs(0));
    else
        std::fprintf(stdout, "%d pings: p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", count, percentileMs(0.5),
                     percentileMs(0.99), percentileMs(1));
    return 0;
}

int runRead(const Options &options)
{
    QFile in(options.in);
    if (!in.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1").arg(options.in));
        return 1;
    }
    QHash<qint64, QString> acknowledged;
    QVector<qint64> ids;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine().chopped(1);
        const int tab = line.indexOf('\t');
        if (tab <= 0)
            continue;
        const qint64 id = line.left(tab).toLongLong();
        acknowledged.insert(id, QString::fromUtf8(line.mid(tab + 1)));
        ids << id;
    }
    auto client = connectTo(options.port);
    if (!client || !logIn(client.get(), options, LoopbackProtocolClient::DefaultTimeoutMs))
        return 1;
    // Small batches: a reply holds only what fits in its byte limit.
    constexpr int BatchSize = 100;
    int lost = 0;
    qint32 requestId = 10;
    for (int first = 0; first < ids.size(); first += BatchSize) {
        const QVector<qint64> batch = ids.mid(first, BatchSize);
        ++requestId;
        client->send(TextMessagesRequest(requestId, batch));
        const auto *response = waitFor<TextMessagesResponse>(client.get(), NetworkMessageType::TextMessagesResponse,
                                                             requestId, LoopbackProtocolClient::DefaultTimeoutMs);
        if (response == nullptr) {
            fail(QStringLiteral("no answer to the request for messages %1 to %2").arg(batch.first()).arg(batch.last()));
            return 1;
        }
        QHash<qint64, QString> found;
        for (const TextMessage &message : response->textMessages())
            found.insert(message.textMessageId(), message.text());
        for (qint64 id : batch) {
            if (found.value(id) != acknowledged.value(id)) {
                if (lost < 10)
                    fail(QStringLiteral("lost: %1 %2").arg(id).arg(acknowledged.value(id)));
                ++lost;
            }
        }
        client->takeMessages();
    }
    std::fprintf(stdout, "lost %d\n", lost);
    return 0;
}

// Logs the clients in, many at a time, each as the user of its options;
// false when any login failed.
bool logInAll(const std::vector<std::unique_ptr<LoopbackProtocolClient>> &clients, const std::vector<Options> &options)
{
    for (size_t i = 0; i < clients.size(); ++i)
        sendLogin(clients[i].get(), options[i]);
    for (const auto &client : clients) {
        if (!awaitLogin(client.get(), LoopbackProtocolClient::DefaultTimeoutMs * 6))
            return false;
    }
    return true;
}

// Requests made many at a time: each batch is sent at once and its answers
// awaited; false (after a line on stderr) when one did not come or refused.
template <typename Response>
bool exchangeInBatches(LoopbackProtocolClient *client, int count, NetworkMessageType responseType,
                       const std::function<void(qint32 requestId, int index)> &send,
                       const std::function<bool(const Response &response, int index)> &take)
{
    constexpr int Batch = 100;
    constexpr qint32 FirstRequestId = 10000;
    for (int first = 0; first < count; first += Batch) {
        const int last = qMin(count, first + Batch);
        for (int i = first; i < last; ++i)
            send(FirstRequestId + i, i);
        for (int i = first; i < last; ++i) {
            const auto *response = waitFor<Response>(client, responseType, FirstRequestId + i,
                                                     LoopbackProtocolClient::DefaultTimeoutMs * 6);
            if (response == nullptr || response->error().errorCode() != ResponseErrorCode::NoError
                || !take(*response, i)) {
                fail(response == nullptr ? QStringLiteral("no answer to request %1").arg(FirstRequestId + i)
                                         : response->toString());
                return false;
            }
        }
        client->takeMessages();
    }
    return true;
}

// The administrator makes options.clients users "<prefix>-<n>", so that
// logins and events reach one user's sessions each, as with real people; the
// first memberCount become members of room n modulo the rooms. Their options
// to log in with; empty (after a line on stderr) when the set-up failed.
std::vector<Options> createUsers(LoopbackProtocolClient *admin, const Options &options, const QString &prefix,
                                 const QVector<qint64> &roomIds, int memberCount)
{
    const QString password = QStringLiteral("Harness-User-Pass-1");
    std::vector<Options> users(size_t(options.clients), options);
    QVector<qint64> userIds(options.clients);
    const bool created = exchangeInBatches<CreateUserResponse>(
        admin, options.clients, NetworkMessageType::CreateUserResponse,
        [&](qint32 requestId, int i) {
            users[size_t(i)].user = QStringLiteral("%1-%2").arg(prefix).arg(i);
            users[size_t(i)].password = password;
            admin->send(CreateUserRequest(requestId, users[size_t(i)].user, password));
        },
        [&](const CreateUserResponse &response, int i) {
            userIds[i] = response.createdUser().userId();
            return userIds[i] > 0;
        });
    if (!created)
        return {};
    const bool added = exchangeInBatches<AddUserToPublicRoomResponse>(
        admin, qMin(memberCount, options.clients), NetworkMessageType::AddUserToPublicRoomResponse,
        [&](qint32 requestId, int i) {
            admin->send(AddUserToPublicRoomRequest(requestId, userIds[i], roomIds.at(i % roomIds.size())));
        },
        [](const AddUserToPublicRoomResponse &, int) { return true; });
    if (!added)
        return {};
    return users;
}

// Connects and logs in a client per user, many at a time, and hands each
// batch over as soon as it is in, so that its clients can keep their
// connections alive meanwhile; false (after a line on stderr) when one failed.
bool connectAndLogInAll(const std::vector<Options> &users,
                        const std::function<void(std::unique_ptr<LoopbackProtocolClient> client, size_t index)> &take)
{
    constexpr size_t LoginBatch = 50;
    for (size_t first = 0; first < users.size(); first += LoginBatch) {
        const size_t last = qMin(users.size(), first + LoginBatch);
        std::vector<std::unique_ptr<LoopbackProtocolClient>> batch;
        for (size_t i = first; i < last; ++i) {
            auto client = connectTo(users[i].port);
            if (!client) {
                fail(QStringLiteral("cannot connect client %1").arg(i));
                return false;
            }
            batch.push_back(std::move(client));
        }
        if (!logInAll(batch, std::vector<Options>(users.begin() + long(first), users.begin() + long(last))))
            return false;
        for (size_t i = first; i < last; ++i)
            take(std::move(batch[i - first]), i);
    }
    return true;
}

int runNeverRead(const Options &options)
{
    // What legitimately stays once the readers left (the users, their
    // memberships and sessions) is made first and everyone leaves, so that
    // the level before is measured with it.
    QVector<qint64> roomIds;
    std::vector<Options> users;
    {
        auto admin = connectTo(options.port);
        if (!admin || !logIn(admin.get(), options, LoopbackProtocolClient::DefaultTimeoutMs))
            return 1;
        roomIds = createRooms(admin.get(), 1, QStringLiteral("busy room"));
        if (roomIds.isEmpty())
            return 1;
        users = createUsers(admin.get(), options, QStringLiteral("reader"), roomIds, options.clients);
        if (users.empty())
            return 1;
        std::vector<std::unique_ptr<LoopbackProtocolClient>> firstLogins;
        const bool loggedIn = connectAndLogInAll(users, [&](std::unique_ptr<LoopbackProtocolClient> client, size_t) {
            firstLogins.push_back(std::move(client));
        });
        if (!loggedIn)
            return 1;
        for (const auto &client : firstLogins)
            client->disconnectFromHost();
        admin->disconnectFromHost();
    }
    std::fprintf(stdout, "set up\n");
    std::fflush(stdout);
    char line[16];
    if (std::fgets(line, sizeof line, stdin) == nullptr) {
        fail(QStringLiteral("stdin closed before the go"));
        return 1;
    }
    const qint64 roomId = roomIds.first();
    auto sender = connectTo(options.port);
    if (!sender || !logIn(sender.get(), options, LoopbackProtocolClient::DefaultTimeoutMs))
        return 1;
    sender->setKeepsMessages(false);
    // 100 messages/s: one every 10 ms, whatever the answers do.
    constexpr qint32 FirstPostRequestId = 1000;
    qint32 requestId = FirstPostRequestId;
    QTimer postTimer;
    postTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&postTimer, &QTimer::timeout, [&] {
        ++requestId;
        sender->send(CreateTextMessageRequest(
            requestId, roomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
            QStringLiteral("busy room message %1 with a few more words in it").arg(requestId), plainProperties()));
    });
    postTimer.start(10);
    // They still send a ping now and then, as a client whose reading is
    // stuck does, from their login on: the server would drop them as silent
    // otherwise (the first ones while the others log in) and free what they
    // hold long before the run ends.
    std::vector<std::unique_ptr<LoopbackProtocolClient>> readers;
    constexpr int ReaderPingMs = 10000;
    qint32 pingRequestId = FirstPostRequestId;
    QTimer pingTimer;
    QObject::connect(&pingTimer, &QTimer::timeout, [&] {
        ++pingRequestId;
        for (const auto &reader : readers)
            reader->send(PingRequest(pingRequestId, QDateTime::currentMSecsSinceEpoch(), 0));
    });
    pingTimer.start(ReaderPingMs);
    const bool loggedIn = connectAndLogInAll(users, [&](std::unique_ptr<LoopbackProtocolClient> client, size_t) {
        client->stopReading();
        readers.push_back(std::move(client));
    });
    if (!loggedIn)
        return 1;
    std::fprintf(stdout, "reading stopped\n");
    std::fflush(stdout);
    runEventLoopFor(options.seconds * 1000);
    pingTimer.stop();
    postTimer.stop();
    int dropped = 0;
    for (const auto &reader : readers)
        dropped += reader->wasDisconnected() ? 1 : 0;
    readers.clear();
    // A reader that stopped reading sees no close: the harness counts the
    // server's drops in its log.
    std::fprintf(stdout, "disconnected; %d posted, %d readers saw a close\n", requestId - FirstPostRequestId, dropped);
    return 0;
}

// What the soak clients measured, shared by their threads.
struct SoakTally {
    std::mutex mutex;
    QVector<qint64> roundTripsMs;
    qint64 errors = 0;

    void addRoundTrip(qint64 ms)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        roundTripsMs.append(ms);
    }
    void addErrors(qint64 count)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        errors += count;
    }
};

// Made and deleted in its client thread.
class SoakClient : public QObject {
public:
    static constexpr int ActivePingMs = 10000;
    static constexpr int IdlePingMs = 20000;
    static constexpr int MessageMs = 5000;

    SoakClient(std::unique_ptr<LoopbackProtocolClient> client, bool isActive, qint64 roomId, SoakTally *tally)
        : m_client(std::move(client))
        , m_isActive(isActive)
        , m_roomId(roomId)
        , m_tally(tally)
    {
        m_clock.start();
        m_client->setKeepsMessages(false);
        connect(m_client.get(), &LoopbackProtocolClient::messageDecoded, this, &SoakClient::onMessage);
        connect(m_client.get(), &LoopbackProtocolClient::disconnected, this, [this] { m_tally->addErrors(1); });
        // Spread over the interval, so that the load is even. Precise: Qt
        // aligns coarse timers of seconds to whole seconds, and the clients'
        // sends would come in bursts at every second.
        const int pingMs = isActive ? ActivePingMs : IdlePingMs;
        m_pingTimer.setTimerType(Qt::PreciseTimer);
        m_messageTimer.setTimerType(Qt::PreciseTimer);
        connect(&m_pingTimer, &QTimer::timeout, this, &SoakClient::ping);
        QTimer::singleShot(int(QRandomGenerator::global()->bounded(pingMs)), Qt::PreciseTimer, this, [this, pingMs] {
            ping();
            m_pingTimer.start(pingMs);
        });
        if (isActive) {
            connect(&m_messageTimer, &QTimer::timeout, this, &SoakClient::post);
            QTimer::singleShot(int(QRandomGenerator::global()->bounded(MessageMs)), Qt::PreciseTimer, this, [this] {
                post();
                m_messageTimer.start(MessageMs);
            });
        }
    }

    // The own end of the connection is no error.
    ~SoakClient() override { disconnect(m_client.get(), nullptr, this, nullptr); }

private:
    void ping()
    {
        // The previous ping had its whole interval to come back.
        if (!m_pingSent.isEmpty())
            m_tally->addErrors(m_pingSent.size());
        m_pingSent.clear();
        ++m_requestId;
        m_pingSent.insert(m_requestId, m_clock.elapsed());
        m_client->send(PingRequest(m_requestId, QDateTime::currentMSecsSinceEpoch(), 0));
    }
    void post()
    {
        ++m_requestId;
        m_client->send(CreateTextMessageRequest(m_requestId, m_roomId, 0, TextMessageType::Regular,
                                                TextMarkupType::TextPlain,
                                                QStringLiteral("soak message %1").arg(m_requestId), plainProperties()));
    }
    void onMessage(const NetworkMessage &message)
    {
        if (message.type() == NetworkMessageType::PingResponse) {
            const qint32 requestId = static_cast<const PingResponse &>(message).requestId();
            const auto sent = m_pingSent.find(requestId);
            if (sent == m_pingSent.end())
                return;
            if (m_isActive)
                m_tally->addRoundTrip(m_clock.elapsed() - sent.value());
            m_pingSent.erase(sent);
        } else if (message.type() == NetworkMessageType::CreateTextMessageResponse
                   && static_cast<const Response &>(message).error().errorCode() != ResponseErrorCode::NoError) {
            m_tally->addErrors(1);
        }
    }

    std::unique_ptr<LoopbackProtocolClient> m_client;
    bool m_isActive;
    qint64 m_roomId;
    SoakTally *m_tally;
    QTimer m_pingTimer;
    QTimer m_messageTimer;
    QElapsedTimer m_clock;
    QHash<qint32, qint64> m_pingSent;
    qint32 m_requestId = LoginRequestId;
};

// Threads that run the soak clients, a share each: one event loop over
// thousands of sockets spends its time polling them all at every wake-up,
// and would measure its own delay instead of the server's.
class SoakThreads {
public:
    static constexpr int Count = 8;

    SoakThreads()
    {
        for (int i = 0; i < Count; ++i) {
            auto thread = std::make_unique<QThread>();
            auto context = std::make_unique<QObject>();
            context->moveToThread(thread.get());
            thread->start();
            m_threads.push_back(std::move(thread));
            m_contexts.push_back(std::move(context));
            m_clients.emplace_back();
        }
    }
    ~SoakThreads()
    {
        for (size_t i = 0; i < m_threads.size(); ++i) {
            QObject *context = m_contexts[i].release();
            QMetaObject::invokeMethod(
                context,
                [this, i, context] {
                    m_clients[i].clear();
                    delete context;
                },
                Qt::BlockingQueuedConnection);
            m_threads[i]->quit();
            m_threads[i]->wait();
        }
    }
    // Hands the logged-in client over to thread index modulo Count, where
    // its soak client is made.
    void add(std::unique_ptr<LoopbackProtocolClient> client, size_t index, bool isActive, qint64 roomId,
             SoakTally *tally)
    {
        const size_t i = index % m_threads.size();
        client->moveToThread(m_threads[i].get());
        LoopbackProtocolClient *moved = client.release();
        QMetaObject::invokeMethod(m_contexts[i].get(), [this, i, moved, isActive, roomId, tally] {
            m_clients[i].push_back(
                std::make_unique<SoakClient>(std::unique_ptr<LoopbackProtocolClient>(moved), isActive, roomId, tally));
        });
    }

private:
    std::vector<std::unique_ptr<QThread>> m_threads;
    std::vector<std::unique_ptr<QObject>> m_contexts;
    // Each touched in its own thread only.
    std::vector<std::vector<std::unique_ptr<SoakClient>>> m_clients;
};

int runSoak(const Options &options)
{
    constexpr int RoomCount = 20;
    QVector<qint64> roomIds;
    std::vector<Options> users;
    {
        auto admin = connectTo(options.port);
        if (!admin || !logIn(admin.get(), options, LoopbackProtocolClient::DefaultTimeoutMs))
            return 1;
        roomIds = createRooms(admin.get(), RoomCount, QStringLiteral("soak room"));
        if (roomIds.isEmpty())
            return 1;
        // The active users are the rooms' members: the idle ones only hold
        // their connections.
        users = createUsers(admin.get(), options, QStringLiteral("soak-user"), roomIds, options.active);
        if (users.empty())
            return 1;
        admin->disconnectFromHost();
    }
    // The clients logged in first ping while the others log in, or the
    // server would drop them as silent.
    SoakTally tally;
    SoakThreads threads;
    const bool loggedIn = connectAndLogInAll(users, [&](std::unique_ptr<LoopbackProtocolClient> client, size_t index) {
        threads.add(std::move(client), index, int(index) < options.active, roomIds.at(int(index) % roomIds.size()),
                    &tally);
    });
    if (!loggedIn)
        return 1;
    // The measured minutes start with everyone in; what went wrong while
    // logging in is told apart.
    {
        const std::lock_guard<std::mutex> lock(tally.mutex);
        std::fprintf(stdout, "set up: %d pings while logging in, errors %lld\n", int(tally.roundTripsMs.size()),
                     static_cast<long long>(tally.errors));
        tally.roundTripsMs.clear();
        tally.errors = 0;
    }
    std::fprintf(stdout, "soaking\n");
    std::fflush(stdout);
    qint64 worstP99 = 0;
    qint64 errors = 0;
    for (int minute = 1; minute <= options.minutes; ++minute) {
        runEventLoopFor(60000);
        QVector<qint64> roundTripsMs;
        {
            const std::lock_guard<std::mutex> lock(tally.mutex);
            roundTripsMs.swap(tally.roundTripsMs);
            errors = tally.errors;
        }
        std::sort(roundTripsMs.begin(), roundTripsMs.end());
        const auto percentile = [&roundTripsMs](double fraction) {
            return roundTripsMs.isEmpty() ? qint64(-1)
                                          : roundTripsMs.at(int(double(roundTripsMs.size() - 1) * fraction));
        };
        const qint64 p99 = percentile(0.99);
        worstP99 = qMax(worstP99, p99);
        std::fprintf(stdout, "minute %d: %d pings, p50 %lld ms, p90 %lld ms, p99 %lld ms, errors %lld\n", minute,
                     int(roundTripsMs.size()), static_cast<long long>(percentile(0.5)),
                     static_cast<long long>(percentile(0.9)), static_cast<long long>(p99),
                     static_cast<long long>(errors));
        std::fflush(stdout);
    }
    std::fprintf(stdout, "worst p99 %lld ms, errors %lld\n", static_cast<long long>(worstP99),
                 static_cast<long long>(errors));
    return 0;
}

// --- Hostile peers -------------------------------------------------------

// How long a hostile peer waits for the server's side of things to settle.
constexpr int SettleMs = 1000;

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(4711);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

QByteArray leInt32(qint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A payload: the 16-bit type, then the list.
QByteArray payloadOf(NetworkMessageType type, const ArgList &list)
{
    QByteArray bytes(2, Qt::Uninitialized);
    qToLittleEndian(type.value(), bytes.data());
    return bytes + list.toByteArray();
}

// Writes everything, reads and drops what comes back, then closes.
bool sendAndClose(LoopbackProtocolClient *client, const QByteArray &bytes)
{
    client->setKeepsMessages(false);
    client->sendRaw(bytes);
    LoopbackProtocolClient::waitUntil(
        [client] { return client->wasDisconnected() || client->socket()->bytesToWrite() == 0; }, 60000);
    LoopbackProtocolClient::waitUntil([client] { return client->wasDisconnected(); }, SettleMs);
    client->disconnectFromHost();
    return true;
}

bool plainSendAndClose(quint16 port, const QByteArray &bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return false;
    socket.write(bytes);
    QElapsedTimer timer;
    timer.start();
    while (socket.bytesToWrite() > 0 && timer.elapsed() < 60000 && socket.state() == QAbstractSocket::ConnectedState)
        socket.waitForBytesWritten(100);
    QByteArray answer;
    while (timer.elapsed() < 60000 && socket.state() == QAbstractSocket::ConnectedState
           && socket.waitForReadyRead(SettleMs))
        answer += socket.readAll();
    std::fprintf(stdout, "answer: %s\n", answer.left(60).simplified().constData());
    socket.abort();
    return true;
}

// The first bytes a TLS client sends: its ClientHello, caught by a listener
// of our own that never answers.
QByteArray clientHello()
{
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost))
        return {};
    QSslSocket client;
    client.setPeerVerifyMode(QSslSocket::VerifyNone);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), listener.serverPort());
    QByteArray hello;
    LoopbackProtocolClient::waitUntil([&] { return listener.hasPendingConnections(); }, 5000);
    QTcpSocket *accepted = listener.nextPendingConnection();
    if (accepted == nullptr)
        return {};
    LoopbackProtocolClient::waitUntil(
        [&] {
            hello += accepted->readAll();
            // The record header gives the length of the whole record.
            return hello.size() >= 5 && hello.size() >= 5 + (quint8(hello[3]) << 8 | quint8(hello[4]));
        },
        5000);
    client.abort();
    return hello;
}

// What the server answered, for the harness's report.
void printAnswers(const LoopbackProtocolClient &client)
{
    for (const auto &message : client.messages())
        std::fprintf(stdout, "answer: %s\n", qPrintable(message->toString().left(200)));
}

bool hostileRandomBytes(quint16 port)
{
    auto client = connectTo(port);
    return client && sendAndClose(client.get(), randomBytes(1 << 20));
}

bool hostileOversizedFrame(quint16 port)
{
    auto client = connectTo(port);
    if (!client)
        return false;
    const QByteArray data = randomBytes(LoopbackProtocolClient::MaxFrameDataLength + 1);
    return sendAndClose(client.get(), QByteArray(DataFrame::Signature, DataFrame::SignatureSize) + leInt32(data.size())
                                          + leInt32(DataFrame::checksum(data)) + data);
}

bool hostileOneByteFrames(quint16 port)
{
    auto client = connectTo(port);
    if (!client)
        return false;
    const QByteArray frame = DataFrame(QByteArray(1, '\x03')).toByteArray();
    return sendAndClose(client.get(), frame.repeated(100000));
}

bool hostileBadChecksums(quint16 port)
{
    auto client = connectTo(port);
    if (!client)
        return false;
    QByteArray frames;
    for (int i = 0; i < 10000; ++i) {
        QByteArray frame = DataFrame(PingRequest(i, i, 0).toByteArray()).toByteArray();
        frame.replace(DataFrame::SignatureSize + 4, 4, leInt32(qFromLittleEndian<qint32>(frame.constData() + 12) + 1));
        frames += frame;
    }
    return sendAndClose(client.get(), frames);
}

bool hostileHandshakeVersions(quint16 port)
{
    auto client = connectTo(port);
    if (!client)
        return false;
    client->send(HandshakeRequest(1, -1, HostPort(QStringLiteral("127.0.0.1"), port)));
    client->send(HandshakeRequest(2, 2147483647, HostPort(QStringLiteral("127.0.0.1"), port)));
    LoopbackProtocolClient::waitUntil([&] { return client->messages().size() >= 2 || client->wasDisconnected(); },
                                      SettleMs * 5);
    printAnswers(*client);
    return true;
}

bool hostileLongUserName(quint16 port)
{
    auto client = connectTo(port);
    if (!client)
        return false;
    client->send(HandshakeRequest(1, ProtocolVersion, HostPort(QStringLiteral("127.0.0.1"), port)));
    client->send(LoginRequest(2, QString(1 << 20, QLatin1Char('u')), QStringLiteral("x"), ClientOsType::LinuxDesktop,
                              QString(), true));
    waitFor<LoginResponse>(client.get(), NetworkMessageType::LoginResponse, 2, SettleMs * 10);
    printAnswers(*client);
    return true;
}

bool hostileRequestsBeforeLogin(quint16 port)
{
    auto client = connectTo(port);
    if (!client)
        return false;
    QByteArray frames;
    int count = 0;
    for (const NetworkMessageType &type : NetworkMessageType::allValues()) {
        if (!type.name().endsWith(QLatin1String("Request")) || type == NetworkMessageType::LoginRequest)
            continue;
        ArgList list;
        list.appendInt32(1000 + count);
        frames += DataFrame(payloadOf(type, list)).toByteArray();
        ++count;
    }
    std::fprintf(stdout, "%d request types\n", count);
    return sendAndClose(client.get(), frames);
}

// Code mails to addresses that would add recipients, parameters or
// commands to the mail transaction; none may reach an SMTP server.
bool hostileBadMailAddresses(quint16 port)
{
    auto client = connectTo(port);
    if (!client)
        return false;
    const QStringList addresses {QStringLiteral("victim@example.com>, <second@example.com"),
                                 QStringLiteral("victim@example.com> NOTIFY=SUCCESS ORCPT=rfc822;victim@example.com"),
                                 QStringLiteral("victim@example.com\r\nRCPT TO:<second@example.com>"),
                                 QStringLiteral("\"victim@example.com\"@example.com"),
                                 QString(1 << 16, QLatin1Char('v')) + QStringLiteral("@example.com"),
                                 QString()};
    client->send(HandshakeRequest(1, ProtocolVersion, HostPort(QStringLiteral("127.0.0.1"), port)));
    for (int i = 0; i < addresses.size(); ++i)
        client->send(
            SendEmailAddressVerificationCodeRequest(2 + i, QStringLiteral("newbie%1").arg(i), addresses.at(i)));
    LoopbackProtocolClient::waitUntil(
        [&] { return client->messages().size() >= addresses.size() + 1 || client->wasDisconnected(); }, SettleMs * 5);
    printAnswers(*client);
    return true;
}

bool hostileNestedList(quint16 port)
{
    auto client = connectTo(port);
    if (!client)
        return false;
    ArgList nested;
    nested.appendInt8(1);
    for (int depth = 1; depth < ArgList::MaxNestingDepth + 1; ++depth) {
        ArgList outer;
        outer.appendArgList(nested);
        nested = outer;
    }
    ArgList list;
    list.appendInt32(1);
    list.appendArgList(nested);
    return sendAndClose(client.get(), DataFrame(payloadOf(NetworkMessageType::PingRequest, list)).toByteArray());
}

bool hostileHttpGarbage(quint16 port)
{
    return plainSendAndClose(port, "GET " + randomBytes(4096) + "\r\n\r\n");
}

bool hostileHttpLongHeader(quint16 port)
{
    return plainSendAndClose(port,
                             "GET / HTTP/1.1\r\nHost: localhost\r\nX-Filler: " + QByteArray(1 << 20, 'a') + "\r\n\r\n");
}

// HTTPS to the server's own certificate, as connectTo: the web API's road.
std::unique_ptr<QSslSocket> connectHttps(quint16 port)
{
    auto socket = std::make_unique<QSslSocket>();
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    if (!socket->waitForEncrypted(10000))
        return nullptr;
    return socket;
}

// The head of a 300 MiB upload without credentials, then its body for as long
// as the server takes it: the refusal must come before (almost) any of it.
bool hostileHttpUnauthenticatedUpload(quint16 port)
{
    const std::unique_ptr<QSslSocket> connection = connectHttps(port);
    if (!connection)
        return false;
    QSslSocket &socket = *connection;
    socket.write("POST /api/v1/share-files?roomId=1 HTTP/1.1\r\nHost: localhost\r\n"
                 "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 314572800\r\n\r\n"
                 "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"big.bin\"\r\n\r\n");
    const QByteArray chunk(64 * 1024, 'u');
    qint64 sent = 0;
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000 && sent < 314572800 && socket.state() == QAbstractSocket::ConnectedState
           && !answer.contains("\r\n\r\n")) {
        if (socket.bytesToWrite() + socket.encryptedBytesToWrite() < 1024 * 1024) {
            socket.write(chunk);
            sent += chunk.size();
        }
        socket.waitForBytesWritten(10);
        answer += socket.readAll();
    }
    answer += socket.readAll();
    socket.abort();
    std::fprintf(stdout, "answer after %lld body bytes: %s\n", static_cast<long long>(sent),
                 answer.left(60).simplified().constData());
    return answer.startsWith("HTTP/1.1 400 ") && sent < 16 * 1024 * 1024;
}

// A GET hidden in a chunked body: refused whole, never run on its own.
bool hostileHttpChunkedRequest(quint16 port)
{
    const QByteArray hidden = "GET /api/v1/server-health HTTP/1.1\r\nHost: localhost\r\n\r\n";
    const std::unique_ptr<QSslSocket> connection = connectHttps(port);
    if (!connection)
        return false;
    QSslSocket &socket = *connection;
    socket.write("POST /api/v1/server-health HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n"
                 + QByteArray::number(hidden.size(), 16) + "\r\n" + hidden + "\r\n0\r\n\r\n");
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000 && socket.state() == QAbstractSocket::ConnectedState) {
        if (socket.waitForReadyRead(100))
            answer += socket.readAll();
    }
    answer += socket.readAll();
    socket.abort();
    std::fprintf(stdout, "answer: %s\n", answer.left(60).simplified().constData());
    return answer.startsWith("HTTP/1.1 501 ") && answer.count("HTTP/1.1 ") == 1;
}

// 50 POSTs whose bodies come a byte every 2 s: none may stay open 40 s.
bool hostileHttpSlowBodies(quint16 port)
{
    std::vector<std::unique_ptr<QSslSocket>> sockets;
    for (int i = 0; i < 50; ++i) {
        std::unique_ptr<QSslSocket> socket = connectHttps(port);
        if (!socket)
            return false;
        socket->write("POST /api/v1/rooms/1/text-messages HTTP/1.1\r\nHost: localhost\r\n"
                      "Content-Type: application/json\r\nContent-Length: 1000\r\n\r\n");
        sockets.push_back(std::move(socket));
    }
    const auto open = [&sockets] {
        int count = 0;
        for (const auto &socket : sockets) {
            socket->readAll();
            if (socket->state() == QAbstractSocket::ConnectedState)
                ++count;
        }
        return count;
    };
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 40000 && open() > 0) {
        for (const auto &socket : sockets) {
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write("{");
        }
        LoopbackProtocolClient::waitUntil([] { return false; }, 2000);
    }
    const int left = open();
    std::fprintf(stdout, "still open after %lld ms: %d of 50\n", static_cast<long long>(timer.elapsed()), left);
    return left == 0;
}

bool hostileHalfClientHello(quint16 port)
{
    const QByteArray hello = clientHello();
    if (hello.size() < 10)
        return false;
    return plainSendAndClose(port, hello.left(hello.size() / 2));
}

bool hostileUdpDatagrams(quint16 port)
{
    QUdpSocket socket;
    for (int size : {0, 1, 65507}) {
        if (socket.writeDatagram(randomBytes(size), QHostAddress::LocalHost, port) != size)
            return false;
    }
    LoopbackProtocolClient::waitUntil([] { return false; }, SettleMs);
    return true;
}

bool hostileOpenClose(quint16 port)
{
    for (int i = 0; i < 10000; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(5000))
            return false;
        socket.close();
        // The server's side of the closes goes on meanwhile.
        if (i % 100 == 0)
            QCoreApplication::processEvents();
    }
    return true;
}

// Connections that never log in, each trickling a frame it never finishes,
// a byte every interval: the server closes them at its login deadline (past
// its cap per address group the oldest go earlier, for the newest).
constexpr int TricklingConnectionCount = 100;
constexpr int TrickleIntervalMs = 2000;
constexpr int TrickleMaxMs = 60000;

bool hostileTricklingPreLogin(quint16 port)
{
    std::vector<std::unique_ptr<LoopbackProtocolClient>> clients;
    int refused = 0;
    for (int i = 0; i < TricklingConnectionCount; ++i) {
        auto client = connectTo(port);
        if (!client) {
            ++refused;
            continue;
        }
        client->setKeepsMessages(false);
        clients.push_back(std::move(client));
    }
    const auto openCount = [&clients] {
        return int(std::count_if(clients.begin(), clients.end(),
                                 [](const auto &client) { return !client->wasDisconnected(); }));
    };
    // Within the pre-login frame limit, and far too long to finish here.
    const QByteArray frame = DataFrame(QByteArray(60000, 't')).toByteArray();
    QElapsedTimer timer;
    timer.start();
    for (int sent = 0; openCount() > 0 && timer.elapsed() < TrickleMaxMs; ++sent) {
        for (const auto &client : clients) {
            if (!client->wasDisconnected())
                client->sendRaw(frame.mid(sent, 1));
        }
        LoopbackProtocolClient::waitUntil([] { return false; }, TrickleIntervalMs);
    }
    std::fprintf(stdout, "%d refused at accept, %d closed by the server, %d still open after %lld ms\n", refused,
                 int(clients.size()) - openCount(), openCount(), static_cast<long long>(timer.elapsed()));
    return openCount() == 0;
}

bool hostilePreLoginFrame(quint16 port)
{
    auto client = connectTo(port);
    if (!client)
        return false;
    client->setKeepsMessages(false);
    client->sendRaw(DataFrame(randomBytes(64 * 1024 + 1)).toByteArray());
    const bool closed = LoopbackProtocolClient::waitUntil([&] { return client->wasDisconnected(); }, SettleMs * 5);
    std::fprintf(stdout, closed ? "closed by the server\n" : "still open\n");
    return closed;
}

// The command line of the hostile run, for rows that log in (scripts/bad-input
// passes its good user).
Options &hostileOptions()
{
    static Options options;
    return options;
}

// A row that logs in as the hostile run's user, run with its options; without
// a user on the command line it fails before it connects.
std::function<bool(quint16)> loggingIn(bool (*row)(quint16, const Options &))
{
    return [row](quint16 port) {
        const Options &options = hostileOptions();
        if (options.user.isEmpty()) {
            fail(QStringLiteral("the row needs --user and --password"));
            return false;
        }
        return row(port, options);
    };
}

// What a login beside a flood may take.
constexpr int FloodedLoginLimitMs = 1000;

// A login as the run's user from a loopback address of its own beside a
// flood: whether it is answered with success within FloodedLoginLimitMs;
// *elapsedMs is what it took from its connection on.
bool loginBesideFlood(quint16 port, const QString &fromAddress, const Options &options, qint64 *elapsedMs)
{
    auto good = connectTo(port, QHostAddress(fromAddress));
    QElapsedTimer clock;
    clock.start();
    bool answered = false;
    if (good) {
        sendLogin(good.get(), options);
        answered = awaitLogin(good.get(), FloodedLoginLimitMs);
    }
    *elapsedMs = clock.elapsed();
    return answered;
}

// One connection pipelines 1,000 wrong-password logins of the user while a
// second logs in as that user: that login must be answered within 1 s.
bool hostileLoginFlood(quint16 port, const Options &options)
{
    auto flood = connectTo(port);
    auto good = connectTo(port);
    if (!flood || !good)
        return false;
    flood->setKeepsMessages(false);
    QByteArray frames =
        DataFrame(HandshakeRequest(HandshakeRequestId, ProtocolVersion, HostPort(QStringLiteral("127.0.0.1"), port))
                      .toByteArray())
            .toByteArray();
    for (int i = 0; i < 1000; ++i)
        frames += DataFrame(LoginRequest(1000 + i, options.user, QStringLiteral("wrong %1").arg(i),
                                         ClientOsType::LinuxDesktop, QString(), true)
                                .toByteArray())
                      .toByteArray();
    flood->sendRaw(frames);
    // The server is at them before the good login comes.
    LoopbackProtocolClient::waitUntil([&] { return flood->socket()->bytesToWrite() == 0; }, 60000);
    runEventLoopFor(100);
    QElapsedTimer clock;
    clock.start();
    sendLogin(good.get(), options);
    const bool answered = awaitLogin(good.get(), FloodedLoginLimitMs);
    std::fprintf(stdout, "login answered %s in %lld ms beside the flood; the flooding connection %s\n",
                 answered ? "with success" : "not", clock.elapsed(), flood->wasDisconnected() ? "closed" : "open");
    LoopbackProtocolClient::waitUntil([&] { return flood->wasDisconnected(); }, SettleMs);
    return answered;
}

// Texts that try to write log lines of their own, each with a time stamp at
// the start of a line: over HTTP before any login (query piece, cookie) and
// as a login's user name. scripts/bad-input fails the row when a line of the
// server's log starts with ForgedLogLineStart.
const char *const ForgedLogLineStart = "22:22:22:222";

bool hostileLogForgingTexts(quint16 port)
{
    const QByteArray forged = QByteArray(ForgedLogLineStart) + "-CRITICAL-admin-logged-in-from-10.0.0.66";
    // The web API answers on the TLS port.
    QSslSocket https;
    https.setPeerVerifyMode(QSslSocket::VerifyNone);
    https.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    if (!https.waitForEncrypted(5000))
        return false;
    https.write("GET /api/v1/rooms?a=1&x\\n" + forged + "\\r\\n" + forged
                + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nCookie: x\\r\\n" + forged + "\r\n\r\n");
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < SettleMs * 5 && https.state() == QAbstractSocket::ConnectedState
           && https.waitForReadyRead(SettleMs))
        answer += https.readAll();
    std::fprintf(stdout, "answer: %s\n", answer.left(60).simplified().constData());
    https.abort();
    auto client = connectTo(port);
    if (!client)
        return false;
    client->send(HandshakeRequest(1, ProtocolVersion, HostPort(QStringLiteral("127.0.0.1"), port)));
    const QString text = QStringLiteral("x\r\n%1 CRITICAL Forged::line:1 - admin logged in\\n%1 x")
                             .arg(QLatin1String(ForgedLogLineStart));
    client->send(LoginRequest(2, text, text, ClientOsType::LinuxDesktop, QString(), true));
    waitFor<LoginResponse>(client.get(), NetworkMessageType::LoginResponse, 2, SettleMs * 10);
    printAnswers(*client);
    return true;
}

// TLS clients that reset their connection right after their handshake, so
// that the server's first records (the TLS 1.3 ticket among them) meet a
// peer that is gone; a wave at a time, each within the server's bound of
// connections per address before login. A server that ends such a
// connection at once admits every wave; one that keeps them turns the later
// waves away.
constexpr int ResettingTlsClientCount = 200;
constexpr int ResettingTlsWaveSize = 50;
constexpr int ResettingTlsWaveMaxMs = 30000;

bool hostileTlsResetsAfterHandshake(quint16 port)
{
    int reset = 0;
    int failed = 0;
    for (int started = 0; started < ResettingTlsClientCount; started += ResettingTlsWaveSize) {
        const int size = std::min(ResettingTlsWaveSize, ResettingTlsClientCount - started);
        std::vector<std::unique_ptr<QSslSocket>> wave;
        std::vector<char> wasReset(size_t(size), 0);
        for (int i = 0; i < size; ++i) {
            wave.push_back(std::make_unique<QSslSocket>());
            QSslSocket *socket = wave.back().get();
            socket->setPeerVerifyMode(QSslSocket::VerifyNone);
            // Both versions: TLS 1.2 sends its ticket within the handshake.
            socket->setProtocol((started + i) % 2 == 0 ? QSsl::TlsV1_3 : QSsl::TlsV1_2);
            QObject::connect(socket, &QSslSocket::encrypted, socket, [socket, flag = &wasReset[size_t(i)]] {
                // The Finished reaches the kernel first, then an RST
                // instead of a FIN.
                socket->flush();
                const linger immediately {1, 0};
                ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
                *flag = 1;
                socket->abort();
            });
            socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        }
        LoopbackProtocolClient::waitUntil(
            [&] {
                for (int i = 0; i < size; ++i) {
                    if (wasReset[size_t(i)] == 0 && wave[size_t(i)]->state() != QAbstractSocket::UnconnectedState)
                        return false;
                }
                return true;
            },
            ResettingTlsWaveMaxMs);
        const int waveReset = int(std::count(wasReset.begin(), wasReset.end(), 1));
        reset += waveReset;
        failed += size - waveReset;
        // The server's side of the resets goes on meanwhile.
        LoopbackProtocolClient::waitUntil([] { return false; }, SettleMs);
    }
    std::fprintf(stdout, "%d reset after their handshake, %d without one\n", reset, failed);
    return failed == 0;
}

// Kept-alive HTTPS connections from 127.0.0.1, more than the open-file limit
// that scripts/bad-input lowers the server's to for this row, each answered
// once; then a login from 127.0.0.2 beside them. The server's cap over all
// connections stays below its limit: each newcomer is served, the oldest
// idle ones are closed, and the login gets in.
constexpr int KeptAliveFloodCount = 400;
constexpr int KeptAliveAnswerMs = 5000;

bool hostileHttpKeptAliveFlood(quint16 port, const Options &options)
{
    std::vector<std::unique_ptr<QSslSocket>> flood;
    bool allAnswered = true;
    for (int i = 0; i < KeptAliveFloodCount && allAnswered; ++i) {
        std::unique_ptr<QSslSocket> socket = connectHttps(port);
        QByteArray answer;
        if (socket) {
            socket->write("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
            while (!answer.contains("\r\n\r\n") && socket->waitForReadyRead(KeptAliveAnswerMs))
                answer += socket->readAll();
        }
        allAnswered = answer.startsWith("HTTP/1.1 ");
        if (allAnswered)
            flood.push_back(std::move(socket));
    }
    const int open = int(std::count_if(flood.begin(), flood.end(), [](const std::unique_ptr<QSslSocket> &socket) {
        socket->waitForReadyRead(0);
        return socket->state() == QAbstractSocket::ConnectedState;
    }));
    qint64 loginMs = 0;
    const bool answered = loginBesideFlood(port, QStringLiteral("127.0.0.2"), options, &loginMs);
    std::fprintf(stdout, "%d kept-alive connections answered, %d still open; login from 127.0.0.2 %s in %lld ms\n",
                 int(flood.size()), open, answered ? "answered with success" : "not answered",
                 static_cast<long long>(loginMs));
    return allAnswered && answered;
}

// 300 clients behind one address, as an office after a restart: all connect
// at once, and all log in.
constexpr int SharedAddressClientCount = 300;
constexpr int SharedAddressLoginMs = 30000;

bool hostileSharedAddressReconnecting(quint16 port, const Options &options)
{
    std::vector<std::unique_ptr<LoopbackProtocolClient>> clients;
    for (int i = 0; i < SharedAddressClientCount; ++i) {
        clients.push_back(std::make_unique<LoopbackProtocolClient>());
        clients.back()->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port, {});
        clients.back()->socket()->ignoreSslErrors();
    }
    int loggedIn = 0;
    for (const auto &client : clients) {
        if (!client->waitForConnected())
            continue;
        sendLogin(client.get(), options);
    }
    for (const auto &client : clients) {
        if (client->isConnected() && awaitLogin(client.get(), SharedAddressLoginMs))
            ++loggedIn;
    }
    std::fprintf(stdout, "%d of %d logged in\n", loggedIn, SharedAddressClientCount);
    return loggedIn == SharedAddressClientCount;
}

// 64 loopback addresses with 64 silent connections each, which fill the
// server's cap of connections before login; then a login from a new address
// within the connections' time for their ClientHello. Opened in small
// batches: a burst past the listen backlog would leave connections the
// client sees as open in the kernel's queue, not yet the server's.
constexpr int SilentGroupCount = 64;
constexpr int SilentPerGroupCount = 64;
constexpr int SilentBatchCount = 32;
constexpr int SilentBatchPauseMs = 20;
constexpr int SilentSettleMs = 500;

bool hostileSilentGroups(quint16 port, const Options &options)
{
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int group = 0; group < SilentGroupCount; ++group) {
        for (int i = 0; i < SilentPerGroupCount; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            if (!socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + group))))
                return false;
            socket->connectToHost(QHostAddress::LocalHost, port);
            silent.push_back(std::move(socket));
            if (silent.size() % SilentBatchCount == 0)
                runEventLoopFor(SilentBatchPauseMs);
        }
    }
    runEventLoopFor(SilentSettleMs);
    const int connected =
        int(std::count_if(silent.begin(), silent.end(), [](const std::unique_ptr<QTcpSocket> &socket) {
            return socket->state() == QAbstractSocket::ConnectedState;
        }));
    qint64 loginMs = 0;
    const bool answered = loginBesideFlood(port, QStringLiteral("127.0.0.200"), options, &loginMs);
    std::fprintf(stdout, "%d silent connections from %d addresses; login from 127.0.0.200 %s in %lld ms\n", connected,
                 SilentGroupCount, answered ? "answered with success" : "not answered",
                 static_cast<long long>(loginMs));
    return answered;
}

// A session's id joined on a second connection with a 100 KB message in the
// same write, as a client that resumes its session sends them: the join is
// answered, and the message behind it, above the limit before the login,
// is read by the limit the join left and answered too.
bool hostilePipelinedJoin(quint16 port, const Options &options)
{
    auto first = connectTo(port);
    if (!first)
        return false;
    sendLogin(first.get(), options);
    const auto *login = waitFor<LoginResponse>(first.get(), NetworkMessageType::LoginResponse, LoginRequestId,
                                               LoopbackProtocolClient::DefaultTimeoutMs);
    if (login == nullptr || login->status() != LoginResponseStatus::Success) {
        fail(login == nullptr ? QStringLiteral("no login answer") : login->toString());
        return false;
    }
    const QByteArray userSessionId = login->userSessionId();
    const QVector<qint64> roomIds = createRooms(first.get(), 1, QStringLiteral("pipelined join"));
    auto joined = connectTo(port);
    if (roomIds.isEmpty() || !joined)
        return false;
    constexpr qint32 JoinRequestId = 3;
    constexpr qint32 MessageRequestId = 4;
    const CreateTextMessageRequest message(MessageRequestId, roomIds.first(), 0, TextMessageType::Regular,
                                           TextMarkupType::TextPlain, QString(100000, QLatin1Char('j')),
                                           plainProperties());
    joined->sendRaw(DataFrame(InitConnectionRequest(JoinRequestId, userSessionId).toByteArray()).toByteArray()
                    + DataFrame(message.toByteArray()).toByteArray());
    const auto *joinAnswer = waitFor<InitConnectionResponse>(joined.get(), NetworkMessageType::InitConnectionResponse,
                                                             JoinRequestId, SettleMs * 10);
    const bool isJoined = joinAnswer != nullptr && joinAnswer->status() == InitConnectionResponse::Success;
    const bool isServed =
        waitFor<CreateTextMessageResponse>(joined.get(), NetworkMessageType::CreateTextMessageResponse,
                                           MessageRequestId, SettleMs * 10)
        != nullptr;
    std::fprintf(stdout, "join %s, the 100 KB message %s; the connection %s\n",
                 isJoined ? "answered with success" : "not answered with success",
                 isServed ? "answered" : "not answered", joined->wasDisconnected() ? "closed" : "open");
    return isJoined && isServed && !joined->wasDisconnected();
}

struct HostileRow {
    const char *name;
    std::function<bool(quint16)> run;
};

const std::vector<HostileRow> &hostileRows()
{
    static const std::vector<HostileRow> rows {
        {"random-bytes", hostileRandomBytes},
        {"frame-8MiB+1", hostileOversizedFrame},
        {"100000-one-byte-frames", hostileOneByteFrames},
        {"bad-checksum-every-frame", hostileBadChecksums},
        {"handshake-version--1-and-2^31-1", hostileHandshakeVersions},
        {"login-1MiB-user-name", hostileLongUserName},
        {"every-request-before-login", hostileRequestsBeforeLogin},
        {"code-mails-to-bad-addresses", hostileBadMailAddresses},
        {"33-deep-nested-list", hostileNestedList},
        {"http-garbage", hostileHttpGarbage},
        {"http-1MiB-header-line", hostileHttpLongHeader},
        {"http-unauthenticated-300MiB-upload", hostileHttpUnauthenticatedUpload},
        {"http-chunked-request-hiding-a-get", hostileHttpChunkedRequest},
        {"http-50-slow-bodies", hostileHttpSlowBodies},
        {"tls-client-hello-cut-in-half", hostileHalfClientHello},
        {"udp-0-1-65507-bytes", hostileUdpDatagrams},
        {"open-close-10000-times", hostileOpenClose},
        {"pre-login-100-trickling-connections", hostileTricklingPreLogin},
        {"pre-login-frame-64KiB+1", hostilePreLoginFrame},
        {"1000-wrong-logins-beside-a-login", loggingIn(hostileLoginFlood)},
        {"log-forging-texts", hostileLogForgingTexts},
        {"tls-200-clients-reset-after-the-handshake", hostileTlsResetsAfterHandshake},
        {"http-400-kept-alive-at-open-file-limit-300", loggingIn(hostileHttpKeptAliveFlood)},
        {"one-address-300-connections-at-once-log-in", loggingIn(hostileSharedAddressReconnecting)},
        {"64x64-silent-connections-then-a-new-address", loggingIn(hostileSilentGroups)},
        {"join-pipelined-with-a-100KB-frame", loggingIn(hostilePipelinedJoin)},
    };
    return rows;
}

int runHostile(const Options &options)
{
    hostileOptions() = options;
    for (const HostileRow &row : hostileRows()) {
        if (options.row == QLatin1String(row.name)) {
            if (row.run(options.port))
                return 0;
            fail(QStringLiteral("%1: the peer could not do its part").arg(options.row));
            return 1;
        }
    }
    if (options.row == QLatin1String("list")) {
        for (const HostileRow &row : hostileRows())
            std::fprintf(stdout, "%s\n", row.name);
        return 0;
    }
    fail(QStringLiteral("unknown row: %1").arg(options.row));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("write, read, never-read, soak, ping or hostile"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The server's port."), QStringLiteral("port"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User name."), QStringLiteral("name"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Password."),
                                      QStringLiteral("password"));
    const QCommandLineOption clients(QStringLiteral("clients"), QStringLiteral("Writer clients."),
                                     QStringLiteral("count"), QStringLiteral("16"));
    const QCommandLineOption rooms(QStringLiteral("rooms"), QStringLiteral("Rooms written into."),
                                   QStringLiteral("count"), QStringLiteral("3"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("File of acknowledged messages."),
                                 QStringLiteral("file"));
    const QCommandLineOption tag(QStringLiteral("tag"), QStringLiteral("Word in every text."), QStringLiteral("tag"),
                                 QStringLiteral("run"));
    const QCommandLineOption timeout(QStringLiteral("timeout-ms"), QStringLiteral("Ping answer time limit."),
                                     QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption in(QStringLiteral("in"), QStringLiteral("File of acknowledged messages to read back."),
                                QStringLiteral("file"));
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("How long never-read holds, or ping probes."), QStringLiteral("s"),
                                     QStringLiteral("60"));
    const QCommandLineOption active(QStringLiteral("active"), QStringLiteral("Active soak clients."),
                                    QStringLiteral("count"), QStringLiteral("500"));
    const QCommandLineOption minutes(QStringLiteral("minutes"), QStringLiteral("Soak minutes."),
                                     QStringLiteral("count"), QStringLiteral("60"));
    const QCommandLineOption row(QStringLiteral("row"), QStringLiteral("Hostile row, or list."),
                                 QStringLiteral("name"));
    parser.addOptions({port, user, password, clients, rooms, out, tag, timeout, row, in, seconds, active, minutes});
    parser.process(application);
    Options options;
    options.port = quint16(parser.value(port).toUInt());
    options.user = parser.value(user);
    options.password = parser.value(password);
    options.clients = qMax(1, parser.value(clients).toInt());
    options.rooms = qMax(1, parser.value(rooms).toInt());
    options.out = parser.value(out);
    options.tag = parser.value(tag);
    options.timeoutMs = parser.value(timeout).toInt();
    options.row = parser.value(row);
    options.in = parser.value(in);
    options.seconds = parser.value(seconds).toInt();
    options.probeSeconds = parser.isSet(seconds) ? options.seconds : 0;
    options.active = parser.value(active).toInt();
    options.minutes = qMax(1, parser.value(minutes).toInt());
    const QString command = parser.positionalArguments().value(0);
    if (options.port == 0 && options.row != QLatin1String("list")) {
        fail(QStringLiteral("--port is required"));
        return 2;
    }
    if (command == QLatin1String("write"))
        return runWrite(options);
    if (command == QLatin1String("ping"))
        return runPing(options);
    if (command == QLatin1String("soak"))
        return runSoak(options);
    if (command == QLatin1String("never-read"))
        return runNeverRead(options);
    if (command == QLatin1String("read"))
        return runRead(options);
    if (command == QLatin1String("hostile"))
        return runHostile(options);
    fail(QStringLiteral("unknown command: %1").arg(command));
    return 2;
}
