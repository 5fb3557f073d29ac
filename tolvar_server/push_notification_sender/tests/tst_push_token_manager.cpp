/*
 * Tests how PushTokenManager fetches, keeps and renews its tokens, against a local HTTPS relay and
 * a clock the tests set themselves. Each test gets a newly opened engine and a new relay with a
 * good reply; makeManager then ties a manager to both. Requests go out from the event loop, so the
 * tests wait with the QTRY macros and judge by the relay's request count, the tokens and the
 * captured log. The fromJson tests at the end check the reply parser alone, without the relay.
 */
#include "https_test_server.h"
#include "push_notification_sender/impl/push_token_manager.h"
#include "push_test_util.h"
#include "test_support/test_ca.h"
#include "test_support/test_peer.h"
#include "test_support/test_registry.h"

#include <QDateTime>
#include <QTest>

#include <memory>

using namespace push_notification_sender_impl;
using push_test::tokensReply;

namespace {

// The fixed start time in milliseconds. Token expiry is given in seconds, hence the second
// constant: 1800000000000 / 1000 = 1800000000.
constexpr qint64 NowUtcMillis = 1800000000000;
constexpr qint64 NowSeconds = NowUtcMillis / 1000;
constexpr int ShortCheckIntervalMs = 50;

} // namespace

class PushTokenManagerTest : public QObject {
    Q_OBJECT

private:
    engine_test::EngineFixture m_fixture {engine_test::sqliteStorage};
    std::unique_ptr<push_test::HttpsTestServer> m_relay;
    // The manager's clock reads this field at every call, so a test moves time forward by adding
    // to it while the manager runs.
    qint64 m_now = NowUtcMillis;

    // A null url means the current relay, so the relay must be started first. The clock lambda
    // holds this, so a manager mustn't outlive the test object; the tests keep it in a local
    // variable.
    std::unique_ptr<PushTokenManager> makeManager(int checkIntervalMs = PushTokenManager::DefaultCheckIntervalMs,
                                                  const QString &url = QString())
    {
        return std::make_unique<PushTokenManager>(m_fixture.engine(),
                                                  url.isNull() ? m_relay->baseUrl() + push_test::RelayPath : url,
                                                  nullptr, checkIntervalMs, [this]() { return m_now; });
    }
    int requestCount() const { return m_relay->requests().size(); }

private slots:
    // Runs once before all tests. The test CA has to be trusted before the first manager connects,
    // or each TLS handshake with the relay would fail.
    void initTestCase()
    {
        QVERIFY2(test_support::TestCa::instance().isValid(),
                 qPrintable(test_support::TestCa::instance().errorString()));
        test_support::TestCa::instance().trustInDefaultConfiguration();
    }
    // Runs before each test and each data row. The clock goes back to its start because a test may
    // have moved it, and the engine must be open before the push setting is changed.
    void init()
    {
        m_now = NowUtcMillis;
        QVERIFY(m_fixture.open());
        push_test::setPushEnabled(m_fixture.engine(), true);
        m_relay = std::make_unique<push_test::HttpsTestServer>();
        QVERIFY(m_relay->start());
        // This first reply is valid for one hour by the test clock, far from renewal. Tests that
        // need another expiry replace it before they make a manager.
        m_relay->setReply(200, tokensReply("apns-1", "fcm-1", NowSeconds + 3600));
    }
    void cleanup()
    {
        m_relay.reset();
        m_fixture.close();
    }

    // One request in the first turn, though the tokens are null anyway; the
    // next check is a whole interval later.
    void requestsOnceAtStart()
    {
        const auto manager = makeManager();
        // The constructor itself sends nothing; the request needs the event loop, which first runs
        // in the QTRY line below.
        QCOMPARE(requestCount(), 0);
        QTRY_COMPARE(manager->fcmToken(), QByteArray("fcm-1"));
        QCOMPARE(manager->apnsToken(), QByteArray("apns-1"));
        QCOMPARE(requestCount(), 1);
        QCOMPARE(m_relay->requests().first().method, QByteArray("GET"));
        QCOMPARE(m_relay->requests().first().target, (push_test::RelayPath + "?tolvar-version=1.0.0.1").toUtf8());
        // Time for a wrong second request to show up. The relay runs in the same event loop, so a
        // plain sleep wouldn't let it count one.
        QTest::qWait(200);
        QCOMPARE(requestCount(), 1);
    }

    // 599 whole seconds left or fewer renews at a tick, 601 does not.
    void renewsNearExpiry_data()
    {
        QTest::addColumn<qint64>("secondsLeft");
        QTest::addColumn<bool>("renews");
        QTest::newRow("599 s") << qint64(599) << true;
        QTest::newRow("601 s") << qint64(601) << false;
    }
    void renewsNearExpiry()
    {
        QFETCH(qint64, secondsLeft);
        QFETCH(bool, renews);
        // The expiry is absolute, counted from the fixed start time, so moving m_now later
        // shortens the time left.
        m_relay->setReply(200, tokensReply("apns-1", "fcm-1", NowSeconds + secondsLeft));
        if (renews) {
            // The timer's ticks renew. A tick before the first reply asks
            // again as well (the tokens are null then), so only "at least"
            // counts.
            const auto manager = makeManager(ShortCheckIntervalMs);
            QTRY_COMPARE(manager->apnsToken(), QByteArray("apns-1"));
            // A token with 599 s left is due again as soon as it arrives, so the 50 ms ticks keep
            // asking without the clock being moved.
            QTRY_VERIFY(requestCount() >= 2);
            return;
        }
        // Ticks by hand: on a loaded machine a timer tick could meet the null
        // tokens of a first reply still on its way, and rightly ask again.
        const auto manager = makeManager();
        QTRY_COMPARE(manager->apnsToken(), QByteArray("apns-1"));
        QCOMPARE(requestCount(), 1);
        manager->onTimeout();
        // Waits 500 ms so that a request wrongly started by the tick would be counted.
        QTest::qWait(10 * ShortCheckIntervalMs);
        QCOMPARE(requestCount(), 1);
        // Two seconds later 599 s are left.
        m_now += 2000;
        // 601 - 2 = 599 seconds, so the same call that did nothing before now sends the second
        // request.
        manager->onTimeout();
        QTRY_COMPARE(requestCount(), 2);
    }

    // Off and on again: a request at once although both tokens are valid.
    void offThenOnRequestsAtOnce()
    {
        const auto manager = makeManager();
        QTRY_COMPARE(manager->apnsToken(), QByteArray("apns-1"));
        // Started only after the first tokens are in, so that just the lines caused by the switch
        // are counted.
        test_support::LogCapture capture;
        push_test::setPushEnabled(m_fixture.engine(), false);
        // Compared without waiting: the line must be written before setPushEnabled returns.
        QCOMPARE(push_test::countLines(capture, QtDebugMsg, "Push notifications disabled."), 1);
        QTest::qWait(50);
        QCOMPARE(requestCount(), 1);
        push_test::setPushEnabled(m_fixture.engine(), true);
        QTRY_COMPARE(requestCount(), 2);
        // The relay still gives its first reply, so the token is the same and only the request
        // count shows that it was fetched again.
        QCOMPARE(manager->apnsToken(), QByteArray("apns-1"));
    }

    // The warning must name the relay's address without the query that the request carries, which
    // the check for tolvar-version confirms.
    void closedPortWarnsWithoutTheQuery()
    {
        test_support::LogCapture capture;
        const QString url =
            QStringLiteral("https://127.0.0.1:%1").arg(test_support::TestPeer::freePort()) + push_test::RelayPath;
        const auto manager = makeManager(PushTokenManager::DefaultCheckIntervalMs, url);
        const QString warning = QStringLiteral("Can't access the pushtoken API at: \"") + url
                                + QStringLiteral("\". Likely you need to open this address in the firewall. Push "
                                                 "notifications for mobile clients will not work until this issue "
                                                 "is resolved.");
        QTRY_COMPARE(push_test::countLines(capture, QtWarningMsg, warning), 1);
        QVERIFY(!capture.anyContains(QStringLiteral("tolvar-version")));
        // QByteArray compares null and empty as equal, so this means "no token" in either form.
        QCOMPARE(manager->apnsToken(), QByteArray());
    }

    void untrustedRelayWarns()
    {
        // Replaces the relay from init with one whose certificate comes from a second CA that
        // isn't trusted. The manager must be made after this, since makeManager takes the address
        // from the current relay.
        m_relay = std::make_unique<push_test::HttpsTestServer>(test_support::TestCa::instance().otherCaCertificate(),
                                                               test_support::TestCa::instance().otherCaKey());
        QVERIFY(m_relay->start());
        test_support::LogCapture capture;
        const auto manager = makeManager();
        QTRY_COMPARE(push_test::countLines(capture, QtWarningMsg, "Can't access the pushtoken API at:"), 1);
        // The handshake fails before any HTTP is sent, so the relay sees no request.
        QCOMPARE(requestCount(), 0);
    }

    // A bad second reply keeps the tokens that work; a usable token replaces
    // its own service's one only.
    void secondReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("apnsToken");
        QTest::addColumn<QByteArray>("fcmToken");
        QTest::addColumn<QString>("logLine");
        const QString warning = QStringLiteral("The push token relay sent no usable token");
        const QString success = QStringLiteral("Push tokens received successfully.");
        QTest::newRow("invalid JSON") << QByteArray("{tokens") << QByteArray("apns-1") << QByteArray("fcm-1")
                                      << "Invalid json";
        QTest::newRow("no tokens") << QByteArray("{}") << QByteArray("apns-1") << QByteArray("fcm-1") << warning;
        QTest::newRow("apns alone") << tokensReply("apns-2", QString(), NowSeconds + 3600) << QByteArray("apns-2")
                                    << QByteArray("fcm-1") << success;
        // One second past by the test clock. Expired tokens are dropped and the old ones stay.
        QTest::newRow("expired") << tokensReply("apns-2", "fcm-2", NowSeconds - 1) << QByteArray("apns-1")
                                 << QByteArray("fcm-1") << warning;
        // The replacement turns an empty object in the reply into an apns entry with no
        // access_token, so there is an entry but nothing usable in it.
        QTest::newRow("empty token") << tokensReply("", "", NowSeconds + 3600).replace("{}", "{\"apns\":{\"x\":1}}")
                                     << QByteArray("apns-1") << QByteArray("fcm-1") << warning;
        QByteArray code3 = tokensReply("apns-3", "fcm-3", NowSeconds + 3600);
        // Swaps the last character, the closing brace, for a server_error member and a new brace,
        // so the tokens and the error stand side by side in one object.
        code3.replace(code3.size() - 1, 1, ",\"server_error\":{\"code\":3,\"details\":\"busy\"}}");
        QTest::newRow("code 3 with tokens") << code3 << QByteArray("apns-3") << QByteArray("fcm-3") << success;
        // Code 9 isn't known, so it is reported as 100 with the relay's details kept, and the
        // unknown number gets a critical line of its own.
        QTest::newRow("code 9 alone") << QByteArray("{\"server_error\":{\"code\":9,\"details\":\"odd\"}}")
                                      << QByteArray("apns-1") << QByteArray("fcm-1") << "server error code 100: odd";
    }
    void secondReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, apnsToken);
        QFETCH(QByteArray, fcmToken);
        QFETCH(QString, logLine);
        const auto manager = makeManager();
        // The first reply must have arrived before the relay's answer is changed, or the first
        // request could get the second reply.
        QTRY_COMPARE(manager->apnsToken(), QByteArray("apns-1"));
        m_relay->setReply(200, reply);
        // A capture begun earlier would also hold the success line of the first reply, and the
        // rows waiting for that line would pass too soon.
        test_support::LogCapture capture;
        manager->requestPushTokens();
        QTRY_VERIFY(capture.anyContains(logLine));
        // The log line may come before the handling of the reply is finished, so the event loop
        // gets a little more time before the tokens are compared.
        QTest::qWait(20);
        QCOMPARE(manager->apnsToken(), apnsToken);
        QCOMPARE(manager->fcmToken(), fcmToken);
        // Wrapped in QByteArray to compare the text; two char pointers would be compared by
        // address.
        if (QByteArray(QTest::currentDataTag()) == "code 9 alone")
            QCOMPARE(push_test::countLines(capture, QtCriticalMsg, "Unhandled case: 9"), 1);
    }

    // The expiration may be a JSON number or a string of plain digits, up to 2^53. A value that is
    // negative, fractional, too large or of another type becomes 0, the epoch, which counts as
    // long expired.
    void fromJsonExpiration_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("number") << QByteArray("1700000000") << qint64(1700000000);
        QTest::newRow("digits") << QByteArray("\"1700000000\"") << qint64(1700000000);
        QTest::newRow("2^53") << QByteArray("9007199254740992") << qint64(9007199254740992);
        QTest::newRow("above 2^53") << QByteArray("9007199254740994") << qint64(0);
        // 2^53 + 1 has no double of its own and would round down to the allowed 2^53. As a string
        // it must still be refused, so the digits can't be read through a double.
        QTest::newRow("digits above 2^53") << QByteArray("\"9007199254740993\"") << qint64(0);
        QTest::newRow("huge") << QByteArray("1e300") << qint64(0);
        QTest::newRow("negative") << QByteArray("-5") << qint64(0);
        QTest::newRow("fraction") << QByteArray("1.5") << qint64(0);
        QTest::newRow("not digits") << QByteArray("\"12a\"") << qint64(0);
        QTest::newRow("signed digits") << QByteArray("\"+12\"") << qint64(0);
        QTest::newRow("bool") << QByteArray("true") << qint64(0);
    }
    void fromJsonExpiration()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, seconds);
        // The value is pasted in as raw JSON, so the string rows bring their own quotes.
        const PushTokensReply reply = PushTokensReply::fromJson(
            "{\"tokens\":{\"apns\":{\"access_token\":\"a\",\"expiration_time\":" + value + "}}}");
        // A bad expiration doesn't make the token null; it only leaves it with an expiry of 0.
        QCOMPARE(reply.m_apnsToken.isNull(), false);
        QVERIFY(reply.m_fcmToken.isNull());
        // Even 2^53 seconds fit once turned into milliseconds: about 9.007e18, below the qint64
        // limit of about 9.223e18.
        QCOMPARE(reply.m_apnsToken.expirationTime().toMSecsSinceEpoch() / 1000, seconds);
    }

    void fromJsonShapes()
    {
        test_support::LogCapture capture;
        QCOMPARE(PushTokensReply::fromJson("[1]").toString(), PushTokensReply().toString());
        QCOMPARE(PushTokensReply::fromJson("").toString(), PushTokensReply().toString());
        // One line for two calls: "[1]" is valid JSON that just isn't an object and gives an empty
        // reply quietly, while the empty input is a parse error.
        QCOMPARE(push_test::countLines(capture, QtCriticalMsg, "Invalid json"), 1);
        const PushTokensReply reply =
            PushTokensReply::fromJson("{\"tokens\":{\"fcm\":{\"access_token\":5}},\"server_error\":{\"code\":3}}");
        // An access_token of the wrong type still gives a token that isn't null, but its text is
        // empty. Code that wants a usable token can't go by isNull alone.
        QCOMPARE(reply.m_fcmToken.isNull(), false);
        QCOMPARE(reply.m_fcmToken.token(), QByteArray());
        QCOMPARE(reply.m_serverErrorCode, quint8(3));
        QVERIFY(PushToken().needsRenewal());
        // A token without a valid expiry time counts as due, just like a null one.
        QVERIFY(PushToken("t", QDateTime()).needsRenewal());
    }
};

TOLVAR_TEST_CLASS(PushTokenManagerTest)

#include "tst_push_token_manager.moc"
