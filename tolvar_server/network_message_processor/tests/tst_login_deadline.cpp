#include "client_server_protocol/login_response.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/user_self_registration_requirements_request.h"
#include "client_server_protocol/user_self_registration_requirements_response.h"
#include "engine/server_property_engine.h"
#include "login_test_util.h"
#include "network_message_processor/impl/email_address_verification_data_pool.h"
#include "network_message_processor/impl/login_handlers.h"
#include "persistent_data_entities/directory_field_mapping.h"
#include "persistent_data_entities/directory_server_options.h"
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/user_self_registration_options.h"
#include "processor_fixture.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/login_queue.h"
#include "tolvar_server_core/password_check_pool.h"

#include <QSemaphore>
#include <QTcpServer>
#include <QTest>
#include <QThreadPool>

using namespace client_server_protocol;
using namespace processor_test;
using network_message_processor_impl::EmailAddressVerificationDataPool;
using network_message_processor_impl::LoginViaDirectoryServerRoutine;

namespace {

// The login deadline of these tests, instead of 30 s.
constexpr qint64 ShortDeadlineMs = 300;
// Longer than the deadline: the directory's limit, and a code's lifetime
// and login grace after self-registration.
constexpr int DirectoryLimitMs = 900;
constexpr int CodeLifetimeMs = 500;
constexpr int LoginGraceMs = 500;

QString deadlineLine(qint64 intervalMs)
{
    return QStringLiteral("No login within %1 ms; closing the connection.").arg(intervalMs);
}

// The first LoginResponse, once it came or the connection closed; null
// when none came.
QSharedPointer<LoginResponse> loginResponseOrEnd(LoopbackProtocolClient *client)
{
    const auto find = [client]() -> QSharedPointer<LoginResponse> {
        for (const Message &message : client->messages()) {
            if (message->type() == NetworkMessageType::LoginResponse)
                return qSharedPointerCast<LoginResponse>(message);
        }
        return nullptr;
    };
    LoopbackProtocolClient::waitUntil([&] { return find() || client->wasDisconnected(); },
                                      LoopbackProtocolClient::DefaultTimeoutMs);
    return find();
}

// Holds every thread of the password-check pool until it goes.
class BlockedPasswordCheckPool {
public:
    BlockedPasswordCheckPool()
    {
        for (int i = 0; i < PasswordCheckPool::maxThreadCount(); ++i)
            PasswordCheckPool::instance()->start([this] { m_release.acquire(); });
    }
    ~BlockedPasswordCheckPool() { release(); }
    void release()
    {
        m_release.release(PasswordCheckPool::maxThreadCount() - m_released);
        m_released = PasswordCheckPool::maxThreadCount();
    }

private:
    QSemaphore m_release;
    int m_released = 0;
};

} // namespace

// The login deadline of a connection without login, with the processor's
// handlers: it closes what only talks, but lets a login that is being
// served answer, and gives a user who registers himself the time to read
// the mailed code.
class LoginDeadlineTest : public QObject {
    Q_OBJECT

private slots:
    // A directory that accepts and stays silent: its own limit ends the
    // login after the deadline, and the client still hears why.
    void silentDirectoryAnswersPastTheDeadline()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        ProcessorFixture fixture;
        QVERIFY(fixture.open(0));
        fixture.engine()->serverPropertyEngine()->setDirectoryServerOptions(
            DirectoryServerOptions(true, HostPort(silent.serverAddress().toString(), silent.serverPort()), false,
                                   QStringLiteral("cn=admin,dc=tolvar,dc=test"), QStringLiteral("admin-password-4711"),
                                   QStringLiteral("dc=tolvar,dc=test"), QStringLiteral("uid"), false, 3600000,
                                   DirectoryFieldMapping::defaultMapping()));
        fixture.server()->connectionPool()->setLoginDeadlineMs(ShortDeadlineMs);
        test_support::LogCapture log;
        Connection *connection = nullptr;
        LoopbackProtocolClient *client = fixture.connectClient(&connection);
        QVERIFY(client);
        // As the login handler queues it, with the directory's limit longer
        // than the deadline.
        const LoginRequest request = loginRequest(11, QStringLiteral("alice"), QStringLiteral("pw"));
        TolvarServer *server = fixture.server();
        QCOMPARE(int(LoginQueue::of(connection)->enqueue([&] {
                     new LoginViaDirectoryServerRoutine(request, server, connection, DirectoryLimitMs);
                 })),
                 int(LoginQueue::Admitted));
        const QSharedPointer<LoginResponse> response = loginResponseOrEnd(client);
        QVERIFY2(response, "closed without an answer");
        QCOMPARE(response->toString(), refusalText(11, LoginResponseStatus::DirectoryServerUnavailableError));
        // The deadline passed meanwhile: no more time after the answer.
        QVERIFY(client->waitForDisconnected());
        QCOMPARE(log.matching(QStringLiteral("No login within")).size(), 1);
        QCOMPARE(log.matching(QStringLiteral("No login within")).first().message, deadlineLine(ShortDeadlineMs));
    }

    // A login waiting for a free derivation thread outlives the deadline
    // that closes its silent neighbour, and logs in once the pool is free.
    void queuedLocalLoginOutlivesTheDeadline()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(1));
        setStoredValue(fixture.engine(), QStringLiteral("u1"),
                       PasswordHash::make(User::passwordHashFromPassword(testPassword()), TestIterations));
        fixture.server()->connectionPool()->setLoginDeadlineMs(ShortDeadlineMs);
        BlockedPasswordCheckPool blocked;
        LoopbackProtocolClient *client = fixture.connectClient();
        QVERIFY(client);
        client->send(loginRequest(11, QStringLiteral("u1"), testPassword()));
        // Made later, so its deadline comes later too.
        LoopbackProtocolClient *silent = fixture.connectClient();
        QVERIFY(silent);
        QVERIFY(silent->waitForDisconnected());
        QVERIFY(client->messages().isEmpty());
        QVERIFY(!client->wasDisconnected());
        blocked.release();
        const QSharedPointer<LoginResponse> response = loginResponseOrEnd(client);
        QVERIFY2(response, "closed without an answer");
        QCOMPARE(response->status(), LoginResponseStatus(LoginResponseStatus::Success));
        QVERIFY(client->isConnected());
    }

    // An answered self-registration request gives the connection a code's
    // lifetime and the grace from then on; with self-registration off it
    // gives nothing.
    void selfRegistrationKeepsTheConnection_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void selfRegistrationKeepsTheConnection()
    {
        QFETCH(bool, enabled);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(0));
        fixture.engine()->serverPropertyEngine()->setUserSelfRegistrationOptions(
            UserSelfRegistrationOptions(enabled, true));
        // In place of the processor's own, with short lives.
        delete EmailAddressVerificationDataPool::instance(fixture.server());
        new EmailAddressVerificationDataPool(fixture.server(), CodeLifetimeMs,
                                             EmailAddressVerificationDataPool::DefaultPurgeIntervalMs,
                                             network_message_processor_impl::CodeMailWindows(), LoginGraceMs);
        fixture.server()->connectionPool()->setLoginDeadlineMs(ShortDeadlineMs);
        test_support::LogCapture log;
        LoopbackProtocolClient *client = fixture.connectClient();
        QVERIFY(client);
        client->send(UserSelfRegistrationRequirementsRequest(5));
        QVERIFY(LoopbackProtocolClient::waitUntil([client] { return !client->messages().isEmpty(); },
                                                  LoopbackProtocolClient::DefaultTimeoutMs));
        QCOMPARE(client->messages().first()->toString(),
                 UserSelfRegistrationRequirementsResponse(5, enabled, true).toString());
        LoopbackProtocolClient *silent = fixture.connectClient();
        QVERIFY(silent);
        QVERIFY(silent->waitForDisconnected());
        if (!enabled) {
            QVERIFY(client->waitForDisconnected());
            QCOMPARE(log.matching(deadlineLine(ShortDeadlineMs)).size(), 2);
            return;
        }
        QVERIFY(!client->wasDisconnected());
        QCOMPARE(log.matching(deadlineLine(ShortDeadlineMs)).size(), 1);
        // Bounded all the same.
        QVERIFY(client->waitForDisconnected());
        QCOMPARE(log.matching(deadlineLine(CodeLifetimeMs + LoginGraceMs)).size(), 1);
    }

    // Talking is no login: a client that pings all the time is closed at
    // the deadline.
    void pingingClientIsClosed()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(0));
        fixture.server()->connectionPool()->setLoginDeadlineMs(ShortDeadlineMs);
        test_support::LogCapture log;
        LoopbackProtocolClient *client = fixture.connectClient();
        QVERIFY(client);
        int pings = 0;
        const bool closed = LoopbackProtocolClient::waitUntil(
            [&] {
                if (client->wasDisconnected())
                    return true;
                // One ping in flight at a time.
                if (client->messages().size() == pings)
                    client->send(PingRequest(++pings, 1700000000000, 0));
                return false;
            },
            LoopbackProtocolClient::DefaultTimeoutMs);
        QVERIFY(closed);
        QVERIFY(pings > 1);
        QCOMPARE(log.matching(deadlineLine(ShortDeadlineMs)).size(), 1);
    }
};

TOLVAR_TEST_CLASS(LoginDeadlineTest)
#include "tst_login_deadline.moc"
