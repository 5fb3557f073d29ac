#include "server_core_testing/server_fixture.h"

#include "engine_testing/engine_test_util.h"

#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/server_error_event.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/tcp_socket_worker_thread.h"
#include "vudov_core/data_frame.h"
#include "vudov_core/green_timer_context.h"
#include "vudov_core/log_line_bound.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>

#include <sys/ioctl.h>

using namespace client_server_protocol;
using tolvar_server_core_test::ServerFixture;

namespace {

QByteArray frameOf(const NetworkMessage &message)
{
    return DataFrame(message.toByteArray()).toByteArray();
}

// A ServerErrorEvent's payload: type (2), tag (1), length (4), text.
constexpr int EventPayloadOverhead = 7;

ServerErrorEvent eventWithPayloadSize(int payloadSize)
{
    return ServerErrorEvent(QString(payloadSize - EventPayloadOverhead, QLatin1Char('p')));
}

QByteArray signatureFreeGarbage(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

// Everything the client wrote has reached the server's worker: nothing
// waits in the client's socket or kernel queue, in the server's kernel queue
// or in the worker socket's own buffer.
bool allConsumed(LoopbackProtocolClient *client, Connection *connection)
{
    int unsent = 0;
    if (client->socket()->bytesToWrite() > 0
        || ::ioctl(int(client->socket()->socketDescriptor()), TIOCOUTQ, &unsent) != 0 || unsent > 0)
        return false;
    return tolvar_server_core_test::onWorker(connection, [](TcpSocketWorker *worker) {
        auto *socket = worker->findChild<QTcpSocket *>();
        int unread = 0;
        return socket != nullptr && socket->bytesAvailable() == 0
               && ::ioctl(int(socket->socketDescriptor()), FIONREAD, &unread) == 0 && unread == 0;
    });
}

// Sets the clock of every worker thread's green timers, on that thread; an
// empty clock restores the monotonic one.
void setWorkerThreadsGreenClock(const GreenTimerContext::Clock &clock)
{
    for (TcpSocketWorkerThread *thread : tcpSocketWorkerThreads()) {
        QObject onThread;
        onThread.moveToThread(thread);
        QMetaObject::invokeMethod(
            &onThread, [clock] { GreenTimerContext::forCurrentThread()->setClock(clock); },
            Qt::BlockingQueuedConnection);
        // Back on this thread, where the object is destroyed.
        QMetaObject::invokeMethod(
            &onThread, [&onThread] { onThread.moveToThread(QCoreApplication::instance()->thread()); },
            Qt::BlockingQueuedConnection);
    }
}

} // namespace

// Framing of what arrives and limits of what leaves, on real sockets.
class TcpSocketWorkerTest : public QObject {
    Q_OBJECT

private slots:
    void framing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("maxKept");

        const PingRequest ping(5, 1700000000000, 3);
        QByteArray badChecksum = frameOf(ServerErrorEvent(QStringLiteral("bad")));
        badChecksum[12] = char(badChecksum.at(12) ^ 0x55);
        QTest::newRow("bad checksum then a good frame in one write")
            << badChecksum + frameOf(ping) << QStringList {ping.toString()} << 0;

        // A header announcing 9 MiB, with the whole payload behind it.
        QByteArray tooLong = DataFrame(QByteArray(9 * 1024 * 1024, 'x')).toByteArray();
        QTest::newRow("9 MiB frame") << tooLong << QStringList() << 7;
        QTest::newRow("9 MiB frame, then a good one") << tooLong + frameOf(ping) << QStringList {ping.toString()} << 0;

        QTest::newRow("20 MiB without a signature") << signatureFreeGarbage(20 * 1024 * 1024) << QStringList() << 7;
        QTest::newRow("20 MiB without a signature, then a frame")
            << signatureFreeGarbage(20 * 1024 * 1024) + frameOf(ping) << QStringList {ping.toString()} << 0;
        // Only the last 7 bytes are kept: a signature cut after them still decodes.
        const QByteArray frame = frameOf(ping);
        QTest::newRow("garbage, then a frame whose signature straddles two writes")
            << signatureFreeGarbage(1000) + frame.left(7) << QStringList() << 7;
    }
    void framing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        QFETCH(int, maxKept);
        ServerFixture fixture;
        Connection *connection = nullptr;
        auto client = fixture.connectClient(&connection);
        QVERIFY(client);
        // The full frame limit is a logged-in client's.
        QVERIFY(tolvar_server_core_test::markLoggedIn(connection));
        client->sendRaw(bytes);
        QTRY_VERIFY_WITH_TIMEOUT(allConsumed(client.get(), connection), 30000);
        QVERIFY(tolvar_server_core_test::inBufferSize(connection) <= maxKept);
        // What the bytes held is handled without further traffic.
        QTRY_COMPARE(fixture.receivedTexts(), expected);

        const PingRequest ping(5, 1700000000000, 3);
        if (QByteArray(QTest::currentDataTag()).contains("straddles")) {
            client->sendRaw(frameOf(ping).mid(7));
            expected << ping.toString();
        }
        // A frame behind it all decodes, and nothing is left over.
        const PingRequest marker(99, 1, 0);
        client->send(marker);
        expected << marker.toString();
        QTRY_COMPARE(fixture.receivedTexts(), expected);
        QCOMPARE(tolvar_server_core_test::inBufferSize(connection), 0);
    }

    void payloadLimit_data()
    {
        QTest::addColumn<int>("payloadSize");
        QTest::addColumn<bool>("sent");
        QTest::newRow("8388608 bytes") << 8388608 << true;
        QTest::newRow("8388609 bytes") << 8388609 << false;
    }
    void payloadLimit()
    {
        QFETCH(int, payloadSize);
        QFETCH(bool, sent);
        ServerFixture fixture;
        Connection *connection = nullptr;
        auto client = fixture.connectClient(&connection);
        QVERIFY(client);
        const ServerErrorEvent event = eventWithPayloadSize(payloadSize);
        QCOMPARE(event.toByteArray().size(), payloadSize);
        const ServerErrorEvent after(QStringLiteral("after"));
        test_support::LogCapture capture;
        connection->sendToClient(event);
        connection->sendToClient(after);
        QVERIFY(client->waitForDecodedCount(sent ? 2 : 1, 30000));
        QCOMPARE(client->messages().last()->toString(), after.toString());
        const auto refusals = capture.matching(QStringLiteral("Refused to send networkMessage"));
        if (sent) {
            QCOMPARE(client->messages().first()->toString(), event.toString());
            QVERIFY(refusals.isEmpty());
        } else {
            QCOMPARE(client->decodedCount(), qint64(1));
            QCOMPARE(client->undecodedFrameCount(), qint64(0));
            QCOMPARE(refusals.size(), 1);
            QCOMPARE(refusals.first().type, QtCriticalMsg);
            QCOMPARE(refusals.first().message,
                     QStringLiteral("Refused to send networkMessage of type ServerErrorEvent: its payload of 8388609 "
                                    "bytes exceeds the frame limit of 8388608 bytes."));
        }
    }

    // Once a read or a write has drained, the worker's own buffers keep no
    // more than a small capacity, whatever the size of the last frame; a
    // large payload after that still goes out whole, and so does one behind
    // it.
    void idleBuffersAreReleased_data()
    {
        QTest::addColumn<int>("receivedTextSize");
        QTest::newRow("a ping") << 0;
        QTest::newRow("a 100 KiB frame") << 100 * 1024;
    }
    void idleBuffersAreReleased()
    {
        QFETCH(int, receivedTextSize);
        ServerFixture fixture;
        Connection *connection = nullptr;
        auto client = fixture.connectClient(&connection);
        QVERIFY(client);
        QVERIFY(tolvar_server_core_test::markLoggedIn(connection));
        const auto keptCapacity = [connection] {
            return tolvar_server_core_test::onWorker(
                connection, [](TcpSocketWorker *worker) { return worker->keptBufferCapacity(); });
        };
        if (receivedTextSize == 0)
            client->send(PingRequest(1, 1, 0));
        else
            client->send(ServerErrorEvent(QString(receivedTextSize, QLatin1Char('r'))));
        QTRY_COMPARE(fixture.received().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(allConsumed(client.get(), connection), 30000);
        QVERIFY2(keptCapacity() <= TcpSocketWorker::IdleBufferCapacity, QByteArray::number(keptCapacity()));

        const ServerErrorEvent small(QStringLiteral("small"));
        connection->sendToClient(small);
        QVERIFY(client->waitForDecodedCount(1));
        const ServerErrorEvent large = eventWithPayloadSize(2 * 1024 * 1024);
        const ServerErrorEvent after(QStringLiteral("after"));
        connection->sendToClient(large);
        connection->sendToClient(after);
        QVERIFY(client->waitForDecodedCount(3, 30000));
        QCOMPARE(client->undecodedFrameCount(), qint64(0));
        QVERIFY(client->messages().at(1)->toByteArray() == large.toByteArray());
        QCOMPARE(client->messages().at(2)->toString(), after.toString());
        QTRY_COMPARE(tolvar_server_core_test::pendingOutputBytes(connection), qint64(0));
        QVERIFY2(keptCapacity() <= TcpSocketWorker::IdleBufferCapacity, QByteArray::number(keptCapacity()));
    }

    void neverReadingClientIsRefused_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain") << false;
        QTest::newRow("tls") << true;
    }
    void neverReadingClientIsRefused()
    {
        QFETCH(bool, tls);
        // Over TLS through the server's own listener, which needs an engine.
        engine_test::EngineFixture engine(engine_test::sqliteStorage);
        QVERIFY(!tls || engine.open());
        ServerFixture fixture(TcpSocketWorker::DefaultPingTimeoutMs, tls ? engine.engine() : nullptr);
        Connection *connection = nullptr;
        auto client = tls ? fixture.connectClientThroughServer(frameOf(PingRequest(1, 0, 0)), &connection)
                          : fixture.connectClient(&connection);
        QVERIFY(client);
        client->stopReading();
        const ServerErrorEvent event(QString(64 * 1024 - EventPayloadOverhead, QLatin1Char('m')));
        const qint64 frameSize = frameOf(event).size();
        const QString refusal = QStringLiteral("Unable to send networkMessage to client because m_outBuffer is full.");
        test_support::LogCapture capture;
        qint64 maxPending = 0;
        // Far more than the kernel buffers of both ends take; each batch is
        // written before the next one is queued.
        for (int batch = 0; batch < 64 && capture.matching(refusal).isEmpty(); ++batch) {
            for (int i = 0; i < 16; ++i)
                connection->sendToClient(event);
            maxPending = qMax(maxPending, tolvar_server_core_test::pendingOutputBytes(connection));
        }
        QVERIFY(!capture.matching(refusal).isEmpty());
        QCOMPARE(capture.matching(refusal).first().type, QtCriticalMsg);
        QVERIFY2(maxPending <= TcpSocketWorker::MaxPendingOutputBytes + frameSize,
                 qPrintable(QString::number(maxPending)));
        // Refused messages do not grow what is pending.
        const int refusals = capture.matching(refusal).size();
        for (int i = 0; i < 64; ++i)
            connection->sendToClient(event);
        const qint64 pending = tolvar_server_core_test::pendingOutputBytes(connection);
        QVERIFY2(pending <= TcpSocketWorker::MaxPendingOutputBytes + frameSize, qPrintable(QString::number(pending)));
        // The refusal lines stop at the bound; the summary comes later.
        QVERIFY(refusals <= LogLineBound::DefaultFirstLineCount);
        QCOMPARE(capture.matching(refusal).size(), LogLineBound::DefaultFirstLineCount);
    }

    // Messages still sent to a connection whose socket has gone, before its
    // end reaches the main thread, fail one write and log it once.
    void writesToAGoneSocketLogOnce()
    {
        ServerFixture fixture;
        Connection *connection = nullptr;
        auto client = fixture.connectClient(&connection);
        QVERIFY(client);
        test_support::LogCapture capture;
        tolvar_server_core_test::onWorker(connection, [](TcpSocketWorker *worker) {
            worker->findChild<QTcpSocket *>()->close();
            return true;
        });
        // No event-loop turn of this thread meanwhile: the connection lives.
        for (int i = 0; i < 20; ++i)
            connection->sendToClient(ServerErrorEvent(QStringLiteral("late")));
        QCOMPARE(tolvar_server_core_test::pendingOutputBytes(connection), qint64(0));
        QCOMPARE(capture.matching(QStringLiteral("QTcpSocket write error.")).size(), 1);
    }

    // A client that provokes the same line again and again gets its first
    // occurrences logged as they stand, then one summary per interval with
    // the count, and is still served.
    void peerLogLinesAreBounded_data()
    {
        QTest::addColumn<QByteArray>("offence");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("what");
        QByteArray badChecksum = frameOf(ServerErrorEvent(QStringLiteral("bad")));
        badChecksum[12] = char(badChecksum.at(12) ^ 0x55);
        QTest::newRow("wrong checksum") << badChecksum << QStringLiteral("Wrong checksum:")
                                        << QStringLiteral("Framing errors of this connection");
        QTest::newRow("bytes before the signature")
            << QByteArray("garbage") + frameOf(PingRequest(1, 1, 0)) << QStringLiteral("Data frame signature ")
            << QStringLiteral("Framing errors of this connection");
        QTest::newRow("one-byte frame") << DataFrame(QByteArray(1, 'x')).toByteArray()
                                        << QStringLiteral("Cannot create NetworkMessage from DataFrame.")
                                        << QStringLiteral("Refused messages from this connection");
        QTest::newRow("wrong arguments") << DataFrame(QByteArray::fromHex("0100ff")).toByteArray()
                                         << QStringLiteral("Cannot create NetworkMessage from DataFrame.")
                                         << QStringLiteral("Refused messages from this connection");
    }
    // The bytes that came with the connection, before its worker took the
    // socket, are read at the worker's start, not at a later tick of the
    // green timers (up to 150 ms for every new connection's first request).
    void firstBytesAreReadWithoutATimer()
    {
        // A clock running backwards: no green timer of the workers fires.
        setWorkerThreadsGreenClock([now = qint64(0)]() mutable { return now -= 1000000; });
        const auto restore = qScopeGuard([] { setWorkerThreadsGreenClock({}); });
        // The engine gives the server its certificate.
        engine_test::EngineFixture engine(engine_test::sqliteStorage);
        QVERIFY(engine.open());
        ServerFixture fixture(TcpSocketWorker::DefaultPingTimeoutMs, engine.engine());
        const PingRequest ping(7, 1700000000000, 3);
        auto client = fixture.connectClientThroughServer(frameOf(ping));
        QVERIFY(client);
        QTRY_COMPARE(fixture.receivedTexts(), QStringList {ping.toString()});
    }

    void peerLogLinesAreBounded()
    {
        QFETCH(QByteArray, offence);
        QFETCH(QString, line);
        QFETCH(QString, what);
        const qint64 intervalMs = 300;
        ServerFixture fixture;
        fixture.server()->connectionPool()->setLogSummaryIntervalMs(intervalMs);
        Connection *connection = nullptr;
        auto client = fixture.connectClient(&connection);
        QVERIFY(client);
        test_support::LogCapture capture;
        const auto offend = [&](int times, qint64 marker) {
            const int before = fixture.received().size();
            QByteArray bytes;
            for (int i = 0; i < times; ++i)
                bytes += offence;
            client->sendRaw(bytes + frameOf(PingRequest(marker, 1, 0)));
            const bool served = LoopbackProtocolClient::waitUntil(
                [&] { return fixture.receivedTexts().contains(PingRequest(marker, 1, 0).toString()); },
                LoopbackProtocolClient::DefaultTimeoutMs);
            return served ? fixture.received().size() - before : -1;
        };
        const int firstServed = offend(30, 1000);
        QCOMPARE(capture.matching(line).size(), LogLineBound::DefaultFirstLineCount);
        const QString summary = what + QStringLiteral(": 20 more not logged within 300 ms");
        QTRY_COMPARE(capture.matching(what).size(), 1);
        QCOMPARE(capture.matching(what).first().message, summary);
        QCOMPARE(capture.matching(what).first().type, QtCriticalMsg);

        // The next interval gets a summary of its own; the first lines are
        // not logged again.
        const int secondServed = offend(5, 1001);
        QTRY_COMPARE(capture.matching(what).size(), 2);
        QCOMPARE(capture.matching(what).last().message, what + QStringLiteral(": 5 more not logged within 300 ms"));
        QCOMPARE(capture.matching(line).size(), LogLineBound::DefaultFirstLineCount);
        // Good frames among the offences are served all along.
        QCOMPARE(firstServed, offence.contains("garbage") ? 31 : 1);
        QCOMPARE(secondServed, offence.contains("garbage") ? 6 : 1);
    }
};

TOLVAR_TEST_CLASS(TcpSocketWorkerTest)
#include "tst_tcp_socket_worker.moc"
