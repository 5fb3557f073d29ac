/*
 * Runs a TLS server pump and a client pump against each other over two byte arrays in memory,
 * without sockets or an event loop. A test turns both ends by hand, so it decides exactly when
 * bytes move, when a transport is full and when a peer is gone. Link ties the parts together: each
 * pump writes into the pipe the other reads. The handshake has to be over before a test exchanges
 * data. All but the last test run on one thread; that one gives every handshake its own Link and
 * shares only the server context.
 */
#include "test_support/test_certificate.h"
#include "test_support/test_registry.h"
#include "vudov_network/impl/tls_record_pump.h"
#include "vudov_network/tls_server_context.h"

#include <QTest>

#include <openssl/ssl.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using test_support::testCertificate;
using vudov_network_impl::TlsRecordPump;
using Result = TlsRecordPump::Result;

namespace {

// One direction of an in-memory connection.
struct Pipe {
    // Sent but not yet received, oldest first.
    QByteArray bytes;
    // What the pipe holds at the most; a writer meets EAGAIN beyond it.
    int capacity = INT_MAX;
    // The reading end reset: what is there is still read, then reads and
    // all writes fail with ECONNRESET.
    bool reset = false;
    // Counts every call to send(), including refused ones, so a test can tell whether the pump
    // tried the transport at all.
    int sends = 0;
};

// Behaves like a non-blocking socket: a call moves what it can, or returns -1 with an errno value
// in *error. The pipes are not owned and must outlive the transport. No orderly end of stream is
// modelled; an empty pipe gives EAGAIN or ECONNRESET.
class MemoryTransport : public TlsRecordPump::Transport {
public:
    MemoryTransport(Pipe *in, Pipe *out)
        : m_in(in)
        , m_out(out)
    {
    }

    long send(const char *data, long size, int *error) override
    {
        // Counted before the checks below, so that failed attempts show up too.
        ++m_out->sends;
        // With a capacity of 4000 and 3500 bytes waiting, 500 fit. A send of 1200 then returns
        // 500, and the caller has to keep the other 700.
        const long room = long(m_out->capacity) - m_out->bytes.size();
        if (m_out->reset || room <= 0) {
            *error = m_out->reset ? ECONNRESET : EAGAIN;
            return -1;
        }
        const long taken = qMin(size, room);
        m_out->bytes.append(data, int(taken));
        return taken;
    }

    long receive(char *data, long size, int *error) override
    {
        // The reset matters only once the pipe is empty, so bytes sent before it are still
        // delivered.
        if (m_in->bytes.isEmpty()) {
            *error = m_in->reset ? ECONNRESET : EAGAIN;
            return -1;
        }
        const int taken = int(qMin(size, long(m_in->bytes.size())));
        std::memcpy(data, m_in->bytes.constData(), size_t(taken));
        m_in->bytes.remove(0, taken);
        return taken;
    }

private:
    Pipe *m_in;
    Pipe *m_out;
};

// A server pump and a client pump over two pipes.
class Link {
public:
    // Without a context of the caller's, the Link makes its own. Passing one lets several Links
    // share its ticket keys.
    explicit Link(int version, int capacity = INT_MAX,
                  std::shared_ptr<TlsServerContext> serverContext = std::shared_ptr<TlsServerContext>())
        : m_serverContext(serverContext
                              ? std::move(serverContext)
                              : TlsServerContext::create(testCertificate().certificate(), testCertificate().key()))
        , m_clientContext(SSL_CTX_new(TLS_client_method()))
    {
        // Set before the handshake starts, so that it too meets the limit.
        toServer.capacity = capacity;
        toClient.capacity = capacity;
        // The minimum and maximum are equal, which leaves the client a single version. The
        // server's context is not restricted here.
        SSL_CTX_set_min_proto_version(m_clientContext, version);
        SSL_CTX_set_max_proto_version(m_clientContext, version);
        SSL_CTX_set_verify(m_clientContext, SSL_VERIFY_NONE, nullptr);
        // The pipes are crossed: what the server sends through toClient, the client receives from
        // toClient, and the other way round.
        server = std::make_unique<TlsRecordPump>(m_serverContext->handle(),
                                                 std::make_unique<MemoryTransport>(&toServer, &toClient));
        client =
            std::make_unique<TlsRecordPump>(m_clientContext, std::make_unique<MemoryTransport>(&toClient, &toServer));
        server->startAccept();
        client->startConnect();
    }
    ~Link()
    {
        // The pumps go first, while their contexts and pipes still exist. Left to member
        // destruction, they would go only after SSL_CTX_free().
        server.reset();
        client.reset();
        SSL_CTX_free(m_clientContext);
    }

    // Turns both handshakes until the client's has ended, then the
    // server's, unless stopBeforeServersLast.
    bool handshake(bool stopBeforeServersLast = false)
    {
        QString failure;
        // Ten turns are a guard against a handshake that no longer advances. Running out of them
        // returns false, as a failure does.
        for (int turn = 0; turn < 10 && client->isHandshaking(); ++turn) {
            if (client->handshake(&failure) == Result::Failed)
                return false;
            // The server is skipped once the client is done. In TLS 1.3 this leaves the client's
            // last message unread in toServer.
            if (client->isHandshaking() && server->handshake(&failure) == Result::Failed)
                return false;
        }
        if (stopBeforeServersLast)
            return !client->isHandshaking();
        // In TLS 1.3 the server still has to read the client's Finished message. In TLS 1.2 it has
        // already ended its handshake, and another call must simply report Done.
        return !client->isHandshaking() && server->handshake(&failure) == Result::Done;
    }

    // What the pump reads until it wants more.
    static QByteArray readAll(TlsRecordPump *pump, Result *last)
    {
        QByteArray read;
        char chunk[4096];
        QString failure;
        int size = 0;
        // *last receives the result that ended the loop, which tells the caller whether the pump
        // ran dry, saw the peer's end or failed. A chunk is smaller than a full record, so one
        // record may take several reads.
        while ((*last = pump->read(chunk, int(sizeof chunk), &size, &failure)) == Result::Done)
            read.append(chunk, size);
        return read;
    }

    // Public, so that tests can reset a direction or count its sends. Declared before the pumps
    // whose transports point to them.
    Pipe toServer;
    Pipe toClient;
    std::unique_ptr<TlsRecordPump> server;
    std::unique_ptr<TlsRecordPump> client;

private:
    // Shared, since several Links may use one context at the same time.
    std::shared_ptr<TlsServerContext> m_serverContext;
    SSL_CTX *m_clientContext;
};

// Makes data in which lost or misplaced pieces show. The term i * 13 alone would repeat every 256
// bytes; i / 97 shifts it, so byte 0 is 0 but byte 256 is 3328 + 2, which is 2 after truncation.
QByteArray payload(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 13 + i / 97);
    return bytes;
}

} // namespace

class TlsRecordPumpTest : public QObject {
    Q_OBJECT

private slots:
    // If this fails, Qt Test skips the other tests, none of which can work without the
    // certificate.
    void initTestCase() { QVERIFY(!testCertificate().isNull()); }

    // Records both ways, through a transport that takes little at a time:
    // what it does not take waits in the pump, and the pump takes no more
    // plaintext beyond its bound.
    void carriesRecordsBothWays_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("capacity");
        QTest::newRow("TLS 1.2") << int(TLS1_2_VERSION) << INT_MAX;
        QTest::newRow("TLS 1.3") << int(TLS1_3_VERSION) << INT_MAX;
        QTest::newRow("TLS 1.2, 4000-byte transport") << int(TLS1_2_VERSION) << 4000;
        QTest::newRow("TLS 1.3, 4000-byte transport") << int(TLS1_3_VERSION) << 4000;
        // Smaller than the server's flight, which the transport then takes
        // in parts while the handshake waits.
        QTest::newRow("TLS 1.2, 1000-byte transport") << int(TLS1_2_VERSION) << 1000;
        QTest::newRow("TLS 1.3, 1000-byte transport") << int(TLS1_3_VERSION) << 1000;
    }
    void carriesRecordsBothWays()
    {
        QFETCH(int, version);
        QFETCH(int, capacity);
        Link link(version, capacity);
        QString failure;
        // The limit turns a stalled handshake into a failed check below instead of an endless
        // loop.
        for (int turn = 0; turn < 100 && (link.client->isHandshaking() || link.server->isHandshaking()); ++turn) {
            for (TlsRecordPump *pump : {link.client.get(), link.server.get()}) {
                if (pump->isHandshaking())
                    QVERIFY2(pump->handshake(&failure) != Result::Failed, qPrintable(failure));
                // Called even for an end whose handshake is over, since its last messages may
                // still wait in the pump for room in the pipe.
                QVERIFY(pump->sendPending());
            }
        }
        QVERIFY(!link.client->isHandshaking() && !link.server->isHandshaking());
        // Both contexts are new, so there is no earlier session to resume.
        QVERIFY(!link.server->isSessionResumed());
        QVERIFY(link.server->takeSentBytes() > 0);

        int written = 0;
        QCOMPARE(link.client->write("ping", 4, &written, &failure), Result::Done);
        QCOMPARE(written, 4);
        QVERIFY(link.client->sendPending());
        Result last = Result::Done;
        QCOMPARE(Link::readAll(link.server.get(), &last), QByteArray("ping"));
        // WantRead means that everything was read and the connection is still open.
        QCOMPARE(last, Result::WantRead);

        const QByteArray reply = payload(300000);
        QByteArray received;
        int sent = 0;
        // Each turn moves at most one pipe's capacity, so 300000 bytes through 1000-byte pipes
        // need more than 300 turns. The limit only ends a transfer that is stuck.
        for (int turn = 0; turn < 100000 && received.size() < reply.size(); ++turn) {
            QVERIFY(link.server->sendPending());
            if (sent < reply.size()) {
                const Result result =
                    link.server->write(reply.constData() + sent, reply.size() - sent, &written, &failure);
                QVERIFY2(result == Result::Done || result == Result::WantWrite, qPrintable(failure));
                // Added after WantWrite as well, so write() must set written on each call, to 0 if
                // it took nothing. A stale value would skip part of the reply.
                sent += written;
            }
            // The bound may be passed by one record. A record holds up to 16384 bytes of
            // plaintext, and 17 * 1024 is 17408, which leaves 1024 for its overhead.
            QVERIFY2(link.server->pendingSize() <= TlsRecordPump::CiphertextBufferBound + 17 * 1024,
                     QByteArray::number(link.server->pendingSize()));
            received += Link::readAll(link.client.get(), &last);
            QCOMPARE(last, Result::WantRead);
        }
        QCOMPARE(received.size(), reply.size());
        QVERIFY(received == reply);
        // The client has the whole reply, so no ciphertext may be left waiting.
        QCOMPARE(link.server->pendingSize(), 0);
        // Each record adds its header and tag.
        QVERIFY(link.server->takeSentBytes() > reply.size());
    }

    // The peer's end, as the reader learns it.
    void reportsThePeersEnd_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("closeNotify");
        QTest::newRow("TLS 1.2, close_notify") << int(TLS1_2_VERSION) << true;
        QTest::newRow("TLS 1.3, close_notify") << int(TLS1_3_VERSION) << true;
        QTest::newRow("TLS 1.2, reset") << int(TLS1_2_VERSION) << false;
        QTest::newRow("TLS 1.3, reset") << int(TLS1_3_VERSION) << false;
    }
    void reportsThePeersEnd()
    {
        QFETCH(int, version);
        QFETCH(bool, closeNotify);
        Link link(version);
        QVERIFY(link.handshake());
        int written = 0;
        QString failure;
        QCOMPARE(link.client->write("last words", 10, &written, &failure), Result::Done);
        // One end says goodbye within TLS, the other breaks the transport. The reader must report
        // both as PeerClosed.
        if (closeNotify)
            link.client->shutdown();
        else
            link.toServer.reset = true;
        Result last = Result::Done;
        // What came before the end is read first.
        QCOMPARE(Link::readAll(link.server.get(), &last), QByteArray("last words"));
        QCOMPARE(last, Result::PeerClosed);
    }

    // A send the transport refuses for good is kept, and no later send
    // reaches the transport: a reset peer's socket would take every retry.
    void keepsASendRefusedForGood_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("TLS 1.2") << int(TLS1_2_VERSION);
        QTest::newRow("TLS 1.3") << int(TLS1_3_VERSION);
    }
    void keepsASendRefusedForGood()
    {
        QFETCH(int, version);
        Link link(version);
        QVERIFY(link.handshake());
        QCOMPARE(link.server->sendError(), 0);
        // Only the direction towards the client breaks; the server could still read from toServer.
        link.toClient.reset = true;
        // The handshake has already used the transport, so the checks compare with this count and
        // not with zero.
        const int sendsBefore = link.toClient.sends;
        int written = 0;
        QString failure;
        QCOMPARE(link.server->write("x", 1, &written, &failure), Result::Failed);
        QCOMPARE(link.server->sendError(), ECONNRESET);
        // Exactly one attempt reached the transport. The count must stay there after the second
        // write and after sendPending().
        QCOMPARE(link.toClient.sends, sendsBefore + 1);
        QCOMPARE(link.server->write("y", 1, &written, &failure), Result::Failed);
        QVERIFY(!link.server->sendPending());
        QCOMPARE(link.toClient.sends, sendsBefore + 1);
        QCOMPARE(link.server->sendError(), ECONNRESET);
    }

    // OpenSSL ends a TLS 1.3 handshake as a success when only the ticket
    // after it cannot be sent; the pump's send error tells its owner that
    // the peer is gone all the same.
    void ticketToAPeerGoneLeavesTheSendError()
    {
        Link link(TLS1_3_VERSION);
        // Stops with the client's last message unread, so the server's next call both ends its
        // handshake and sends the ticket.
        QVERIFY(link.handshake(true));
        link.toClient.reset = true;
        QString failure;
        // The result alone looks like a full success, so the owner has to check sendError() as
        // well.
        QCOMPARE(link.server->handshake(&failure), Result::Done);
        QCOMPARE(link.server->sendError(), ECONNRESET);
        // The unsent ticket stays in the pump, and the refused send is not repeated.
        QVERIFY(link.server->pendingSize() > 0);
        QVERIFY(!link.server->sendPending());
    }

    // Handshakes on several threads make tickets over one context while its
    // keys rotate.
    void ticketKeysServeSeveralThreads()
    {
        constexpr int Threads = 4;
        constexpr int HandshakesPerThread = 25;
        // Atomic because the handshake threads read this clock through the schedule while the
        // test's thread moves it on. It is declared before the context, so it outlives the context
        // that calls it.
        std::atomic<qint64> nowUtcMillis {0};
        TlsTicketKeySchedule schedule;
        schedule.nowUtcMillis = [&nowUtcMillis] { return nowUtcMillis.load(); };
        const std::shared_ptr<TlsServerContext> context =
            TlsServerContext::create(testCertificate().certificate(), testCertificate().key(), nullptr, schedule);
        // Has to come before the threads start: returning from the test with a joinable
        // std::thread would end the program.
        QVERIFY(context);
        std::atomic<int> done {0};
        std::atomic<int> failed {0};
        std::vector<std::thread> threads;
        for (int i = 0; i < Threads; ++i) {
            // i is captured by value, since the loop changes it while the threads run.
            threads.emplace_back([&, i] {
                for (int n = 0; n < HandshakesPerThread; ++n) {
                    // Even threads use TLS 1.3 and odd ones TLS 1.2, so both kinds of ticket are
                    // made from the same keys. With a context passed in, no worker thread calls
                    // testCertificate().
                    Link link(i % 2 == 0 ? TLS1_3_VERSION : TLS1_2_VERSION, INT_MAX, context);
                    // Failures are counted and checked on the test's thread, because a QVERIFY
                    // here would only return from the lambda.
                    if (!link.handshake())
                        ++failed;
                }
                // Reached whether or not handshakes failed, so the loop below ends once all
                // threads are through.
                ++done;
            });
        }
        while (done < Threads) {
            // Every pass moves the clock by a full rotation interval, so keys fall due for
            // rotation again and again while tickets are being made.
            nowUtcMillis += TlsTicketKeySchedule::DefaultTicketKeyRotationIntervalMs;
            std::this_thread::yield();
        }
        // Joined before the final check, which may return from the test.
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(failed.load(), 0);
    }
};

TOLVAR_TEST_CLASS(TlsRecordPumpTest)
#include "tst_tls_record_pump.moc"
