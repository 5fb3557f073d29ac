/*
 * Tests a TCP listener through real loopback connections: binding, handing sockets over,
 * exchanging frames, choosing TLS suites, and recovering when descriptors run out. The listener
 * and the Qt clients share the test's thread, so a connection moves on only while the event loop
 * runs; the QTRY macros and qWaitFor() turn it. Each socket arrives through newConnection()
 * without a parent, and the receiving test must own it. Outcomes that need another process, such
 * as a failed bind or OpenSSL's own client, are observed through QProcess. Log texts are compared
 * word for word, so rewording a message in the listener breaks these tests.
 */
#include "test_support/log_capture.h"
#include "test_support/test_certificate.h"
#include "test_support/test_registry.h"
#include "vudov_core/data_frame.h"
#include "vudov_network/host_address.h"
#include "vudov_network/open_file_limit.h"
#include "vudov_network/ssl_socket_logger.h"
#include "vudov_network/tcp_listener.h"
#include "vudov_network/tls_socket.h"

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCipher>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>
#include <QTest>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using test_support::testCertificate;

namespace {

// Upper limit handed to DataFrame::readFrom(). The frames used here stay far below it: 13 bytes of
// data one way and 100000 the other.
constexpr int kMaxFrameLength = 8 * 1024 * 1024;

// Makes the protected incomingConnection() callable, so that a test can pass in a descriptor that
// no real accept ever returned.
class ExposedListener : public TcpListener {
public:
    using TcpListener::TcpListener;
    void accept(qintptr descriptor) { incomingConnection(descriptor); }
};

// Takes every descriptor this process may still open, under a soft limit
// lowered to a little above those open now; gives all back as it goes.
class DescriptorsExhausted {
public:
    // If /dev/null cannot be opened, m_null is -1, the loop below takes nothing and isExhausted()
    // reports false.
    DescriptorsExhausted()
        : m_null(::open("/dev/null", O_RDONLY))
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        // The soft limit is one above the highest descriptor number allowed. With 20 as the
        // highest open now, the limit becomes 36, so numbers up to 35 can still be taken. This
        // keeps the loop below short even where the normal limit is very large.
        int highest = 0;
        for (const QString &name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System))
            highest = qMax(highest, name.toInt());
        // Only the soft limit changes. The hard limit stays as saved, because an unprivileged
        // process could not raise it again afterwards.
        rlimit lowered = m_saved;
        lowered.rlim_cur = rlim_t(highest + 16);
        m_lowered = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        // dup() returns the lowest free number, so gaps below the highest descriptor are filled
        // too. The loop ends when dup() fails at the limit.
        for (int descriptor = ::dup(m_null); m_null >= 0 && descriptor >= 0; descriptor = ::dup(m_null))
            m_taken.push_back(descriptor);
    }
    ~DescriptorsExhausted()
    {
        for (int descriptor : m_taken)
            ::close(descriptor);
        if (m_null >= 0)
            ::close(m_null);
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    // Tests must check this before relying on the shortage: it is false if the limit could not be
    // lowered or no descriptor was taken.
    bool isExhausted() const { return m_lowered && !m_taken.empty(); }
    // Frees up to count descriptors while the lowered limit stays in force. Asking for more than
    // are held frees what there is.
    void release(int count)
    {
        for (int i = 0; i < count && !m_taken.empty(); ++i) {
            ::close(m_taken.back());
            m_taken.pop_back();
        }
    }

private:
    const int m_null;
    rlimit m_saved {};
    bool m_lowered = false;
    // Descriptors held only to occupy their numbers. Those closed by release() are removed, so the
    // destructor does not close a number that someone else has since been given.
    std::vector<int> m_taken;
};

} // namespace

// Q_OBJECT in a source file needs the .moc include at the end; without it the class does not link.
class TcpListenerTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this first and skips the other tests if it fails, so a missing certificate
    // shows up once and not as many TLS failures.
    void initTestCase() { QVERIFY(!testCertificate().isNull()); }

    void bindsToPortZeroAndLogsThePort()
    {
        // The capture has to exist before the listener, whose constructor already logs both lines.
        test_support::LogCapture capture;
        TcpListener listener(HostPort(QStringLiteral("127.0.0.1"), 0), QSslCertificate(), QSslKey());
        QVERIFY(listener.isListening());
        QVERIFY(listener.serverPort() != 0);
        // The first line shows the requested port, 0, and the second the port the system chose.
        // The whole list is compared, so an additional message fails the test as well.
        QCOMPARE(capture.messages(),
                 (QStringList {QStringLiteral("Starting listening on 127.0.0.1:0..."),
                               QStringLiteral("Successfully bound to 127.0.0.1:%1. Waiting for incoming connections.")
                                   .arg(listener.serverPort())}));
    }

    void exchangesFrames_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain") << false;
        QTest::newRow("tls") << true;
    }
    void exchangesFrames()
    {
        QFETCH(bool, tls);
        const SslCertificate &certificate = testCertificate();
        // A null certificate and key select plain TCP; a real pair makes the listener produce
        // TlsSocket objects.
        TcpListener listener(HostPort(QStringLiteral("127.0.0.1"), 0),
                             tls ? certificate.certificate() : QSslCertificate(), tls ? certificate.key() : QSslKey());
        QVERIFY(listener.isListening());
        // Guarded, so it turns null if the socket is deleted before the test takes ownership
        // below.
        QPointer<QTcpSocket> accepted;
        int announced = 0;
        connect(&listener, &TcpListener::newConnection, this, [&](QTcpSocket *socket) {
            accepted = socket;
            ++announced;
        });

        QSslSocket client;
        if (tls) {
            // The certificate names no host; trust is not what is tested here.
            client.setPeerVerifyMode(QSslSocket::VerifyNone);
            client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), listener.serverPort());
        } else {
            client.connectToHost(QStringLiteral("127.0.0.1"), listener.serverPort());
        }
        // Client and listener both need this thread's event loop, which the macro runs while it
        // waits.
        QTRY_VERIFY(accepted);
        // The listener keeps no ownership, so the test deletes the socket from here on.
        QScopedPointer<QTcpSocket> server(accepted.data());
        QCOMPARE(announced, 1);
        QVERIFY(server->parent() == nullptr);
        QCOMPARE(server->state(), QAbstractSocket::ConnectedState);
        auto *sslServer = qobject_cast<TlsSocket *>(server.data());
        QCOMPARE(sslServer != nullptr, tls);
        QCOMPARE(server->findChildren<SslSocketLogger *>().size(), tls ? 1 : 0);
        // Sockets are handed over by the signal alone. If they also entered QTcpServer's pending
        // queue, nobody would take them out.
        QVERIFY(!listener.hasPendingConnections());
        if (tls) {
            // The socket can be announced before its handshake is over, so both ends are awaited
            // before any data is sent.
            QTRY_VERIFY(client.isEncrypted() && sslServer->isEncrypted());
            QCOMPARE(client.peerCertificate(), certificate.certificate());
        } else {
            QTRY_COMPARE(client.state(), QAbstractSocket::ConnectedState);
        }

        const DataFrame request(QByteArray("hello, server"));
        client.write(request.toByteArray());
        // TCP may deliver a frame in pieces, so the test waits for its full encoded length before
        // it parses.
        QTRY_VERIFY(server->bytesAvailable() >= request.toByteArray().size());
        QByteArray serverBuffer = server->readAll();
        DataFrame received = DataFrame::readFrom(&serverBuffer, kMaxFrameLength);
        QVERIFY(!received.isNull());
        QCOMPARE(received.data(), request.data());
        // readFrom() removes the frame it parsed from the buffer. Anything left over would mean
        // surplus bytes on the wire.
        QVERIFY(serverBuffer.isEmpty());

        // Larger than a TLS record, which carries at most 16384 bytes of plaintext: 100000 bytes
        // need at least seven, so the reply also tests reassembly.
        const DataFrame reply(QByteArray(100000, 'r'));
        server->write(reply.toByteArray());
        QTRY_VERIFY(client.bytesAvailable() >= reply.toByteArray().size());
        QByteArray clientBuffer = client.readAll();
        received = DataFrame::readFrom(&clientBuffer, kMaxFrameLength);
        QVERIFY(!received.isNull());
        QCOMPARE(received.data(), reply.data());
    }

    void refusedDescriptorIsNotAnnounced_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain") << false;
        QTest::newRow("tls") << true;
    }
    void refusedDescriptorIsNotAnnounced()
    {
        QFETCH(bool, tls);
        ExposedListener listener(HostPort(QStringLiteral("127.0.0.1"), 0),
                                 tls ? testCertificate().certificate() : QSslCertificate(),
                                 tls ? testCertificate().key() : QSslKey());
        int announced = 0;
        connect(&listener, &TcpListener::newConnection, this, [&](QTcpSocket *) { ++announced; });
        // A descriptor that is no longer open is refused.
        const int descriptor = ::dup(0);
        // dup() fails if standard input is closed, and -1 would not be the case meant here. The
        // number stays invalid only until something else opens a descriptor, so accept() follows
        // soon after the close.
        QVERIFY(descriptor >= 0);
        ::close(descriptor);
        test_support::LogCapture capture;
        listener.accept(descriptor);
        QCOMPARE(announced, 0);
        QCOMPARE(capture.matching(QStringLiteral("Cannot set socket descriptor: ")).size(), 1);
        // The two spaces before the number and the one before the full stop belong to the expected
        // text. The search string above ends in a single space and matches as a prefix.
        QCOMPARE(capture.matching(QStringLiteral("Cannot set socket descriptor: ")).first().message,
                 QStringLiteral("Cannot set socket descriptor:  %1 .").arg(descriptor));
        // The refused socket goes on the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // One refused connection must not stop the listener from serving others.
        QVERIFY(listener.isListening());
    }

    void hostAddresses_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("address");
        QTest::newRow("ipv4") << "10.0.0.5" << true << "10.0.0.5";
        QTest::newRow("any ipv4") << "0.0.0.0" << true << "0.0.0.0";
        QTest::newRow("ipv6") << "::1" << true << "::1";
        QTest::newRow("ipv6 in brackets") << "[fe80::1]" << true << "fe80::1";
        QTest::newRow("localhost") << "LocalHost" << true << "127.0.0.1";
        QTest::newRow("blanks") << " 127.0.0.1 " << true << "127.0.0.1";
        // Qt would bind each of these to every interface.
        QTest::newRow("host name") << "example.org" << false << "";
        QTest::newRow("ipv4 in brackets") << "[10.0.0.5]" << false << "";
        QTest::newRow("bad ipv4") << "10.0.0.300" << false << "";
        QTest::newRow("empty brackets") << "[]" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void hostAddresses()
    {
        QFETCH(QString, host);
        QFETCH(bool, ok);
        QFETCH(QString, address);
        // A marker that no row uses. A refused host must leave it in place, which shows that the
        // output is written only on success.
        QHostAddress parsed(QStringLiteral("1.2.3.4"));
        QCOMPARE(hostAddressFromText(host, &parsed), ok);
        QCOMPARE(parsed, ok ? QHostAddress(address) : QHostAddress(QStringLiteral("1.2.3.4")));
    }

    void listensOnLocalhostOnly()
    {
        TcpListener listener(HostPort(QStringLiteral("localhost"), 0), QSslCertificate(), QSslKey());
        QVERIFY(listener.isListening());
        // Comparing with the exact loopback address rules out a listener that bound to every
        // interface.
        QCOMPARE(listener.serverAddress(), QHostAddress(QHostAddress::LocalHost));
    }

    void failureEndsTheProgramWithStatus255_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("error");
        // The error text is left empty because it comes from the system; the check then covers
        // only the message up to that point.
        QTest::newRow("port in use") << "127.0.0.1"
                                     << "";
        QTest::newRow("not an address") << "no.such.host"
                                        << "The host is not an IP address.";
    }
    void failureEndsTheProgramWithStatus255()
    {
        QFETCH(QString, host);
        QFETCH(QString, error);
        // Occupies a port for the first row. The second row fails on its host name and uses the
        // port merely to complete the address.
        TcpListener holder(HostPort(QStringLiteral("127.0.0.1"), 0), QSslCertificate(), QSslKey());
        QVERIFY(holder.isListening());
        const QString address = QStringLiteral("%1:%2").arg(host).arg(holder.serverPort());
        QProcess probe;
        // A failure to listen ends the whole process, so it has to happen in a child and not in
        // the test program.
        probe.start(QStringLiteral(LISTENER_PROBE_PATH), {address});
        // Blocking is fine here: the port stays taken without the holder's event loop running.
        QVERIFY(probe.waitForFinished(60000));
        const QString errors = QString::fromLocal8Bit(probe.readAllStandardError());
        // Checked before the exit code, which means nothing if the child crashed.
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 255);
        QVERIFY2(errors.contains(QStringLiteral("Cannot listen on %1. Error from QTcpServer: %2").arg(address, error)),
                 qPrintable(errors));
    }

    void tls12OffersForwardSecretAeadSuitesOnly_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("agreed");
        // What OpenSSL's own client reports after "Cipher is"; empty: refused.
        QTest::newRow("RSA key exchange, CBC") << QStringList {"-tls1_2", "-cipher", "AES128-SHA"} << "";
        QTest::newRow("RSA key exchange, GCM") << QStringList {"-tls1_2", "-cipher", "AES256-GCM-SHA384"} << "";
        QTest::newRow("ECDHE, CBC") << QStringList {"-tls1_2", "-cipher", "ECDHE-RSA-AES128-SHA256"} << "";
        QTest::newRow("DHE, GCM") << QStringList {"-tls1_2", "-cipher", "DHE-RSA-AES128-GCM-SHA256"} << "";
        // The refused rows above each lack ephemeral elliptic-curve key exchange, an AEAD cipher,
        // or both. This row and the next have both and must be agreed on.
        QTest::newRow("ECDHE, AES-GCM") << QStringList {"-tls1_2", "-cipher", "ECDHE-RSA-AES256-GCM-SHA384"}
                                        << "ECDHE-RSA-AES256-GCM-SHA384";
        QTest::newRow("ECDHE, ChaCha20-Poly1305")
            << QStringList {"-tls1_2", "-cipher", "ECDHE-RSA-CHACHA20-POLY1305"} << "ECDHE-RSA-CHACHA20-POLY1305";
        // TLS 1.3 suites are set by their own option; -cipher does not affect them.
        QTest::newRow("TLS 1.3 stays") << QStringList {"-tls1_3", "-ciphersuites", "TLS_AES_128_GCM_SHA256"}
                                       << "TLS_AES_128_GCM_SHA256";
        // Security level 0 lets the client itself offer TLS 1.1, so that the refusal comes from
        // the listener and not from the client's own policy.
        QTest::newRow("TLS 1.1 stays refused") << QStringList {"-tls1_1", "-cipher", "DEFAULT@SECLEVEL=0"} << "";
    }
    void tls12OffersForwardSecretAeadSuitesOnly()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, agreed);
        TcpListener listener(HostPort(QStringLiteral("127.0.0.1"), 0), testCertificate().certificate(),
                             testCertificate().key());
        QVERIFY(listener.isListening());
        // Keeps the server ends alive until the client has finished. Deleting one earlier would
        // cut its handshake short and look like a refusal.
        std::vector<std::unique_ptr<QTcpSocket>> accepted;
        connect(&listener, &TcpListener::newConnection, this,
                [&](QTcpSocket *socket) { accepted.emplace_back(socket); });
        QProcess client;
        // s_client writes to both output channels, and the checks below search them as one text.
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(QStringLiteral("openssl"),
                     QStringList {"s_client", "-connect", QStringLiteral("127.0.0.1:%1").arg(listener.serverPort())}
                         + options);
        QVERIFY(client.waitForStarted());
        // Closed input: the client ends once the handshake is over.
        client.closeWriteChannel();
        // waitForFinished() would block this thread, and the listener could then neither accept
        // nor answer the client. qWaitFor() keeps the event loop running.
        QVERIFY(QTest::qWaitFor([&] { return client.state() == QProcess::NotRunning; }, 30000));
        const QString output = QString::fromLocal8Bit(client.readAll());
        if (agreed.isEmpty()) {
            // Both signs are required: the client must fail, and its report must name no suite.
            QVERIFY2(client.exitCode() != 0, qPrintable(output));
            // "Cipher is (NONE)": no suite was agreed on.
            QVERIFY2(!output.contains(QRegularExpression(QStringLiteral("Cipher is [A-Z]"))), qPrintable(output));
        } else {
            QVERIFY2(client.exitCode() == 0, qPrintable(output));
            QVERIFY2(output.contains(QStringLiteral("Cipher is ") + agreed), qPrintable(output));
        }
    }

    void qtClientsAgreeOnAForwardSecretSuite_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("namePrefix");
        // The key exchange is part of a TLS 1.2 suite name. TLS 1.3 names leave it out, so there
        // only the common prefix can be checked.
        QTest::newRow("TLS 1.2") << int(QSsl::TlsV1_2) << "ECDHE-RSA-";
        QTest::newRow("TLS 1.3") << int(QSsl::TlsV1_3) << "TLS_";
    }
    void qtClientsAgreeOnAForwardSecretSuite()
    {
        QFETCH(int, protocol);
        QFETCH(QString, namePrefix);
        TcpListener listener(HostPort(QStringLiteral("127.0.0.1"), 0), testCertificate().certificate(),
                             testCertificate().key());
        // Holds the server end for the rest of the test; without an owner the socket would leak.
        std::unique_ptr<QTcpSocket> server;
        connect(&listener, &TcpListener::newConnection, this, [&](QTcpSocket *socket) { server.reset(socket); });
        QSslSocket client;
        client.setPeerVerifyMode(QSslSocket::VerifyNone);
        // Allows this one version only, so the client cannot settle on another and pass the wrong
        // row.
        client.setProtocol(QSsl::SslProtocol(protocol));
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), listener.serverPort());
        QTRY_VERIFY_WITH_TIMEOUT(client.isEncrypted(), 30000);
        const QSslCipher cipher = client.sessionCipher();
        QVERIFY2(cipher.name().startsWith(namePrefix), qPrintable(cipher.name()));
        // The prefix says nothing about the cipher mode; an ECDHE suite may still use CBC. This
        // check demands an AEAD cipher.
        QVERIFY2(cipher.name().contains(QLatin1String("GCM")) || cipher.name().contains(QLatin1String("CHACHA20")),
                 qPrintable(cipher.name()));
    }

    void acceptsAgainOnceDescriptorsAreFree()
    {
        TcpListener listener(HostPort(QStringLiteral("127.0.0.1"), 0), QSslCertificate(), QSslKey());
        QVERIFY(listener.isListening());
        int announced = 0;
        std::vector<std::unique_ptr<QTcpSocket>> accepted;
        connect(&listener, &TcpListener::newConnection, this, [&](QTcpSocket *socket) {
            accepted.emplace_back(socket);
            ++announced;
        });
        // Started before the shortage, so that the first failure line is caught.
        test_support::LogCapture capture;
        QTcpSocket client;
        // Connected in the kernel's queue; the listener has not accepted yet.
        client.connectToHost(QStringLiteral("127.0.0.1"), listener.serverPort());
        // waitForConnected() does not run the event loop. The kernel completes the connection by
        // itself, and the listener meets it only after the descriptors are gone. The client also
        // needs its own descriptor before then.
        QVERIFY(client.waitForConnected(10000));
        {
            DescriptorsExhausted exhausted;
            QVERIFY(exhausted.isExhausted());
            // Read while the limit is lowered, because the log line quotes the limit in force at
            // the failure.
            const qint64 limit = OpenFileLimit::current();
            // A few retries, one line.
            QTest::qWait(int(TcpListener::AcceptRetryIntervalMs * 4));
            QCOMPARE(announced, 0);
            const QString failure = QStringLiteral("Cannot accept connections: out of file descriptors "
                                                   "(open-file limit %1); 1 failed attempts since the last such line. "
                                                   "Trying again every %2 ms.")
                                        .arg(limit)
                                        .arg(TcpListener::AcceptRetryIntervalMs);
            // The line says "1 failed attempts" because it is written at the first failure; the
            // later retries are counted silently.
            QCOMPARE(capture.matching(QStringLiteral("Cannot accept connections")).size(), 1);
            QCOMPARE(capture.matching(QStringLiteral("Cannot accept connections")).first().message, failure);
            // The waiting connection needs one descriptor and the second leaves room for another.
            // The limit is still lowered, so the listener has to recover through its own retries.
            exhausted.release(2);
            QTRY_COMPARE_WITH_TIMEOUT(announced, 1, 10000);
        }
        // Checked after the recovery: the retries must not have added a second failure line.
        QCOMPARE(capture.matching(QStringLiteral("Cannot accept connections")).size(), 1);
        const QList<test_support::CapturedLog> again = capture.matching(QStringLiteral("Accepting connections again"));
        QCOMPARE(again.size(), 1);
        // Several attempts failed during the wait, so the count reported on recovery must be above
        // one. A text such as "after 12 failed" does not contain the searched string.
        QVERIFY2(!again.first().message.contains(QLatin1String("after 1 failed")), qPrintable(again.first().message));
        // And the next client is served at once.
        QTcpSocket next;
        next.connectToHost(QStringLiteral("127.0.0.1"), listener.serverPort());
        QTRY_COMPARE(announced, 2);
    }

    void sslSocketLoggerLogsWhatTheSocketReports()
    {
        auto *socket = new QSslSocket;
        QScopedPointer<QSslSocket> owner(socket);
        // The socket becomes the logger's parent, which is why nothing here deletes it.
        new SslSocketLogger(socket);
        test_support::LogCapture capture;
        const QSslError expired(QSslError::CertificateExpired);
        const QSslError untrusted(QSslError::CertificateUntrusted);
        // The signals are emitted by hand, so no connection or handshake is needed to reach the
        // logger.
        emit socket->peerVerifyError(expired);
        emit socket->sslErrors({expired, untrusted});
        QSslPreSharedKeyAuthenticator authenticator;
        emit socket->preSharedKeyAuthenticationRequired(&authenticator);
        // One message per error: the first emission gives one and the list of two gives two more,
        // hence the expired text twice.
        QCOMPARE(capture.messages(),
                 (QStringList {expired.errorString(), expired.errorString(), untrusted.errorString(),
                               QStringLiteral("SslSocketLogger::onPreSharedKeyAuthenticationRequired")}));
        for (const test_support::CapturedLog &record : capture.records())
            QCOMPARE(record.type, QtDebugMsg);
        // No identity or key is offered.
        QVERIFY(authenticator.identity().isEmpty());
        QVERIFY(authenticator.preSharedKey().isEmpty());
        // The logger goes with its socket.
        QPointer<SslSocketLogger> logger = socket->findChild<SslSocketLogger *>();
        QVERIFY(logger);
        // Deletes the socket; the guarded pointer shows that its child went with it.
        owner.reset();
        QVERIFY(!logger);
    }
};

TOLVAR_TEST_CLASS(TcpListenerTest)
#include "tst_tcp_listener.moc"
