// The SVC video relay: 10 senders stream 10 kB frames at 30 per second each
// to a room that 20 sessions watch, over loopback, through the processor and
// the server core. Beside it in the same run, a raw relay: a plain Qt server
// that forwards the same frames' bytes, frame by frame, to 20 loopback
// sockets. Both count frames delivered per second and the 99th percentile
// from the send to the delivery.

#include "client_server_protocol/network_message.h"
#include "client_server_protocol/svc_video_frame_event.h"
#include "client_server_protocol/svc_video_frame_event_confirmation_command.h"
#include "client_server_protocol/transmit_svc_video_frame_request.h"
#include "engine/impl/engine_impl.h"
#include "loopback_protocol_client/loopback_protocol_client.h"
#include "network_message_processor/network_message_processor.h"
#include "persistent_data_entities/svc_video_frame.h"
#include "persistent_data_entities/user_intercom_summary.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/tolvar_server.h"
#include "tolvar_server_core/user_session.h"
#include "tolvar_server_core/user_session_pool.h"
#include "vudov_core/data_frame.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSize>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_one_room_engine.h"
#include "bench_quiet_main.h"

using namespace client_server_protocol;

namespace {

// With 10 senders at one frame per 33 ms for 3000 ms, a run sends about 900 frames. Each of them
// should reach 20 watchers, so about 18,000 deliveries are expected.
constexpr int SenderCount = 10;
constexpr int WatcherCount = 20;
constexpr int FrameBytes = 10 * 1024;
constexpr int FramesPerSecond = 30;
constexpr int StreamMs = 3000;
// After the last frame is sent, how long the deliveries may still come.
constexpr int DrainMs = 3000;
constexpr qint64 RoomId = 1;

// The sequence number is the key that finds a frame's send time again on delivery. The payload is
// filled with its low byte, so frame 256 carries the same bytes as frame 0 and only the number
// tells them apart.
SvcVideoFrame frame(qint32 sequenceNumber)
{
    return SvcVideoFrame(sequenceNumber, false,
                         {SvcVideoFrameLayer(QSize(320, 240), 0, QByteArray(FrameBytes, char(sequenceNumber)))},
                         QSize(320, 240));
}

// The send times of all frames, by sequence number, and the delivery
// latencies.
class Stream {
public:
    // All times are offsets on this one monotonic clock, which works because senders and watchers
    // live in the same process.
    Stream() { m_clock.start(); }

    // The index of the new entry becomes the frame's sequence number: 0 for the first frame, 1 for
    // the next. All senders share one Stream, so numbers are unique across them. The time is taken
    // before the frame is built, so latency includes building and encoding it.
    qint32 sent()
    {
        m_sentAtNs.push_back(m_clock.nsecsElapsed());
        return qint32(m_sentAtNs.size() - 1);
    }
    // Called once per watcher and frame, so one frame normally adds 20 latencies.
    void delivered(qint32 sequenceNumber)
    {
        // The number comes off the wire and is used as an index, hence the check on both ends of
        // the range.
        if (sequenceNumber >= 0 && size_t(sequenceNumber) < m_sentAtNs.size())
            m_latenciesNs.push_back(m_clock.nsecsElapsed() - m_sentAtNs[size_t(sequenceNumber)]);
        m_lastDeliveryNs = m_clock.nsecsElapsed();
    }
    size_t sentCount() const { return m_sentAtNs.size(); }
    size_t deliveredCount() const { return m_latenciesNs.size(); }
    // Counts deliveries, not distinct frames, from the first send to the last delivery. Setup
    // before the first send and idle drain time after the last delivery therefore don't lower the
    // rate. 18,000 deliveries within 3 s give 6000.
    double framesPerSecond() const
    {
        return m_sentAtNs.empty()
                   ? 0
                   : double(m_latenciesNs.size()) / (double(m_lastDeliveryNs - m_sentAtNs.front()) / 1e9);
    }
    // Sorts the latencies in place, so their arrival order is lost afterwards. With 18,000 values
    // the result is the one at index 17,820; with a single value the index is 0, so it stays
    // within the vector. Without deliveries it is -1.
    double p99Ms()
    {
        if (m_latenciesNs.empty())
            return -1;
        std::sort(m_latenciesNs.begin(), m_latenciesNs.end());
        return double(m_latenciesNs[m_latenciesNs.size() * 99 / 100]) / 1e6;
    }

private:
    QElapsedTimer m_clock;
    std::vector<qint64> m_sentAtNs;
    std::vector<qint64> m_latenciesNs;
    qint64 m_lastDeliveryNs = 0;
};

// The initial values mean that a run could not be set up: both relays return a default Result
// then, and BM_SvcRelay recognises it by the negative rate.
struct Result {
    double framesPerSecond = -1;
    double p99Ms = -1;
    double deliveredShare = 0;
};

// Every sender sends a frame each 1/30 s for the streaming time; the result
// once every frame reached every watcher or the drain time is over.
Result stream(std::vector<std::unique_ptr<LoopbackProtocolClient>> &senders, Stream &stream)
{
    std::vector<std::unique_ptr<QTimer>> timers;
    for (auto &sender : senders) {
        auto timer = std::make_unique<QTimer>();
        // Qt's default coarse timer may be off by about 5 percent of the interval, which would
        // blur the frame rate.
        timer->setTimerType(Qt::PreciseTimer);
        LoopbackProtocolClient *client = sender.get();
        // The client is the connection's context object, so the lambda is not called once the
        // client is gone. The send time is recorded while the request's arguments are being built.
        QObject::connect(timer.get(), &QTimer::timeout, client,
                         [client, &stream] { client->send(TransmitSvcVideoFrameRequest(1, frame(stream.sent()))); });
        // Integer division gives 33 ms, so a sender really runs at about 30.3 frames per second.
        timer->start(1000 / FramesPerSecond);
        timers.push_back(std::move(timer));
    }
    // The condition is never true, so this waits the whole streaming time while the timers fire.
    LoopbackProtocolClient::waitUntil([] { return false; }, StreamMs);
    // Sending has to stop before the expected count is taken, or the target would keep growing
    // while the deliveries are awaited.
    timers.clear();
    const size_t expected = stream.sentCount() * WatcherCount;
    // Ends as soon as the last delivery is in. If frames were lost it runs to the full drain time,
    // and the delivered share drops below 1.
    LoopbackProtocolClient::waitUntil([&] { return stream.deliveredCount() >= expected; }, DrainMs);
    Result result;
    result.framesPerSecond = stream.framesPerSecond();
    result.p99Ms = stream.p99Ms();
    result.deliveredShare = expected == 0 ? 0 : double(stream.deliveredCount()) / double(expected);
    return result;
}

// Returns null when the connection fails; both relays then give up with a default Result. Messages
// are taken from the messageDecoded signal, so the client is told not to keep them.
std::unique_ptr<LoopbackProtocolClient> connectedClient(quint16 port)
{
    auto client = std::make_unique<LoopbackProtocolClient>();
    client->setKeepsMessages(false);
    client->connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!client->waitForConnected())
        return nullptr;
    return client;
}

// The server with the processor over a fresh database: the senders (users 1
// to 10) stream to the room, the watchers (11 to 30) watch it; each has one
// session and one client that did the handshake.
Result relayThroughServer()
{
    // Declared before the engine so that it is destroyed after it: the folder is removed only when
    // nothing uses the database any more.
    QTemporaryDir dir;
    const std::unique_ptr<engine_impl::EngineImpl> engine =
        dir.isValid()
            ? bench_one_room_engine::open(dir.filePath(QStringLiteral("db.sqlite")), SenderCount + WatcherCount, RoomId)
            : nullptr;
    if (!engine)
        return {};
    Result result;
    {
        TolvarServer server(HostPort(QStringLiteral("127.0.0.1"), 0), false, engine.get(), nullptr);
        auto *processor = new NetworkMessageProcessor(&server, &server);
        // The path of a frame: a sender's connection, the server's networkMessage signal, the
        // processor, then the watchers' connections.
        QObject::connect(&server, &TolvarServer::networkMessage, processor, &NetworkMessageProcessor::onNetworkMessage);
        QTcpServer listener;
        // Filled in order of creation, which lets the loop below pair each client with its
        // server-side connection.
        std::vector<Connection *> connections;
        QObject::connect(server.connectionPool(), &ConnectionPool::connectionCreated, &listener,
                         [&connections](Connection *connection) { connections.push_back(connection); });
        listener.listen(QHostAddress::LocalHost);
        QObject::connect(&listener, &QTcpServer::newConnection, &listener, [&] {
            while (QTcpSocket *socket = listener.nextPendingConnection()) {
                // A pending socket is a child of the listener and would be deleted with it. Taking
                // the parent away ends that ownership before the pool gets the socket.
                socket->setParent(nullptr);
                server.connectionPool()->createConnection(socket);
            }
        });
        // Declared before the clients, because the watchers' handlers hold a reference to it and
        // the clients must be destroyed first.
        Stream frames;
        std::vector<std::unique_ptr<LoopbackProtocolClient>> senders;
        std::vector<std::unique_ptr<LoopbackProtocolClient>> watchers;
        // Clients are connected strictly one at a time. Only then is the newest connection certain
        // to belong to the client just made.
        for (int id = 1; id <= SenderCount + WatcherCount; ++id) {
            const bool isSender = id <= SenderCount;
            UserSession *session =
                server.userSessionPool()->createUserSession(id, ClientOsType::Windows, QString(), false);
            // The room goes into the last list for a sender and into the one before it for a
            // watcher; this is the only difference between their summaries.
            session->setUserIntercomSummary(isSender ? UserIntercomSummary(id, {}, {}, {}, {RoomId})
                                                     : UserIntercomSummary(id, {}, {}, {RoomId}, {}));
            const size_t before = connections.size();
            auto client = connectedClient(listener.serverPort());
            // The client can be connected before the listener has handed its socket to the pool,
            // so the connection count has to grow past the value taken before connecting.
            if (!client
                || !LoopbackProtocolClient::waitUntil([&] { return connections.size() > before; },
                                                      LoopbackProtocolClient::DefaultTimeoutMs))
                return {};
            // Ties the connection to its session directly on the server side, without any message
            // from the client.
            connections.back()->setUserSessionId(session->userSessionId());
            connections.back()->setClientProtocolVersion(21);
            if (!isSender) {
                // A watcher confirms each frame event, as clients do.
                LoopbackProtocolClient *raw = client.get();
                // The delivery is recorded before the confirmation is sent, so the cost of
                // confirming is not part of that frame's latency. It still loads the server while
                // later frames are relayed.
                QObject::connect(raw, &LoopbackProtocolClient::messageDecoded, raw,
                                 [raw, &frames](const NetworkMessage &message) {
                                     if (message.type() != NetworkMessageType::SvcVideoFrameEvent)
                                         return;
                                     const auto &event = static_cast<const SvcVideoFrameEvent &>(message);
                                     frames.delivered(event.svcVideoFrame().sequenceNumber());
                                     raw->send(SvcVideoFrameEventConfirmationCommand(
                                         event.svcVideoFrameEventId(), QDateTime::currentMSecsSinceEpoch()));
                                 });
            }
            (isSender ? senders : watchers).push_back(std::move(client));
        }
        // The sessions' first UDP keys reach the clients now, not while streaming.
        LoopbackProtocolClient::waitUntil([] { return false; }, 200);
        // The figures are computed inside this call, so closing the clients afterwards cannot
        // change them.
        result = stream(senders, frames);
        senders.clear();
        watchers.clear();
    }
    return result;
}

// The baseline: one plain QTcpServer; the first 20 sockets it accepts watch,
// the next 10 send, and each whole frame a sender's bytes hold is written
// to every watcher as it is.
Result rawRelay()
{
    QTcpServer listener;
    // No port is given, so the system picks a free one, which the clients read back through
    // serverPort.
    if (!listener.listen(QHostAddress::LocalHost))
        return {};
    std::vector<QTcpSocket *> watcherSockets;
    QObject::connect(&listener, &QTcpServer::newConnection, &listener, [&] {
        while (QTcpSocket *socket = listener.nextPendingConnection()) {
            // A socket's role depends only on the order of acceptance, so the loop below has to
            // connect all watchers before the first sender.
            if (watcherSockets.size() < size_t(WatcherCount)) {
                watcherSockets.push_back(socket);
                continue;
            }
            // One buffer per sender, owned by its handler and kept between reads.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, &watcherSockets] {
                buffer->append(socket->readAll());
                // TCP keeps no frame borders: a read may end inside a frame or hold several. After
                // one and a half frames, the first is forwarded and the half stays in the buffer
                // for the next readyRead.
                while (buffer->size() >= DataFrame::HeaderSize) {
                    // The payload length is a little-endian 32-bit number right behind the
                    // signature, and it does not include the header.
                    const int length = int(qFromLittleEndian<quint32>(buffer->constData() + DataFrame::SignatureSize));
                    const int frameSize = DataFrame::HeaderSize + length;
                    if (buffer->size() < frameSize)
                        break;
                    const QByteArray whole = buffer->left(frameSize);
                    buffer->remove(0, frameSize);
                    for (QTcpSocket *watcher : watcherSockets)
                        watcher->write(whole);
                }
            });
        }
    });
    Stream frames;
    std::vector<std::unique_ptr<LoopbackProtocolClient>> watchers;
    std::vector<std::unique_ptr<LoopbackProtocolClient>> senders;
    for (int i = 0; i < WatcherCount + SenderCount; ++i) {
        auto client = connectedClient(listener.serverPort());
        if (!client)
            return {};
        if (i < WatcherCount) {
            QObject::connect(client.get(), &LoopbackProtocolClient::messageDecoded, client.get(),
                             [&frames](const NetworkMessage &message) {
                                 // The raw relay passes on the sender's request unchanged, so
                                 // watchers see that type here and not the server's frame event.
                                 // Nothing is confirmed.
                                 if (message.type() == NetworkMessageType::TransmitSvcVideoFrameRequest)
                                     frames.delivered(static_cast<const TransmitSvcVideoFrameRequest &>(message)
                                                          .svcVideoFrame()
                                                          .sequenceNumber());
                             });
            watchers.push_back(std::move(client));
        } else {
            senders.push_back(std::move(client));
        }
    }
    // A connected client may not have been accepted yet. Streaming before all watchers are
    // registered would lose their first frames.
    LoopbackProtocolClient::waitUntil([&] { return watcherSockets.size() == size_t(WatcherCount); },
                                      LoopbackProtocolClient::DefaultTimeoutMs);
    const Result result = stream(senders, frames);
    senders.clear();
    watchers.clear();
    return result;
}

void BM_SvcRelay(benchmark::State &state)
{
    Result relay;
    Result raw;
    for (auto _ : state) {
        relay = relayThroughServer();
        raw = rawRelay();
    }
    // A run that got as far as streaming never reports a negative rate, so this singles out failed
    // setups, with the server's named first.
    if (relay.framesPerSecond < 0 || raw.framesPerSecond < 0)
        state.SkipWithError(relay.framesPerSecond < 0 ? "the server or its clients could not be made"
                                                      : "the raw relay or its clients could not be made");
    state.counters["relay_frames_per_s"] = relay.framesPerSecond;
    state.counters["raw_frames_per_s"] = raw.framesPerSecond;
    // Above 1 the server delivers more than the raw relay. For p99_ratio it is the reverse: above
    // 1 the server is slower.
    state.counters["fps_ratio"] = relay.framesPerSecond / raw.framesPerSecond;
    state.counters["relay_p99_ms"] = relay.p99Ms;
    state.counters["raw_p99_ms"] = raw.p99Ms;
    state.counters["p99_ratio"] = relay.p99Ms / raw.p99Ms;
    state.counters["relay_delivered"] = relay.deliveredShare;
    state.counters["raw_delivered"] = raw.deliveredShare;
}
// One iteration, as each relay already streams for 3 s. The reported time includes setup and
// waiting, so the counters are the figures to read.
BENCHMARK(BM_SvcRelay)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runQuietBenchmarks(argc, argv);
}
