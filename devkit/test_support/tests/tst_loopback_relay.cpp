/*
 * Sends bytes from a QTcpSocket through a LoopbackRelay to an echo server and checks what arrives
 * at each end. Before each test function init() starts the echo server on a free port; the test
 * then builds a relay towards it, sets the relay's behaviour and connects with connectThrough().
 * The echo handler records what it receives in m_servedBytes and writes it back, so a test can
 * tell what the target got from what the client got. Both ends live in one process, so the waits
 * must let Qt process events.
 */
#include "test_support/loopback_relay.h"
#include "test_support/test_registry.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using test_support::LoopbackRelay;

// The relay between a QTcpSocket and an echo server in the same process.
class LoopbackRelayTest : public QObject {
    Q_OBJECT

private:
    static constexpr int WaitMs = 15000;

    QTcpServer m_echo;
    // The echo server's end of the latest connection, null until one is accepted. cleanup()
    // deletes it.
    QTcpSocket *m_served = nullptr;
    QByteArray m_servedBytes;

    // Waits for both ends. The client's connected state only proves that it reached the relay,
    // while the tests also use m_served, which is set when the echo server accepts. Returns null
    // if either wait times out.
    std::unique_ptr<QTcpSocket> connectThrough(const LoopbackRelay &relay)
    {
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(relay.host(), relay.port());
        if (!client->waitForConnected(WaitMs) || !QTest::qWaitFor([this] { return m_served != nullptr; }, WaitMs))
            return nullptr;
        return client;
    }

    // What arrived once at least size bytes did, or by the timeout.
    static QByteArray readUntil(QTcpSocket *socket, int size)
    {
        // The condition is polled and may see the data in pieces, so each poll adds to bytes. The
        // result can be longer than size if more arrived at once.
        QByteArray bytes;
        const bool arrived = QTest::qWaitFor(
            [&] {
                bytes += socket->readAll();
                return bytes.size() >= size;
            },
            WaitMs);
        Q_UNUSED(arrived) // the caller compares the bytes
        return bytes;
    }

private slots:
    void init()
    {
        m_served = nullptr;
        m_servedBytes.clear();
        QVERIFY(m_echo.listen(QHostAddress::LocalHost, 0));
        connect(&m_echo, &QTcpServer::newConnection, this, [this] {
            m_served = m_echo.nextPendingConnection();
            connect(m_served, &QTcpSocket::readyRead, this, [this] {
                const QByteArray bytes = m_served->readAll();
                m_servedBytes += bytes;
                m_served->write(bytes);
            });
        });
    }

    void cleanup()
    {
        // init() connects the signal again for every test function. With the old connection left
        // in place, two handlers would run for one client, and the second would find no pending
        // connection and set m_served to null.
        m_echo.disconnect(this);
        m_echo.close();
        // m_echo outlives the single test function, so its accepted socket is deleted here and not
        // left to the parent. init() resets the pointer before the next use.
        delete m_served;
    }

    void passesBothWays()
    {
        LoopbackRelay relay(m_echo.serverAddress().toString(), m_echo.serverPort());
        QVERIFY(relay.listen());
        std::unique_ptr<QTcpSocket> client = connectThrough(relay);
        QVERIFY(client != nullptr);
        client->write("hello");
        // These five bytes have gone through the relay to the echo server and back, so the
        // counters below can be compared without a further wait.
        QCOMPARE(readUntil(client.get(), 5), QByteArray("hello"));
        QCOMPARE(relay.openConnectionCount(), 1);
        QCOMPARE(relay.clientByteCount(), qint64(5));
        client->disconnectFromHost();
        QVERIFY(QTest::qWaitFor([&] { return relay.openConnectionCount() == 0; }, WaitMs));
        QVERIFY(QTest::qWaitFor([&] { return m_served->state() == QAbstractSocket::UnconnectedState; }, WaitMs));
    }

    void holdsUntilReleased()
    {
        LoopbackRelay relay(m_echo.serverAddress().toString(), m_echo.serverPort());
        QVERIFY(relay.listen());
        relay.setHolding(true);
        std::unique_ptr<QTcpSocket> client = connectThrough(relay);
        QVERIFY(client != nullptr);
        client->write("held");
        // Read by the relay and kept there: only the relay writes to the target.
        QVERIFY(QTest::qWaitFor([&] { return relay.clientByteCount() == 4; }, WaitMs));
        // One more round of events gives wrongly forwarded bytes a chance to show up before the
        // check that nothing arrived.
        QCoreApplication::processEvents();
        QCOMPARE(m_servedBytes, QByteArray());
        relay.setHolding(false);
        QCOMPARE(readUntil(client.get(), 4), QByteArray("held"));
    }

    // Whole lines only, each in brackets: what is not a line yet waits.
    void rewritesWhatTheTargetSends()
    {
        LoopbackRelay relay(m_echo.serverAddress().toString(), m_echo.serverPort());
        QVERIFY(relay.listen());
        // The callback removes from the buffer what it has used and returns what the client shall
        // get. "one\ntw" yields "[one]\n" and leaves "tw"; after "o\n" arrives the buffer is
        // "two\n" and yields "[two]\n".
        relay.setTargetRewrite([](QByteArray *bytes) {
            QByteArray out;
            for (int end = bytes->indexOf('\n'); end >= 0; end = bytes->indexOf('\n')) {
                out += '[' + bytes->left(end) + "]\n";
                bytes->remove(0, end + 1);
            }
            return out;
        });
        std::unique_ptr<QTcpSocket> client = connectThrough(relay);
        QVERIFY(client != nullptr);
        client->write("one\ntw");
        QCOMPARE(readUntil(client.get(), 6), QByteArray("[one]\n"));
        client->write("o\n");
        QCOMPARE(readUntil(client.get(), 6), QByteArray("[two]\n"));
    }

    void closesBothSidesWhenTheConditionHolds()
    {
        LoopbackRelay relay(m_echo.serverAddress().toString(), m_echo.serverPort());
        QVERIFY(relay.listen());
        // "go" does not meet the condition and is echoed as usual, which shows that the relay
        // stays open until "stop" is sent.
        relay.setCloseWhen([](const QByteArray &sent) { return sent.contains("stop"); });
        std::unique_ptr<QTcpSocket> client = connectThrough(relay);
        QVERIFY(client != nullptr);
        client->write("go");
        QCOMPARE(readUntil(client.get(), 2), QByteArray("go"));
        client->write("stop");
        // The bytes that met the condition still reach the target.
        QVERIFY(QTest::qWaitFor([&] { return m_served->state() == QAbstractSocket::UnconnectedState; }, WaitMs));
        QCOMPARE(m_servedBytes, QByteArray("gostop"));
        QVERIFY(QTest::qWaitFor([&] { return client->state() == QAbstractSocket::UnconnectedState; }, WaitMs));
        QCOMPARE(relay.openConnectionCount(), 0);
    }
};

TOLVAR_TEST_CLASS(LoopbackRelayTest)

#include "tst_loopback_relay.moc"
