#include "client_server_protocol/server_error_event.h"
#include "loopback_protocol_client/loopback_protocol_client.h"
#include "test_support/test_ca.h"
#include "test_support/test_registry.h"
#include "vudov_core/data_frame.h"
#include "vudov_network/tcp_listener.h"

#include <QList>
#include <QPointer>
#include <QScopedPointer>
#include <QSslError>
#include <QSslSocket>
#include <QTest>

using client_server_protocol::ServerErrorEvent;

// The client against a bare listener: what it sends arrives as frames, and
// the frames it gets, whole, cut or behind garbage, come out as messages.
class LoopbackProtocolClientTest : public QObject {
    Q_OBJECT

private slots:
    void exchangesMessages_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain") << false;
        QTest::newRow("tls") << true;
    }
    void exchangesMessages()
    {
        QFETCH(bool, tls);
        const test_support::TestCa &ca = test_support::TestCa::instance();
        QVERIFY2(ca.isValid(), qPrintable(ca.errorString()));
        // Port 0 lets the system pick a free port, which serverPort() then reports. The plain row
        // passes a null certificate and key.
        TcpListener listener(HostPort(QStringLiteral("127.0.0.1"), 0), tls ? ca.serverCertificate() : QSslCertificate(),
                             tls ? ca.serverKey() : QSslKey());
        QVERIFY(listener.isListening());
        QPointer<QTcpSocket> accepted;
        connect(&listener, &TcpListener::newConnection, this, [&](QTcpSocket *socket) { accepted = socket; });

        LoopbackProtocolClient client;
        if (tls)
            client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), listener.serverPort(), {ca.caCertificate()});
        else
            client.connectToHost(QStringLiteral("127.0.0.1"), listener.serverPort());
        QVERIFY(client.waitForConnected());
        QVERIFY(accepted);
        // The test owns the accepted socket from here on. Declared after the listener and the
        // client, it is deleted before both.
        QScopedPointer<QTcpSocket> server(accepted.data());
        QCOMPARE(client.socket()->isEncrypted(), tls);

        const ServerErrorEvent sent(QStringLiteral("from the client"));
        client.send(sent);
        const QByteArray expected = DataFrame(sent.toByteArray()).toByteArray();
        // TCP may deliver the frame in pieces, so the full size is awaited before the bytes are
        // read and compared.
        QTRY_COMPARE(server->bytesAvailable(), qint64(expected.size()));
        QCOMPARE(server->readAll(), expected);

        // Two whole frames, then one cut in two with garbage before it.
        const QByteArray first = DataFrame(ServerErrorEvent(QStringLiteral("one")).toByteArray()).toByteArray();
        const QByteArray second = DataFrame(ServerErrorEvent(QStringLiteral("two")).toByteArray()).toByteArray();
        const QByteArray third = DataFrame(ServerErrorEvent(QStringLiteral("three")).toByteArray()).toByteArray();
        // The first write ends ten bytes into the third frame, so only two messages can be
        // decoded. The rest of that frame brings the count to three, which shows that the garbage
        // is skipped and the cut frame is kept between reads.
        server->write(first + second + "garbage" + third.left(10));
        QVERIFY(client.waitForDecodedCount(2));
        server->write(third.mid(10));
        QVERIFY(client.waitForDecodedCount(3));
        QStringList texts;
        for (const auto &message : client.takeMessages())
            texts << message->toString();
        QCOMPARE(texts, (QStringList {ServerErrorEvent(QStringLiteral("one")).toString(),
                                      ServerErrorEvent(QStringLiteral("two")).toString(),
                                      ServerErrorEvent(QStringLiteral("three")).toString()}));
        // takeMessages() hands over the whole list and leaves an empty one behind; decodedCount()
        // is not reset by it.
        QVERIFY(client.messages().isEmpty());

        server->disconnectFromHost();
        QVERIFY(client.waitForDisconnected());
    }

    // Dialled by address, the certificate is checked against the peer name.
    void peerNameIsVerified_data()
    {
        QTest::addColumn<QString>("peerName");
        QTest::addColumn<bool>("isConnected");
        QTest::newRow("localhost") << "localhost" << true;
        QTest::newRow("another name") << "tolvar.example.org" << false;
    }
    void peerNameIsVerified()
    {
        QFETCH(QString, peerName);
        QFETCH(bool, isConnected);
        const test_support::TestCa &ca = test_support::TestCa::instance();
        QVERIFY2(ca.isValid(), qPrintable(ca.errorString()));
        TcpListener listener(HostPort(QStringLiteral("127.0.0.1"), 0), ca.serverCertificate(), ca.serverKey());
        QVERIFY(listener.isListening());
        QList<QTcpSocket *> accepted;
        connect(&listener, &TcpListener::newConnection, this, [&](QTcpSocket *socket) { accepted << socket; });
        LoopbackProtocolClient client;
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), listener.serverPort(), {ca.caCertificate()},
                                      peerName);
        // For "another name" the handshake fails, so the wait gives false, the socket is not
        // encrypted and HostNameMismatch is among the errors. For "localhost" all three are the
        // other way round.
        QCOMPARE(client.waitForConnected(), isConnected);
        QCOMPARE(client.socket()->isEncrypted(), isConnected);
        bool isNameRefused = false;
        for (const QSslError &error : client.socket()->sslHandshakeErrors())
            isNameRefused = isNameRefused || error.error() == QSslError::HostNameMismatch;
        QCOMPARE(isNameRefused, !isConnected);
        client.disconnectFromHost();
        qDeleteAll(accepted);
    }

    void stoppedReadingLeavesBytesUnread()
    {
        TcpListener listener(HostPort(QStringLiteral("127.0.0.1"), 0), QSslCertificate(), QSslKey());
        QPointer<QTcpSocket> accepted;
        connect(&listener, &TcpListener::newConnection, this, [&](QTcpSocket *socket) { accepted = socket; });
        LoopbackProtocolClient client;
        client.setKeepsMessages(false);
        client.connectToHost(QStringLiteral("127.0.0.1"), listener.serverPort());
        QVERIFY(client.waitForConnected());
        // The system can complete the client's connection before the listener has accepted it, so
        // the server's socket may come a little later.
        QTRY_VERIFY(accepted);
        QScopedPointer<QTcpSocket> server(accepted.data());
        client.stopReading();
        // Far more than the kernel buffers of both ends hold.
        const QByteArray frame =
            DataFrame(ServerErrorEvent(QString(1024, QLatin1Char('x'))).toByteArray()).toByteArray();
        // 65536 frames with a text of 1024 characters each make at least 64 MiB, even at one byte
        // a character.
        for (int i = 0; i < 64 * 1024; ++i)
            server->write(frame);
        // The wait runs the event loop, so the server does send what the kernel takes. Without it
        // nothing would have moved, and both checks below would pass whatever stopReading() did.
        QTest::qWait(500);
        QCOMPARE(client.decodedCount(), qint64(0));
        QVERIFY(server->bytesToWrite() > 0);
    }
};

TOLVAR_TEST_CLASS(LoopbackProtocolClientTest)
#include "tst_loopback_protocol_client.moc"
