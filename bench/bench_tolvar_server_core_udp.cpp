// The UDP media relay under load. The relay runs in a child of this program
// ("--serve udp TALKERS LISTENERS") inside the server core, with one room of
// all its users and a session of each made there; the child prints each
// session's user id, id, hash and key, and the load client here seals with
// them. Beside it, a plain forward loop in this program on POSIX sockets
// receives each datagram and sends it unchanged to each of the same
// listeners (no crypto, no Qt), with datagrams of the same sizes.
#include "client_server_protocol/audio_frame_event.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/transmit_audio_frame_command.h"
#include "tolvar_server_core/tolvar_server.h"
#include "tolvar_server_core/user_session.h"
#include "tolvar_server_core/user_session_pool.h"
#include "udp_datagram_processor/impl/udp_connection.h"
#include "udp_datagram_processor/impl/udp_connection_pool.h"
#include "udp_datagram_processor/impl/udp_datagram_processor_impl.h"
#include "udp_datagram_processor/impl/udp_datagram_processor_thread.h"
#include "udp_datagram_processor/udp_datagram_processor.h"
#include "vudov_core/arg_list.h"
#include "vudov_network/aes_crypt.h"

#include "engine/impl/engine_impl.h"

#include "bench_one_room_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

using namespace client_server_protocol;

// Has external linkage, unlike the rest of this file, so another source file can call it. The
// arguments are the talker count, then the listener count; toInt() turns a missing or unreadable
// one into 0.
int serveUdpRelay(const QStringList &arguments);

namespace {

// The engine is opened with this room and each session's summary names it, so both must use the
// same id for frames to find their listeners.
constexpr qint64 RoomId = 1;
// Must be at least 8, because the send time is written over the start of the frame.
constexpr int FrameSize = 160;
// Length of one run. Each benchmark makes two, first through the relay and then through the plain
// loop, so the time spent is at least double.
constexpr int UnthrottledSeconds = 5;
constexpr int PacedSeconds = 60;
constexpr int PacedTalkers = 20;
constexpr int PacedFramesPerSecond = 50;
constexpr int GuardReportIntervalMs = 1000;

// Frames are stamped and timed in the same process even when they pass through the child, so one
// monotonic clock serves both ends and no clocks need matching.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- The child: the server core with the relay ----

std::unique_ptr<engine_impl::EngineImpl> openRelayEngine(const QString &path, int userCount)
{
    return bench_one_room_engine::open(path, userCount, RoomId);
}

// The guard's table bytes and entries over the sessions that talked (a
// listener sent one datagram).
QString guardFigures(TolvarServer *server, int userCount)
{
    using namespace udp_datagram_processor_impl;
    UdpDatagramProcessorImpl *impl =
        server->udpDatagramProcessor()->udpDatagramProcessorThread()->udpDatagramProcessorImpl();
    QString figures;
    // The pool is read on the thread that impl lives in, while this thread waits. That is why
    // capturing locals by reference works, and why calling this from impl's own thread would
    // deadlock.
    QMetaObject::invokeMethod(
        impl,
        [&] {
            qint64 bytes = 0;
            qint64 entries = 0;
            int sessions = 0;
            for (int userId = 1; userId <= userCount; ++userId) {
                for (UdpConnection *connection : impl->udpConnectionPool()->udpConnectionsByUserId(userId)) {
                    // Leaves out the listeners, whose small tables would pull the averages down:
                    // with 20 talkers and 50 listeners, at most 20 sessions are counted.
                    if (connection->seenIvs().count() <= 1)
                        continue;
                    bytes += connection->seenIvs().allocatedBytes();
                    entries += connection->seenIvs().count();
                    ++sessions;
                }
            }
            // Four fields parted by single spaces; RelayChild::readLines() takes the line only in
            // this shape.
            figures = QStringLiteral("GUARD %1 %2 %3").arg(bytes).arg(entries).arg(sessions);
        },
        Qt::BlockingQueuedConnection);
    return figures;
}

} // namespace

// Users 1 to TALKERS talk to the room, the next LISTENERS listen in it.
int serveUdpRelay(const QStringList &arguments)
{
    const int talkers = arguments.value(0).toInt();
    const int listeners = arguments.value(1).toInt();
    // Declared before the engine and the server, so a normal return destroys it after them, when
    // the database in it is no longer in use.
    QTemporaryDir folder;
    const auto engine =
        openRelayEngine(folder.filePath(QStringLiteral("tolvar_server_database_v9.db")), talkers + listeners);
    if (!engine)
        return 1;
    // Port 0 lets the system pick a free port; the number is read back from hostPort() and printed
    // for the parent.
    TolvarServer server(HostPort(QStringLiteral("127.0.0.1"), 0), false, engine.get(), nullptr);
    server.restart();
    QList<UserSession *> sessions;
    // Ids run from 1 with the talkers first. Both processes tell a talker from a listener by
    // comparing the id with the talker count, so this order must stay.
    for (int userId = 1; userId <= talkers + listeners; ++userId)
        sessions << server.userSessionPool()->createUserSession(userId, ClientOsType::Windows, QString(), false);
    // The keys come in a later turn of the event loop.
    const auto keysMade = [&] {
        for (UserSession *session : sessions) {
            if (session->udpCryptKey().isEmpty())
                return false;
        }
        return true;
    };
    // exec() has not started yet, so events are run by hand here. Printing sooner would hand the
    // parent empty keys.
    while (!keysMade())
        QCoreApplication::processEvents();
    // From here standard output is a line protocol read by RelayChild: PORT, one SESSION per user,
    // READY, then a GUARD line at each interval.
    printf("PORT %u\n", unsigned(server.hostPort().port()));
    for (UserSession *session : sessions) {
        const bool isTalker = session->userId() <= talkers;
        // A talker gets the room in the second list only, a listener in the first only. This is
        // set before READY is printed, so the parent cannot start sending before the roles are
        // given.
        session->setUserIntercomSummary(
            UserIntercomSummary(session->userId(), isTalker ? QVector<qint64>() : QVector<qint64> {RoomId},
                                isTalker ? QVector<qint64> {RoomId} : QVector<qint64>(), {}, {}));
        // Hex keeps spaces and line breaks out of the binary values, so the parent can split the
        // line on spaces.
        printf("SESSION %lld %s %s %s\n", static_cast<long long>(session->userId()),
               session->userSessionId().toHex().constData(), session->userSessionIdHash().toHex().constData(),
               session->udpCryptKey().toHex().constData());
    }
    printf("READY\n");
    // Output to a pipe is held back in a block buffer; without the flush the parent would wait for
    // READY until its timeout.
    fflush(stdout);
    QTimer report;
    // The references stay valid because exec() runs inside this function's frame.
    QObject::connect(&report, &QTimer::timeout, [&] {
        printf("%s\n", qPrintable(guardFigures(&server, talkers + listeners)));
        fflush(stdout);
    });
    report.start(GuardReportIntervalMs);
    return QCoreApplication::exec();
}

namespace {

// ---- The benchmark side ----

struct SessionKeys {
    // The hash travels in clear beside the sealed part, the id goes inside it, and the key does
    // the sealing.
    qint64 userId = 0;
    QByteArray id;
    QByteArray hash;
    QByteArray key;
};

// The relay child, killed when this goes.
class RelayChild {
public:
    // Blocks until the child prints READY, exits, or stays silent for 15 seconds. It does not
    // report failure itself, so callers must check isReady().
    RelayChild(int talkers, int listeners)
    {
        // Errors of the child show up in this program's error output, while its standard output
        // stays piped for the protocol.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--serve"), QStringLiteral("udp"), QString::number(talkers), QString::number(listeners)});
        while (m_process.state() != QProcess::NotRunning && !m_ready) {
            // The timeout applies to each wait, not to the whole start, so a child that keeps
            // printing may take longer in total.
            if (!m_process.canReadLine() && !m_process.waitForReadyRead(15000))
                break;
            readLines();
        }
    }
    ~RelayChild()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool isReady() const { return m_ready && m_port != 0; }
    quint16 port() const { return m_port; }
    const std::vector<SessionKeys> &sessions() const { return m_sessions; }
    // The last "GUARD bytes entries sessions" line.
    QList<qint64> guard()
    {
        // Nothing reads the pipe while run() is busy, so a minute of GUARD lines can be waiting.
        // This pulls them in, or waits up to two intervals for one, and readLines() then keeps the
        // last.
        m_process.waitForReadyRead(2 * GuardReportIntervalMs);
        readLines();
        return m_guard;
    }

private:
    void readLines()
    {
        while (m_process.canReadLine()) {
            // value(0) gives an empty array when the field is missing, and the size checks below
            // come before the indexed access, so an odd line is ignored.
            const QList<QByteArray> parts = m_process.readLine().trimmed().split(' ');
            if (parts.value(0) == "PORT") {
                m_port = quint16(parts.value(1).toUInt());
            } else if (parts.value(0) == "SESSION" && parts.size() == 5) {
                m_sessions.push_back({parts[1].toLongLong(), QByteArray::fromHex(parts[2]),
                                      QByteArray::fromHex(parts[3]), QByteArray::fromHex(parts[4])});
            } else if (parts.value(0) == "READY") {
                m_ready = true;
            } else if (parts.value(0) == "GUARD" && parts.size() == 4) {
                m_guard = {parts[1].toLongLong(), parts[2].toLongLong(), parts[3].toLongLong()};
            }
        }
    }

    QProcess m_process;
    quint16 m_port = 0;
    bool m_ready = false;
    std::vector<SessionKeys> m_sessions;
    // Empty until the first GUARD line arrives, then always bytes, entries and sessions in that
    // order.
    QList<qint64> m_guard;
};

// Port and address are stored in network byte order, so callers pass ports in host order.
sockaddr_in loopback(quint16 port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A UDP socket on 127.0.0.1 at a free port. A listener's asks for a large
// receive buffer, so that the measuring side drops nothing; the forward
// loop's keeps the default, as the relay's does.
class PosixSocket {
public:
    explicit PosixSocket(bool isListener = false)
        : m_fd(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        if (isListener) {
            int buffer = 4 * 1024 * 1024;
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        }
        // Binding to port 0 makes the system choose; getsockname() then overwrites the address
        // with the chosen port, so m_port can only be read after it.
        sockaddr_in address = loopback(0);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~PosixSocket() { ::close(m_fd); }
    // A copy would close the same descriptor a second time.
    PosixSocket(const PosixSocket &) = delete;
    PosixSocket &operator=(const PosixSocket &) = delete;

    int fd() const { return m_fd; }
    quint16 port() const { return m_port; }
    // The result of the send is not passed on. run() counts the datagram as sent either way, so
    // one the system refuses appears as loss.
    void sendTo(const QByteArray &bytes, quint16 port) const
    {
        const sockaddr_in address = loopback(port);
        ::sendto(m_fd, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<const sockaddr *>(&address),
                 sizeof address);
    }

private:
    int m_fd;
    quint16 m_port = 0;
};

// The baseline: receives each datagram and sends it unchanged to each
// listener, until stopped.
class PlainForwarder {
public:
    // The ports are captured by value, because the thread outlives the temporary vector that
    // callers pass in.
    explicit PlainForwarder(const std::vector<quint16> &listenerPorts)
        : m_thread([this, listenerPorts] {
            std::vector<sockaddr_in> targets;
            for (quint16 port : listenerPorts)
                targets.push_back(loopback(port));
            char buffer[2048];
            pollfd entry {m_socket.fd(), POLLIN, 0};
            while (!m_stop.load()) {
                // The 50 ms timeout bounds how long the thread takes to notice m_stop when no
                // datagrams come.
                if (::poll(&entry, 1, 50) <= 0)
                    continue;
                // Does not block even if poll() reported data that is gone by now; a blocking call
                // could hang here and keep the destructor waiting in join().
                const ssize_t size = ::recv(m_socket.fd(), buffer, sizeof buffer, MSG_DONTWAIT);
                if (size <= 0)
                    continue;
                for (const sockaddr_in &target : targets)
                    ::sendto(m_socket.fd(), buffer, size_t(size), 0, reinterpret_cast<const sockaddr *>(&target),
                             sizeof target);
            }
        })
    {
    }
    ~PlainForwarder()
    {
        // The flag must be set before the join, or the loop would never end. The socket is closed
        // only after this body, when the thread no longer uses it.
        m_stop = true;
        m_thread.join();
    }
    quint16 port() const { return m_socket.port(); }

private:
    // The socket and the flag are declared before the thread, so both are ready when it starts
    // running.
    PosixSocket m_socket;
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
};

// The frame's first 8 bytes: the send time.
QByteArray frameAt(qint64 sentNs)
{
    // With 160 bytes, 8 carry the time and 152 stay as filler. The fixed byte order matches the
    // read in sentNsOf().
    QByteArray frame(FrameSize, 'a');
    qToLittleEndian<qint64>(sentNs, frame.data());
    return frame;
}

// Builds two layers: the outer list holds the session's hash and a sealed block, and the block
// holds the session's id and the message. The hash stays readable, so a receiver can look up the
// key before opening the block.
QByteArray sealedDatagram(AesCrypt *crypt, const SessionKeys &session, const NetworkMessage &message)
{
    ArgList inner;
    inner.appendByteArray(session.id);
    inner.appendByteArray(message.toByteArray());
    ArgList outer;
    outer.appendByteArray(session.hash);
    outer.appendByteArray(crypt->encrypt(inner.toByteArray(), session.key));
    return outer.toByteArray();
}

// The send time in a datagram that reached a listener: relayed (sealed with
// the listener's key) or forwarded as the talker sent it.
qint64 sentNsOf(AesCrypt *crypt, const QByteArray &datagram, const QByteArray &listenerKey,
                const QHash<QByteArray, QByteArray> &talkerKeysByHash)
{
    ArgList list;
    QByteArray serialized;
    // An empty map means the relay run, where the whole datagram is one sealed block. Otherwise
    // the talker's outer layer is still there, and its hash selects that talker's key.
    if (talkerKeysByHash.isEmpty()) {
        if (!ArgList::fromByteArray(crypt->decrypt(datagram, listenerKey), &list))
            return -1;
    } else {
        ArgList outer;
        QByteArray hash;
        QByteArray sealed;
        if (!ArgList::fromByteArray(datagram, &outer) || !outer.getByteArray(0, &hash)
            || !outer.getByteArray(1, &sealed)
            || !ArgList::fromByteArray(crypt->decrypt(sealed, talkerKeysByHash.value(hash)), &list))
            return -1;
    }
    // The message is the second item of the inner list in both forms.
    if (!list.getByteArray(1, &serialized))
        return -1;
    const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(serialized));
    if (!message)
        return -1;
    // Stays empty for other message types, so the size test at the end turns them into -1 like any
    // datagram that cannot be read.
    QByteArray frame;
    if (message->type() == NetworkMessageType::AudioFrameEvent)
        frame = static_cast<const AudioFrameEvent &>(*message).serializedAudioFrame();
    else if (message->type() == NetworkMessageType::TransmitAudioFrameCommand)
        frame = static_cast<const TransmitAudioFrameCommand &>(*message).serializedAudioFrame();
    return frame.size() >= 8 ? qFromLittleEndian<qint64>(frame.constData()) : -1;
}

// One datagram sent should be received once per listener, so received is compared with sent times
// the listener count. Latencies are filled in paced runs only.
struct RunResult {
    qint64 sent = 0;
    qint64 received = 0;
    double seconds = 0;
    std::vector<qint64> latenciesNs;
};

// Talkers send to the target port, unthrottled or at a pace, for the
// seconds; listeners count what reaches them and, when timed, read the send
// time of each. The listeners' addresses must be known to the target.
RunResult run(const std::vector<SessionKeys> &talkers, const std::vector<SessionKeys> &listeners,
              const std::vector<std::unique_ptr<PosixSocket>> &listenerSockets, quint16 targetPort, bool isRelay,
              int framesPerSecond, int seconds)
{
    RunResult result;
    std::atomic<bool> stop {false};
    std::atomic<qint64> received {0};
    // A pace of 0 means unthrottled: no waiting between rounds and no latency readings.
    const bool timed = framesPerSecond > 0;
    QHash<QByteArray, QByteArray> talkerKeysByHash;
    if (!isRelay) {
        for (const SessionKeys &talker : talkers)
            talkerKeysByHash.insert(talker.hash, talker.key);
    }
    // Until the join, only this thread touches result.latenciesNs, while the sending thread writes
    // sent and seconds; that split is what lets them share result without a lock.
    std::thread receiver([&] {
        AesCrypt crypt;
        std::vector<pollfd> entries;
        // Entry i is the socket of listeners[i], whose key opens what arrives there; setUp() fills
        // both in the same order.
        for (const auto &socket : listenerSockets)
            entries.push_back({socket->fd(), POLLIN, 0});
        char buffer[2048];
        while (!stop.load()) {
            if (::poll(entries.data(), nfds_t(entries.size()), 50) <= 0)
                continue;
            for (size_t i = 0; i < entries.size(); ++i) {
                if ((entries[i].revents & POLLIN) == 0)
                    continue;
                ssize_t size = 0;
                // Empties the socket before moving on, so a burst does not pile up in its buffer.
                // With nothing left the call returns -1 and ends the loop.
                while ((size = ::recv(entries[i].fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
                    received.fetch_add(1, std::memory_order_relaxed);
                    // Decrypting here would slow the counting, and datagrams could be lost on the
                    // measuring side.
                    if (!timed)
                        continue;
                    // fromRawData() does not copy, so the array is valid only until the next
                    // recv() into buffer; sentNsOf() is finished by then.
                    const qint64 sentNs = sentNsOf(&crypt, QByteArray::fromRawData(buffer, int(size)), listeners[i].key,
                                                   talkerKeysByHash);
                    // The clock is read after the datagram has been opened, so a latency includes
                    // sealing at the talker and opening at the listener, in both runs alike.
                    if (sentNs > 0)
                        result.latenciesNs.push_back(nowNs() - sentNs);
                }
            }
        }
    });
    std::vector<std::unique_ptr<PosixSocket>> talkerSockets;
    for (size_t i = 0; i < talkers.size(); ++i)
        talkerSockets.push_back(std::make_unique<PosixSocket>());
    AesCrypt crypt;
    const qint64 startNs = nowNs();
    const qint64 endNs = startNs + qint64(seconds) * 1000000000;
    // At 50 frames per second this is 20,000,000 ns, one round every 20 ms.
    const qint64 intervalNs = timed ? 1000000000 / framesPerSecond : 0;
    // The end is tested before the wait for the due time. A 60 second run at 50 per second that
    // keeps pace therefore also sends round 3000, due exactly at the end: 3001 rounds, or 60,020
    // datagrams from 20 talkers.
    for (qint64 tick = 0; nowNs() < endNs; ++tick) {
        if (timed) {
            // Due times count from the start, not from the previous round, so a late round does
            // not shift later ones: round 3 is due at 60 ms whatever happened before. Rounds that
            // fall behind are sent without waiting until the pace is regained.
            const qint64 dueNs = startNs + tick * intervalNs;
            while (nowNs() < dueNs)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // All talkers send back to back within a round, so the target gets a burst of one datagram
        // per talker.
        for (size_t i = 0; i < talkers.size(); ++i) {
            talkerSockets[i]->sendTo(sealedDatagram(&crypt, talkers[i], TransmitAudioFrameCommand(frameAt(nowNs()))),
                                     targetPort);
            ++result.sent;
        }
    }
    // Taken before the pause below, so rates are divided by the sending time alone.
    result.seconds = double(nowNs() - startNs) / 1e9;
    // Lets datagrams still on their way arrive and be counted; stopping at once would turn them
    // into loss.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stop = true;
    receiver.join();
    result.received = received.load();
    return result;
}

// The child is declared first and so destroyed last, after the listener sockets are closed.
struct Setup {
    std::unique_ptr<RelayChild> child;
    std::vector<SessionKeys> talkers;
    std::vector<SessionKeys> listeners;
    std::vector<std::unique_ptr<PosixSocket>> listenerSockets;
};

// The child with its sessions; each listener has sent one datagram, so the
// relay knows where it is.
bool setUp(int talkerCount, int listenerCount, Setup *setup)
{
    setup->child = std::make_unique<RelayChild>(talkerCount, listenerCount);
    // Fewer or more sessions than asked for would leave the split below, and the loss figures,
    // wrong.
    if (!setup->child->isReady() || int(setup->child->sessions().size()) != talkerCount + listenerCount)
        return false;
    for (const SessionKeys &session : setup->child->sessions())
        (session.userId <= talkerCount ? setup->talkers : setup->listeners).push_back(session);
    AesCrypt crypt;
    for (const SessionKeys &listener : setup->listeners) {
        setup->listenerSockets.push_back(std::make_unique<PosixSocket>(true));
        // Sent from the socket that will later receive, since its port is the one the relay has to
        // learn.
        setup->listenerSockets.back()->sendTo(sealedDatagram(&crypt, listener, PingRequest(1, 0, 0)),
                                              setup->child->port());
    }
    // Gives the relay time to handle these datagrams; frames sent before it knows a listener's
    // address could not reach that listener.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return true;
}

std::vector<quint16> portsOf(const std::vector<std::unique_ptr<PosixSocket>> &sockets)
{
    std::vector<quint16> ports;
    for (const auto &socket : sockets)
        ports.push_back(socket->port());
    return ports;
}

// Takes the vector by value because it sorts it. With 600 samples it picks index 594, with a
// single one index 0. The result is in microseconds, or -1 without samples.
double p99Us(std::vector<qint64> latenciesNs)
{
    if (latenciesNs.empty())
        return -1;
    std::sort(latenciesNs.begin(), latenciesNs.end());
    return double(latenciesNs[latenciesNs.size() * 99 / 100]) / 1000;
}

void BM_UdpRelayUnthrottled(benchmark::State &state)
{
    const int listenerCount = int(state.range(0));
    RunResult relay;
    RunResult plain;
    for (auto _ : state) {
        Setup setup;
        if (!setUp(1, listenerCount, &setup)) {
            state.SkipWithError("the relay child did not start");
            return;
        }
        // The 0 selects the unthrottled mode, so only counts and seconds come back.
        relay = run(setup.talkers, setup.listeners, setup.listenerSockets, setup.child->port(), true, 0,
                    UnthrottledSeconds);
        // Started only after the relay run, and sends to the same listener sockets, so both
        // targets are measured with the same receiving side.
        const PlainForwarder forwarder(portsOf(setup.listenerSockets));
        plain =
            run(setup.talkers, setup.listeners, setup.listenerSockets, forwarder.port(), false, 0, UnthrottledSeconds);
    }
    const double relayPerSecond = double(relay.received) / relay.seconds;
    const double plainPerSecond = double(plain.received) / plain.seconds;
    state.counters["relay_datagrams_out_per_s"] = relayPerSecond;
    state.counters["plain_datagrams_out_per_s"] = plainPerSecond;
    // Each frame let through goes out once per listener, so dividing gives frames: 50,000
    // datagrams per second to 10 listeners are 5,000 frames.
    state.counters["relay_frames_in_per_s"] = relayPerSecond / listenerCount;
    // Reports 0 instead of dividing by zero when the plain loop delivered nothing.
    state.counters["ratio"] = plainPerSecond > 0 ? relayPerSecond / plainPerSecond : 0;
    state.SetLabel("1 talker unthrottled, datagrams that reached the listeners; goal: ratio >= 0.5");
}
BENCHMARK(BM_UdpRelayUnthrottled)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UdpRelayPaced(benchmark::State &state)
{
    const int listenerCount = int(state.range(0));
    RunResult relay;
    RunResult plain;
    QList<qint64> guard;
    for (auto _ : state) {
        Setup setup;
        if (!setUp(PacedTalkers, listenerCount, &setup)) {
            state.SkipWithError("the relay child did not start");
            return;
        }
        relay = run(setup.talkers, setup.listeners, setup.listenerSockets, setup.child->port(), true,
                    PacedFramesPerSecond, PacedSeconds);
        // Read right after the relay run, while the child is alive and its sessions hold what this
        // load left in them.
        guard = setup.child->guard();
        const PlainForwarder forwarder(portsOf(setup.listenerSockets));
        plain = run(setup.talkers, setup.listeners, setup.listenerSockets, forwarder.port(), false,
                    PacedFramesPerSecond, PacedSeconds);
    }
    // For 60,020 sent to 10 listeners, 600,200 are expected; if 594,198 arrive, the loss is 0.01.
    // A run that sent nothing counts as full loss.
    const auto loss = [listenerCount](const RunResult &result) {
        const double expected = double(result.sent) * listenerCount;
        return expected > 0 ? 1.0 - double(result.received) / expected : 1.0;
    };
    state.counters["relay_loss"] = loss(relay);
    state.counters["relay_p99_us"] = p99Us(relay.latenciesNs);
    state.counters["plain_loss"] = loss(plain);
    state.counters["plain_p99_us"] = p99Us(plain.latenciesNs);
    // Without a GUARD line the list is empty, and the session count is 0 when no session has more
    // than one entry; the two counters are then left out.
    if (guard.size() == 3 && guard[2] > 0) {
        state.counters["guard_bytes_per_talker"] = double(guard[0]) / double(guard[2]);
        state.counters["guard_entries_per_talker"] = double(guard[1]) / double(guard[2]);
    }
    state.SetLabel("20 talkers at 50 frames/s of 160 bytes for 60 s into one room");
}
// 20 talkers at 50 frames per second make 1,000 datagrams per second in, so 10,000 out with 10
// listeners and 50,000 with 50. One iteration is enough, as the run sets its own length.
BENCHMARK(BM_UdpRelayPaced)->Arg(10)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
