/*
 * Drives the server's choice of TLS certificate against a real engine on SQLite storage and, in
 * one test, over real loopback connections. A throwaway CA and two server certificates are
 * generated once and shared by the tests, which feed them in as server SSL options or plant a
 * certificate and key in the engine as the stored self-signed pair. The outcome is then checked
 * from several sides: the certificate the manager returns, how often it signals a change, what the
 * engine now stores, what a client sees from the listener, and the exact sequence of log lines.
 * What is stored before a manager or server is created therefore decides which path it takes.
 */
#include "server_core_testing/server_fixture.h"

#include "client_server_protocol/handshake_request.h"
#include "engine_testing/engine_test_util.h"
#include "test_support/log_capture.h"
#include "test_support/test_certificate.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/ssl_certificate_manager.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

using test_support::testCertificate;
using tolvar_server_core_test::WorkerWatch;

namespace {

// A CA and two server certificates it signed for 127.0.0.1, made with the
// openssl command: "one" with a plain key, "two" with its key under the
// pass phrase "two's secret".
class Certificates {
public:
    // QProcess hands this to openssl inside a single argument with no shell between, so the quote
    // and the space need no escaping.
    static constexpr const char *PassPhrase = "two's secret";

    // Has to succeed before the other methods give anything useful, as they only read the files it
    // leaves. The steps build on one another: the CA first, then a request and a signed
    // certificate per name, and last the encrypted copy of the second key. The first step that
    // fails ends it with false.
    bool make()
    {
        if (!m_dir.isValid())
            return false;
        QFile extensions(path("server.ext"));
        if (!extensions.open(QIODevice::WriteOnly) || extensions.write("subjectAltName=IP:127.0.0.1\n") < 0)
            return false;
        // Closing writes out the buffered line. The openssl processes below open this file by its
        // path and would otherwise find it empty.
        extensions.close();
        // With -x509 the request signs itself, which makes this the root. The CA extensions let it
        // act as issuer for the two certificates below.
        if (!openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("ca.key"), "-out",
                      path("ca.pem"), "-days", "2", "-subj", "/CN=Server core test CA", "-addext",
                      "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"}))
            return false;
        // The address goes into the certificate through the extension file given to the signing
        // step, since a client that checks the name compares it with the subject alternative name.
        // The serial file is created by the first signing.
        for (const QString name : {"one", "two"}) {
            if (!openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", path(name + ".key"), "-out",
                          path(name + ".csr"), "-subj", "/CN=127.0.0.1"})
                || !openssl({"x509", "-req", "-in", path(name + ".csr"), "-CA", path("ca.pem"), "-CAkey",
                             path("ca.key"), "-CAcreateserial", "-days", "2", "-extfile", path("server.ext"), "-out",
                             path(name + ".pem")}))
                return false;
        }
        // Writes a second file and leaves two.key in plain beside it, so a test that wants the
        // pass phrase to matter must name two.encrypted.key.
        return openssl({"pkey", "-in", path("two.key"), "-aes256", "-passout",
                        QStringLiteral("pass:") + QLatin1String(PassPhrase), "-out", path("two.encrypted.key")});
    }

    QString text(const QString &name) const
    {
        // A file that cannot be opened gives an empty string, not an error, so a mistyped name
        // shows up only later, as options or a certificate that do not work.
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QSslCertificate certificate(const QString &name) const
    {
        // Text without a PEM certificate gives an empty list, on which first() must not be called;
        // the caller gets a null certificate instead.
        const QList<QSslCertificate> certificates = QSslCertificate::fromData(text(name).toUtf8());
        return certificates.isEmpty() ? QSslCertificate() : certificates.first();
    }
    ServerSslOptions options(const QString &name, const QString &keyName, const QString &passPhrase) const
    {
        // The leading true switches the configured certificate on; the end of the listener test
        // passes false with otherwise usable values. The key name is separate from the certificate
        // name so that a plain or an encrypted key can be chosen.
        return ServerSslOptions(true, text(name + ".pem"), text(keyName), passPhrase);
    }

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    static bool openssl(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral("openssl"), arguments);
        // A program that cannot be started, one that runs longer than 60 seconds, a crash and a
        // non-zero exit code all give false.
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 0;
    }

    // Removes the folder and the generated keys when it is destroyed, so the files last as long as
    // the test object that holds them.
    QTemporaryDir m_dir;
};

// The manager's lines, with their level.
QStringList certificateLines(const test_support::LogCapture &log)
{
    QStringList lines;
    // Any level other than critical is written as "debug". The filter is a piece of the message
    // text, so a manager line that lacks these words would not show up in the expected lists.
    for (const test_support::CapturedLog &record : log.matching(QStringLiteral("SSL certificate")))
        lines << QStringLiteral("%1 %2").arg(record.type == QtCriticalMsg ? "critical" : "debug", record.message);
    return lines;
}

SelfSignedSslCertificateOptions storedOptions(Engine *engine)
{
    return engine->serverPropertyEngine()->selfSignedSslCertificateOptions();
}

// Called before a manager or server is created, this makes it start from a known pair instead of
// generating one.
void storeSelfSigned(Engine *engine, const QByteArray &certificatePem, const QByteArray &keyPem)
{
    engine->serverPropertyEngine()->setSelfSignedSslCertificateOptions(
        SelfSignedSslCertificateOptions(certificatePem, keyPem));
}

// A TLS client that trusts only the CA and checks the server's name.
std::unique_ptr<LoopbackProtocolClient> connectTrusting(const QSslCertificate &ca, quint16 port)
{
    // Returns null when the connection fails, which callers check before they use the client.
    auto client = std::make_unique<LoopbackProtocolClient>();
    client->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port, {ca});
    return client->waitForConnected() ? std::move(client) : nullptr;
}

} // namespace

// The certificate the listener presents: the configured one while it can be
// read, else the stored self-signed one, made when it is missing or broken.
class SslCertificateManagerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(!testCertificate().isNull());
        QVERIFY(m_certificates.make());
    }

    void firstStartMakesTheCertificateAndTheSecondReadsItBack()
    {
        engine_test::EngineFixture engine(engine_test::sqliteStorage);
        QVERIFY(engine.open());
        test_support::LogCapture log;
        SslCertificate made;
        {
            // The inner scope ends this manager before the engine is reopened; the copy in made
            // outlives it for the comparisons.
            const SslCertificateManager manager(engine.engine());
            made = manager.sslCertificate();
        }
        QVERIFY(!made.isNull());
        const SelfSignedSslCertificateOptions stored = storedOptions(engine.engine());
        QCOMPARE(stored.caCertificateInPem(), made.certificate().toPem());
        // Kept without pass phrase: the folder's modes protect it.
        QCOMPARE(stored.privateKeyInPem(), made.key().toPem());
        QVERIFY(stored.privateKeyInPem().contains("BEGIN PRIVATE KEY")
                || stored.privateKeyInPem().contains("BEGIN RSA PRIVATE KEY"));
        QCOMPARE(made.key().length(), 4096);

        QVERIFY(engine.reopen());
        const SslCertificateManager again(engine.engine());
        QVERIFY(again.sslCertificate() == made);
        // The creation lines appear once and the reading lines follow, which shows that the second
        // manager took the stored pair and did not generate another.
        QCOMPARE(certificateLines(log),
                 (QStringList {"debug Creating a new self-signed SSL certificate...",
                               "debug A new self-signed SSL certificate created successfully.",
                               "debug Reading the saved self-signed SSL certificate from local storage...",
                               "debug The saved self-signed SSL certificate successfully read from local storage."}));
        QVERIFY(!log.anyContains(QString::fromLatin1(made.key().toPem())));
    }

    void theListenerFollowsTheConfiguredCertificate()
    {
        engine_test::EngineFixture engine(engine_test::sqliteStorage);
        QVERIFY(engine.open());
        // Stored before the server exists, so the fallback is a certificate the test can recognise
        // in the comparisons below.
        storeSelfSigned(engine.engine(), testCertificate().certificate().toPem(), testCertificate().key().toPem());
        // Port 0 lets the system pick a free port, so the real number is read only after
        // restart().
        auto server =
            std::make_unique<TolvarServer>(HostPort(QStringLiteral("127.0.0.1"), 0), false, engine.engine(), nullptr);
        WorkerWatch watch(server->connectionPool());
        int messageCount = 0;
        connect(server.get(), &TolvarServer::networkMessage, this, [&] { ++messageCount; });
        server->restart();
        const quint16 port = server->hostPort().port();
        SslCertificateManager *manager = server->sslCertificateManager();
        QVERIFY(manager->sslCertificate() == testCertificate());
        // The spy and the log capture below start after the first load, so neither the counts nor
        // the expected lines include it.
        QSignalSpy changed(manager, &SslCertificateManager::changed);
        ServerPropertyEngine *properties = engine.engine()->serverPropertyEngine();
        const QSslCertificate ca = m_certificates.certificate("ca.pem");
        test_support::LogCapture log;

        properties->setServerSslOptions(m_certificates.options("one", "one.key", QString()));
        // No event loop runs between the setter and this check, so the signal has to come from
        // within the setter call.
        QCOMPARE(changed.count(), 1);
        auto first = connectTrusting(ca, port);
        QVERIFY(first);
        QCOMPARE(first->socket()->peerCertificate(), m_certificates.certificate("one.pem"));
        first->send(client_server_protocol::HandshakeRequest(1, 21, HostPort(QStringLiteral("127.0.0.1"), port)));
        // The count runs over both connections: 1 from the first client, 2 from the second, 3 when
        // the first one speaks again. Waiting here also makes sure the first connection is
        // established before the listener changes its certificate.
        QTRY_COMPARE(messageCount, 1);
        // The same options again, and a refresh with nothing new.
        properties->setServerSslOptions(m_certificates.options("one", "one.key", QString()));
        manager->refreshSslCertificate();
        QCOMPARE(changed.count(), 1);

        // A wrong pass phrase falls back to the self-signed one, which is
        // not in use now: a change.
        properties->setServerSslOptions(m_certificates.options("two", "two.encrypted.key", "wrong"));
        QCOMPARE(changed.count(), 2);
        QVERIFY(manager->sslCertificate() == testCertificate());
        // The right one: the listener reopens on the same port, and the
        // connection accepted before goes on.
        properties->setServerSslOptions(m_certificates.options("two", "two.encrypted.key", Certificates::PassPhrase));
        QCOMPARE(changed.count(), 3);
        // The server was created with port 0, so a reopening that asked the system again could end
        // up on another port.
        QCOMPARE(server->hostPort().port(), port);
        auto second = connectTrusting(ca, port);
        QVERIFY(second);
        QCOMPARE(second->socket()->peerCertificate(), m_certificates.certificate("two.pem"));
        // Its first bytes hand it to the connection pool, which goes with
        // the server; a socket still waiting for them would outlive it.
        second->send(client_server_protocol::HandshakeRequest(2, 21, HostPort(QStringLiteral("127.0.0.1"), port)));
        QTRY_COMPARE(messageCount, 2);
        QVERIFY(first->isConnected());
        first->send(client_server_protocol::HandshakeRequest(3, 21, HostPort(QStringLiteral("127.0.0.1"), port)));
        QTRY_COMPARE(messageCount, 3);

        // Off: back to the stored one.
        properties->setServerSslOptions(ServerSslOptions(
            false, m_certificates.text("two.pem"), m_certificates.text("two.encrypted.key"), Certificates::PassPhrase));
        QCOMPARE(changed.count(), 4);
        QVERIFY(manager->sslCertificate() == testCertificate());
        // Traced by step: the first options log one load, and the repeated options and the refresh
        // together log one more. The wrong pass phrase gives the critical line and the two reading
        // lines, the right one a load, and switching off the last two reading lines.
        QCOMPARE(certificateLines(log),
                 (QStringList {"debug SSL certificate loaded successfully from ServerSslOptions",
                               "debug SSL certificate loaded successfully from ServerSslOptions",
                               "critical Cannot create SSL certificate from ServerSslOptions",
                               "debug Reading the saved self-signed SSL certificate from local storage...",
                               "debug The saved self-signed SSL certificate successfully read from local storage.",
                               "debug SSL certificate loaded successfully from ServerSslOptions",
                               "debug Reading the saved self-signed SSL certificate from local storage...",
                               "debug The saved self-signed SSL certificate successfully read from local storage."}));
        QVERIFY(!log.anyContains(QLatin1String(Certificates::PassPhrase)));

        // The clients go first, then the server with its pool, and only then does the test wait
        // for the workers to be deleted.
        first.reset();
        second.reset();
        server.reset();
        watch.waitUntilAllDeleted();
    }

    void aWrongPassPhraseKeepsTheSelfSignedOneWithoutChange()
    {
        engine_test::EngineFixture engine(engine_test::sqliteStorage);
        QVERIFY(engine.open());
        storeSelfSigned(engine.engine(), testCertificate().certificate().toPem(), testCertificate().key().toPem());
        SslCertificateManager manager(engine.engine());
        QSignalSpy changed(&manager, &SslCertificateManager::changed);
        test_support::LogCapture log;
        engine.engine()->serverPropertyEngine()->setServerSslOptions(
            m_certificates.options("two", "two.encrypted.key", "wrong"));
        // The manager already presented the self-signed certificate, so falling back to it alters
        // nothing. In the listener test the same options do count as a change, because certificate
        // "one" was in use there.
        QCOMPARE(changed.count(), 0);
        QVERIFY(manager.sslCertificate() == testCertificate());
        QCOMPARE(log.matching(QStringLiteral("Cannot create SSL certificate from ServerSslOptions")).size(), 1);
    }

    void anUnreadableStoredCertificateIsMadeAnew_data()
    {
        QTest::addColumn<QByteArray>("certificatePem");
        QTest::addColumn<QByteArray>("keyPem");
        const QByteArray pem = testCertificate().certificate().toPem();
        // The PEM header line takes 28 bytes with its line break, so bytes 40 to 59 lie in the
        // first line of base64 text, where '*' is not a valid character. The replacement works on
        // a copy, as the next row needs pem intact.
        QTest::newRow("corrupt") << QByteArray(pem).replace(40, 20, QByteArray(20, '*'))
                                 << testCertificate().key().toPem();
        // Both parts are readable on their own here; what fails is that the key does not belong to
        // the certificate.
        QTest::newRow("key of another certificate") << pem << m_certificates.text("one.key").toUtf8();
    }
    void anUnreadableStoredCertificateIsMadeAnew()
    {
        QFETCH(QByteArray, certificatePem);
        QFETCH(QByteArray, keyPem);
        engine_test::EngineFixture engine(engine_test::sqliteStorage);
        QVERIFY(engine.open());
        storeSelfSigned(engine.engine(), certificatePem, keyPem);
        test_support::LogCapture log;
        const SslCertificateManager manager(engine.engine());
        QVERIFY(!manager.sslCertificate().isNull());
        QVERIFY(!(manager.sslCertificate() == testCertificate()));
        // The new pair must also replace the broken one in storage, or the next start would meet
        // the same broken pair again.
        QCOMPARE(storedOptions(engine.engine()).caCertificateInPem(), manager.sslCertificate().certificate().toPem());
        QCOMPARE(certificateLines(log),
                 (QStringList {"debug Reading the saved self-signed SSL certificate from local storage...",
                               "critical Invalid self-signed SSL certificate from local storage. Creating new one.",
                               "debug Creating a new self-signed SSL certificate...",
                               "debug A new self-signed SSL certificate created successfully."}));
    }

private:
    // Filled once in initTestCase, which Qt Test runs before the data functions, so these may read
    // the generated files too.
    Certificates m_certificates;
};

TOLVAR_TEST_CLASS(SslCertificateManagerTest)
#include "tst_ssl_certificate_manager.moc"
