/*
 * Drives the APNs and FCM clients end to end over TLS on the local host: a relay hands a token
 * manager its two tokens, a client sends a push, and the tests compare what the peer received,
 * what the client got back and what was logged. The APNs peer is a separate nghttpd process that
 * can echo the body; the FCM peer lives in the test itself. The managers and the relay last for a
 * whole test class, while clients and log captures are made afresh in the tests.
 */
#include "apns_test_peer.h"
#include "https_test_server.h"
#include "push_notification_sender/impl/apns_client.h"
#include "push_notification_sender/impl/fcm_client.h"
#include "push_notification_sender/impl/push_token_manager.h"
#include "push_test_util.h"
#include "test_support/test_ca.h"
#include "test_support/test_registry.h"
#include "vudov_network/aes_crypt.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QTest>

#include <memory>

using namespace push_notification_sender_impl;

namespace {

const QByteArray Key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const QByteArray ServerId = QByteArray::fromHex("00ff10ab00ff10ab00ff10ab00ff10ab");
// The expected bodies show these bytes as a dashed id and ServerId as plain hex; change a constant
// and its expected texts together.
const QByteArray CallId = QByteArray::fromHex("00112233445566778899aabbccddeeff");
const QString Topic = QStringLiteral("org.tolvar.app");

struct FinishedReply {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    bool http2Used = false;
    QByteArray body;
};

// The replies the client's manager finishes, their bodies peeked so the
// client still reads them.
class ReplyWatch : public QObject {
public:
    // The manager is looked up as a child of the client, so the client must exist first, and the
    // watch must be there before send() or a reply could go uncounted.
    explicit ReplyWatch(QObject *client)
    {
        auto *manager = client->findChild<QNetworkAccessManager *>();
        connect(manager, &QNetworkAccessManager::finished, this, [this](QNetworkReply *reply) {
            m_replies.append({reply->error(), reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool(),
                              reply->peek(reply->bytesAvailable())});
        });
    }
    const QList<FinishedReply> &replies() const { return m_replies; }

private:
    QList<FinishedReply> m_replies;
};

// The body with each encrypted member ("tolvar.message", "tolvar.call")
// replaced by the object it decrypts to, at any depth.
QJsonObject decrypted(const QJsonObject &object)
{
    QJsonObject result;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The key's prefix alone marks an encrypted member, so its value is taken as Base64 text.
        // Other objects are walked into, because FCM keeps the member under "data".
        if (it.key().startsWith(QLatin1String("tolvar."))) {
            AesCrypt crypt;
            // Bytes that are not a JSON object become an empty object, so the comparison with the
            // expected body fails.
            const QByteArray json = crypt.decrypt(QByteArray::fromBase64(it.value().toString().toLatin1()), Key);
            result.insert(it.key(), QJsonDocument::fromJson(json).object());
        } else if (it.value().isObject()) {
            result.insert(it.key(), decrypted(it.value().toObject()));
        } else {
            result.insert(it.key(), it.value());
        }
    }
    return result;
}

QString compact(const QJsonObject &object)
{
    // QJsonObject keeps its keys sorted, so two objects with the same members give the same string
    // whatever order they were filled in, and a mismatch prints readable JSON.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

TextMessagePushNotification textPush(ClientOsType os, bool production, const QByteArray &key,
                                     const QString &token = QStringLiteral("device-token-1"))
{
    // The numbers all differ, so a swapped argument would show: 4 unread messages become the
    // badge, 7 is the recipient, 8 the room and 9 the message. The "Å", "<" and "&" must reach the
    // peer unchanged.
    return TextMessagePushNotification(os, QStringLiteral("Åsa Lind"), QStringLiteral("a < b & c"), token, 4, ServerId,
                                       7, 8, 9, production, key);
}

VoIpPushNotification callPush(ClientOsType os, bool production, const QByteArray &key, const QString &callerName)
{
    return VoIpPushNotification(os, CallId, ServerId, QStringLiteral("voip-token-1"), callerName, 1, 2, 3, production,
                                key);
}

QJsonObject callIdsObject(const QString &prefix)
{
    // The prefix is empty inside an encrypted "tolvar.call" object and "callkit." when the ids are
    // sent in the open. Ids are strings, not JSON numbers.
    return QJsonObject {{prefix + "serverId", "00ff10ab00ff10ab00ff10ab00ff10ab"},
                        {prefix + "callId", "00112233-4455-6677-8899-aabbccddeeff"},
                        {prefix + "callerUserId", "1"},
                        {prefix + "calleeUserId", "2"},
                        {prefix + "roomId", "3"}};
}

// The object comes by value, so adding a member leaves a shared one such as high unchanged, and
// calls can be nested.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

} // namespace

// QTest::addColumn and QFETCH handle these types through the metatype system, so they must be
// declared to it.
Q_DECLARE_METATYPE(TextMessagePushNotification)
Q_DECLARE_METATYPE(VoIpPushNotification)

// A relay, a token manager that holds both tokens, and the two clients.
class PushClientsSuite : public QObject {
    Q_OBJECT

protected:
    engine_test::EngineFixture m_fixture {engine_test::sqliteStorage};
    std::unique_ptr<push_test::HttpsTestServer> m_relay;
    std::unique_ptr<PushTokenManager> m_manager;
    std::unique_ptr<PushTokenManager> m_emptyManager;

    // The order matters: the CA is trusted, pushes are switched on and the relay listens with its
    // reply set before the first manager is made, since a manager may ask for tokens from then on.
    // On false the QVERIFY in initTestCase() stops the class.
    bool startManagers()
    {
        if (!test_support::TestCa::instance().isValid() || !m_fixture.open())
            return false;
        test_support::TestCa::instance().trustInDefaultConfiguration();
        push_test::setPushEnabled(m_fixture.engine(), true);
        m_relay = std::make_unique<push_test::HttpsTestServer>();
        if (!m_relay->start())
            return false;
        // Both tokens expire an hour from now, so they do not run out while the tests run.
        m_relay->setReply(200, push_test::tokensReply("apns-secret-token", "fcm-secret-token",
                                                      QDateTime::currentSecsSinceEpoch() + 3600));
        m_manager = std::make_unique<PushTokenManager>(m_fixture.engine(), m_relay->baseUrl() + push_test::RelayPath);
        // With no relay address this one has no token to give, which the tests for a missing token
        // need.
        m_emptyManager = std::make_unique<PushTokenManager>(m_fixture.engine(), QString());
        // Spins the event loop, which the relay needs too, as it serves from this same thread;
        // gives up after qWaitFor's default timeout.
        return QTest::qWaitFor([this]() { return !m_manager->fcmToken().isEmpty(); });
    }
    void stopManagers()
    {
        // The managers go first, as they were built on the engine and the relay address that the
        // later lines take down.
        m_manager.reset();
        m_emptyManager.reset();
        m_relay.reset();
        m_fixture.close();
    }
};

// Two peers stand for the two APNs endpoints, so a push sent to the wrong one is seen. They run
// for the whole class and their logs grow, which is why tests count from a number taken
// beforehand.
class ApnsClientTest : public PushClientsSuite {
    Q_OBJECT

private:
    std::unique_ptr<push_test::ApnsTestPeer> m_production;
    std::unique_ptr<push_test::ApnsTestPeer> m_development;

    PushServiceSettings settings() const
    {
        // Reads the peers' ports, so it works only after initTestCase() has started them. The
        // relay address is empty, as the manager already has its own.
        return PushServiceSettings(QString(), Topic, QString(), m_production->baseUrl(), m_development->baseUrl(),
                                   QString());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(startManagers());
        m_production = std::make_unique<push_test::ApnsTestPeer>();
        m_development = std::make_unique<push_test::ApnsTestPeer>();
        QVERIFY2(m_production->start(), qPrintable(m_production->errorString()));
        QVERIFY2(m_development->start(), qPrintable(m_development->errorString()));
    }
    void cleanupTestCase()
    {
        m_production.reset();
        m_development.reset();
        stopManagers();
    }

    // Both bodies, keyed (decrypted here) and plain; the seven headers in
    // order after the path; HTTP/2; the flag's endpoint.
    void sendsBodiesAndHeaders_data()
    {
        // Each row fills either text or call; the other column holds a default-built record that
        // the test does not send.
        QTest::addColumn<bool>("isCall");
        QTest::addColumn<TextMessagePushNotification>("text");
        QTest::addColumn<VoIpPushNotification>("call");
        QTest::addColumn<QJsonObject>("body");
        // The visible alert is the same generic text with or without a key. The real title and
        // body travel only in the encrypted member, and without a key they are not sent.
        const QJsonObject aps {{"alert", QJsonObject {{"title", "Tolvar"}, {"body", "You have a new message"}}},
                               {"sound", "default"},
                               {"badge", 4},
                               {"mutable-content", 1}};
        const QJsonObject message {{"title", QStringLiteral("Åsa Lind")},
                                   {"body", "a < b & c"},
                                   {"sound", "default"},
                                   {"userId", "7"},
                                   {"roomId", "8"},
                                   {"serverId", "00ff10ab00ff10ab00ff10ab00ff10ab"}};
        QTest::newRow("text, key, production")
            << false << textPush(ClientOsType::iOS, true, Key) << VoIpPushNotification()
            << QJsonObject {{"aps", aps}, {"tolvar.message", message}};
        QTest::newRow("text, no key, development") << false << textPush(ClientOsType::iOS, false, QByteArray())
                                                   << VoIpPushNotification() << QJsonObject {{"aps", aps}};
        // The name "Bo" is passed in, yet the expected iOS object has no callerUserName; the keyed
        // call to FCM does carry it.
        QTest::newRow("call, key: no caller name")
            << true << TextMessagePushNotification() << callPush(ClientOsType::iOS, false, Key, "Bo")
            << QJsonObject {{"tolvar.call", callIdsObject(QString())}};
        QTest::newRow("call, no key, named")
            << true << TextMessagePushNotification() << callPush(ClientOsType::iOS, true, QByteArray(), "Bo")
            << with(with(callIdsObject("callkit."), "callkit.messageType", "incoming-call"), "callkit.callerUserName",
                    "Bo");
        QTest::newRow("call, no key, unnamed")
            << true << TextMessagePushNotification() << callPush(ClientOsType::iOS, false, QByteArray(), QString())
            << with(callIdsObject("callkit."), "callkit.messageType", "incoming-call");
    }
    void sendsBodiesAndHeaders()
    {
        QFETCH(bool, isCall);
        QFETCH(TextMessagePushNotification, text);
        QFETCH(VoIpPushNotification, call);
        QFETCH(QJsonObject, body);
        const bool production = isCall ? call.m_useProductionApns : text.m_useProductionApns;
        push_test::ApnsTestPeer &peer = production ? *m_production : *m_development;
        push_test::ApnsTestPeer &other = production ? *m_development : *m_production;
        const int before = peer.requests().size();
        const int otherBefore = other.requests().size();
        ApnsClient client(m_manager.get(), settings());
        ReplyWatch watch(&client);
        test_support::LogCapture capture;
        if (isCall)
            client.send(call);
        else
            client.send(text);
        QTRY_COMPARE(watch.replies().size(), 1);
        QCOMPARE(watch.replies().first().error, QNetworkReply::NoError);
        QVERIFY(watch.replies().first().http2Used);
        // The peer echoes the upload, so the reply's body is the body the client sent, here
        // decrypted and compared as JSON.
        QCOMPARE(compact(decrypted(QJsonDocument::fromJson(watch.replies().first().body).object())), compact(body));
        // The peer's output comes from another process and may lag behind the reply, so the count
        // is waited for; the last request is then this row's.
        QTRY_COMPARE(peer.requests().size(), before + 1);
        QCOMPARE(other.requests().size(), otherBefore);
        const push_test::Http2Request request = peer.requests().last();
        QCOMPARE(request.header(":method"), QByteArray("POST"));
        QCOMPARE(request.header(":path"), QByteArray(isCall ? "/3/device/voip-token-1" : "/3/device/device-token-1"));
        const QList<QByteArray> expectedNames = {"content-type",    "authorization", "apns-id",   "apns-push-type",
                                                 "apns-expiration", "apns-priority", "apns-topic"};
        // Only the first seven are compared, since Qt's network code may add headers of its own
        // after them.
        QCOMPARE(request.regularHeaderNames().mid(0, expectedNames.size()), expectedNames);
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QCOMPARE(request.header("authorization"), QByteArray("bearer apns-secret-token"));
        // The length of a UUID with dashes and no braces: 32 hex digits and 4 dashes.
        QCOMPARE(request.header("apns-id").size(), 36);
        QCOMPARE(request.header("apns-push-type"), QByteArray(isCall ? "voip" : "alert"));
        QCOMPARE(request.header("apns-expiration"), QByteArray("0"));
        QCOMPARE(request.header("apns-priority"), QByteArray("10"));
        QCOMPARE(request.header("apns-topic"), (isCall ? Topic + ".voip" : Topic).toUtf8());
        QCOMPARE(push_test::countLines(capture, QtDebugMsg, "Push notification send successfully"), 1);
        QCOMPARE(push_test::countLines(capture, QtDebugMsg, "Sending push notification for iOS device..."),
                 isCall ? 0 : 1);
    }

    void newApnsIdEach()
    {
        ApnsClient client(m_manager.get(), settings());
        ReplyWatch watch(&client);
        const int before = m_development->requests().size();
        for (int i = 0; i < 3; ++i)
            client.send(textPush(ClientOsType::iOS, false, QByteArray()));
        QTRY_COMPARE(watch.replies().size(), 3);
        QTRY_COMPARE(m_development->requests().size(), before + 3);
        // A set drops duplicates, so three ids remain only if the three pushes had different ones.
        QSet<QByteArray> ids;
        for (const push_test::Http2Request &request : m_development->requests().mid(before))
            ids.insert(request.header("apns-id"));
        QCOMPARE(ids.size(), 3);
    }

    // Without a token the header is "bearer " alone, which an HTTP/2 peer
    // refuses (a value may not end in a space): the push fails, warned.
    void bearerAloneWithoutToken()
    {
        ApnsClient client(m_emptyManager.get(), settings());
        ReplyWatch watch(&client);
        test_support::LogCapture capture;
        client.send(textPush(ClientOsType::iOS, false, QByteArray()));
        QTRY_COMPARE(watch.replies().size(), 1);
        QCOMPARE(watch.replies().first().error, QNetworkReply::ProtocolFailure);
        QCOMPARE(push_test::countLines(capture, QtWarningMsg, "( ProtocolFailure )"), 1);
    }

    // "/", "?" and "#" stay in the one path segment; dot segments are not sent.
    void deviceTokenIsOnePathSegment()
    {
        ApnsClient client(m_manager.get(), settings());
        ReplyWatch watch(&client);
        test_support::LogCapture capture;
        const int before = m_production->requests().size();
        // These three get no reply at all, so the single reply waited for below belongs to the
        // fourth push.
        for (const QString &token : {QStringLiteral(".."), QStringLiteral("."), QString()})
            client.send(textPush(ClientOsType::iOS, true, QByteArray(), token));
        client.send(textPush(ClientOsType::iOS, true, QByteArray(), QStringLiteral("a/../b?c#d")));
        QTRY_COMPARE(watch.replies().size(), 1);
        QTRY_COMPARE(m_production->requests().size(), before + 1);
        // The slash becomes %2F, the question mark %3F and the hash %23. The dots may stay:
        // without real slashes around them they no longer form a segment of their own.
        QCOMPARE(m_production->requests().last().header(":path"), QByteArray("/3/device/a%2F..%2Fb%3Fc%23d"));
        // The lengths are those of "..", "." and the empty token: the log tells a refused token by
        // its length.
        for (const int length : {2, 1, 0})
            QCOMPARE(capture.matching(QStringLiteral("unusable iOS device token of length %1").arg(length)).size(), 1);
    }

    void notFoundWarnsWithBodyAndWithoutToken()
    {
        // Without echo nghttpd looks for a file at the request's path under its document root,
        // finds none and answers 404 with a body.
        push_test::ApnsTestPeer refusing(false, false);
        QVERIFY2(refusing.start(), qPrintable(refusing.errorString()));
        ApnsClient client(m_manager.get(),
                          PushServiceSettings(QString(), Topic, QString(), refusing.baseUrl(), QString(), QString()));
        ReplyWatch watch(&client);
        test_support::LogCapture capture;
        client.send(textPush(ClientOsType::iOS, true, Key, QStringLiteral("secret-device-token")));
        QTRY_COMPARE(watch.replies().size(), 1);
        QCOMPARE(watch.replies().first().error, QNetworkReply::ContentNotFoundError);
        const QList<test_support::CapturedLog> warnings =
            capture.matching(QStringLiteral("Unable to send push notification to iOS device. "));
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first().type, QtWarningMsg);
        QVERIFY2(warnings.first().message.endsWith(QStringLiteral(" ( ContentNotFoundError )\n")
                                                   + QString::fromUtf8(watch.replies().first().body)),
                 qPrintable(warnings.first().message));
        // With an empty body the check above would pass without proving that the body is logged.
        QVERIFY(!watch.replies().first().body.isEmpty());
        QVERIFY(!capture.anyContains(QStringLiteral("secret-device-token")));
    }

    void untrustedPeerGetsNoRequest()
    {
        // Its certificate comes from the second CA, which the client does not trust, so the
        // handshake fails and the push ends before a request is written.
        push_test::ApnsTestPeer untrusted(true);
        QVERIFY2(untrusted.start(), qPrintable(untrusted.errorString()));
        ApnsClient client(m_manager.get(),
                          PushServiceSettings(QString(), Topic, QString(), untrusted.baseUrl(), QString(), QString()));
        ReplyWatch watch(&client);
        test_support::LogCapture capture;
        client.send(callPush(ClientOsType::iOS, true, Key, "Bo"));
        QTRY_COMPARE(watch.replies().size(), 1);
        QCOMPARE(push_test::countLines(capture, QtCriticalMsg, "{QSslError[error="), 1);
        QCOMPARE(push_test::countLines(capture, QtWarningMsg, "Unable to send push notification to iOS device. "), 1);
        QCOMPARE(untrusted.requests().size(), 0);
    }
};

class FcmClientTest : public PushClientsSuite {
    Q_OBJECT

private:
    // Made anew by init(), which Qt Test runs before every test function and data row, so a test
    // finds only its own requests in it.
    std::unique_ptr<push_test::HttpsTestServer> m_fcm;

    PushServiceSettings settings(const QString &endpoint) const
    {
        return PushServiceSettings(QString(), QString(), QStringLiteral("P"), QString(), QString(), endpoint);
    }

private slots:
    void initTestCase() { QVERIFY(startManagers()); }
    void cleanupTestCase() { stopManagers(); }
    void init()
    {
        m_fcm = std::make_unique<push_test::HttpsTestServer>();
        QVERIFY(m_fcm->start());
    }
    void cleanup() { m_fcm.reset(); }

    void sendsBodiesAndHeaders_data()
    {
        QTest::addColumn<bool>("isCall");
        QTest::addColumn<TextMessagePushNotification>("text");
        QTest::addColumn<VoIpPushNotification>("call");
        QTest::addColumn<QJsonObject>("message");
        const QJsonObject high {{"priority", "high"}};
        // With a key the message goes as encrypted data, with no notification member; without one,
        // as in the next row, a generic notification goes and no data.
        QTest::newRow("text, key: data only")
            << false << textPush(ClientOsType::Android, false, Key) << VoIpPushNotification()
            << QJsonObject {{"token", "device-token-1"},
                            {"data", QJsonObject {{"tolvar.message",
                                                   QJsonObject {{"serverId", "00ff10ab00ff10ab00ff10ab00ff10ab"},
                                                                {"userId", "7"},
                                                                {"roomId", "8"},
                                                                {"title", QStringLiteral("Åsa Lind")},
                                                                {"body", "a < b & c"},
                                                                {"sound", "default"}}}}},
                            {"android", high}};
        QTest::newRow("text, no key: generic notification under android")
            << false << textPush(ClientOsType::Android, false, QByteArray()) << VoIpPushNotification()
            << QJsonObject {
                   {"token", "device-token-1"},
                   {"android",
                    with(high, "notification",
                         QJsonObject {{"title", "Tolvar"}, {"body", "You have a new message"}, {"sound", "default"}})}};
        QTest::newRow("call, key: with caller name")
            << true << TextMessagePushNotification() << callPush(ClientOsType::Android, false, Key, "Bo")
            << QJsonObject {
                   {"token", "voip-token-1"},
                   {"data", QJsonObject {{"tolvar.call", with(callIdsObject(QString()), "callerUserName", "Bo")}}},
                   {"android", high}};
        QTest::newRow("call, no key, unnamed")
            << true << TextMessagePushNotification() << callPush(ClientOsType::Android, false, QByteArray(), "")
            << QJsonObject {{"token", "voip-token-1"},
                            {"data", with(callIdsObject("callkit."), "callkit.messageType", "incoming-call")},
                            {"android", high}};
    }
    void sendsBodiesAndHeaders()
    {
        QFETCH(bool, isCall);
        QFETCH(TextMessagePushNotification, text);
        QFETCH(VoIpPushNotification, call);
        QFETCH(QJsonObject, message);
        FcmClient client(m_manager.get(), settings(m_fcm->baseUrl()));
        test_support::LogCapture capture;
        if (isCall)
            client.send(call);
        else
            client.send(text);
        // The log line is the sign that the reply has arrived. The server records a request before
        // it answers, so the list is complete by now.
        QTRY_COMPARE(push_test::countLines(capture, QtDebugMsg, "Push notification sent successfully"), 1);
        QCOMPARE(m_fcm->requests().size(), 1);
        const push_test::RecordedRequest &request = m_fcm->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/v1/projects/P/messages:send"));
        const QList<QByteArray> names = request.headerNames();
        // Both checks are needed: indexOf gives -1 for a missing name, which would pass the order
        // check below.
        QVERIFY(names.indexOf("Content-Type") >= 0);
        QVERIFY(names.indexOf("Content-Type") < names.indexOf("Authorization"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json; UTF-8"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer fcm-secret-token"));
        // Four spaces before the member show that the body is indented JSON, not the compact form.
        QVERIFY(request.body.contains("\n    \"message\": {\n"));
        QCOMPARE(compact(decrypted(QJsonDocument::fromJson(request.body).object())),
                 compact(QJsonObject {{"message", message}}));
    }

    void refusalWarnsWithBody()
    {
        m_fcm->setReply(403, "{\"error\":\"denied\"}");
        // This manager has no token, yet the push is still sent, so the 403 reply and its body
        // reach the client.
        FcmClient client(m_emptyManager.get(), settings(m_fcm->baseUrl()));
        test_support::LogCapture capture;
        client.send(textPush(ClientOsType::Android, false, QByteArray()));
        QTRY_COMPARE(capture.matching(QStringLiteral("Cannot send push notification to Android device:")).size(), 1);
        const test_support::CapturedLog warning =
            capture.matching(QStringLiteral("Cannot send push notification to Android device:")).first();
        QCOMPARE(warning.type, QtWarningMsg);
        QVERIFY2(warning.message.endsWith(QStringLiteral(";{\"error\":\"denied\"}")), qPrintable(warning.message));
        // The server trims header values, so "Bearer" followed by a space would also read as
        // "Bearer" here.
        QCOMPARE(m_fcm->requests().first().header("Authorization"), QByteArray("Bearer"));
    }

    void untrustedPeerGetsNoRequest()
    {
        // Replaces the server that init() made, whose certificate the client would accept, with
        // one using the second CA's certificate and its matching key.
        m_fcm = std::make_unique<push_test::HttpsTestServer>(test_support::TestCa::instance().otherCaCertificate(),
                                                             test_support::TestCa::instance().otherCaKey());
        QVERIFY(m_fcm->start());
        FcmClient client(m_manager.get(), settings(m_fcm->baseUrl()));
        test_support::LogCapture capture;
        client.send(callPush(ClientOsType::Android, false, Key, "Bo"));
        QTRY_COMPARE(push_test::countLines(capture, QtWarningMsg, "Cannot send push notification to Android device:"),
                     1);
        QCOMPARE(push_test::countLines(capture, QtCriticalMsg, "{QSslError[error="), 1);
        QCOMPARE(m_fcm->requests().size(), 0);
    }

    // Without a project id or an https endpoint nothing goes out. An absent
    // setting is a feature left off (the settings reader says so); a given
    // endpoint that is not https is warned of.
    void missingSettingsSendNothing_data()
    {
        QTest::addColumn<QString>("projectId");
        // Holds a keyword that the test turns into an address, because the server's port is not
        // known until init() has run, which is after the rows are built.
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<int>("warnings");
        QTest::newRow("no project id") << QString() << "https" << 0;
        QTest::newRow("plain http") << "P"
                                    << "http" << 1;
        QTest::newRow("relative") << "P"
                                  << "relative" << 1;
    }
    void missingSettingsSendNothing()
    {
        QFETCH(QString, projectId);
        QFETCH(QString, endpoint);
        QFETCH(int, warnings);
        const QString url = endpoint == QLatin1String("https")  ? m_fcm->baseUrl()
                            : endpoint == QLatin1String("http") ? QStringLiteral("http://127.0.0.1:1")
                                                                : QStringLiteral("/v1");
        // Starts before the client is built, so a warning given by the constructor counts as well.
        test_support::LogCapture capture;
        FcmClient client(m_manager.get(),
                         PushServiceSettings(QString(), QString(), projectId, QString(), QString(), url));
        // Two pushes, yet at most one warning is expected: the endpoint is warned of once, not per
        // push.
        client.send(textPush(ClientOsType::Android, false, Key));
        client.send(callPush(ClientOsType::Android, false, Key, "Bo"));
        // There is no reply or log line to wait for, so the loop runs 100 ms to give a stray
        // request time to show.
        QTest::qWait(100);
        QCOMPARE(m_fcm->requests().size(), 0);
        // The total equals the number of warnings, so no line of another level was logged either.
        QCOMPARE(capture.records().size(), warnings);
        QCOMPARE(capture.messages(QtWarningMsg).size(), warnings);
    }
};

// A new test class has to be registered here too. The classes use Q_OBJECT inside a .cpp, so moc's
// output is included after them.
TOLVAR_TEST_CLASS(ApnsClientTest)
TOLVAR_TEST_CLASS(FcmClientTest)

#include "tst_push_clients.moc"
