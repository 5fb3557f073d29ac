/*
 * Tests the requests around push notifications: the encryption key, the test push, the options and
 * the VoIP device token. PushFixture prepares the sessions, and the results are read from the
 * replies, the session and the sender. Two tests make a RecordingSenderFactory ahead of the
 * fixture and look at the pushes it recorded; testPushWithRealSender does without one and counts
 * log lines. Expected test pushes are built from the sessions themselves and compared as text,
 * together with the fields that the text hides.
 */
#include "client_server_protocol/push_notification_options_changed_event.h"
#include "client_server_protocol/push_notification_options_request.h"
#include "client_server_protocol/push_notification_options_response.h"
#include "client_server_protocol/set_push_notification_encryption_key_request.h"
#include "client_server_protocol/set_push_notification_options_request.h"
#include "client_server_protocol/set_push_notification_options_response.h"
#include "client_server_protocol/set_voip_device_token_request.h"
#include "client_server_protocol/set_voip_device_token_response.h"
#include "client_server_protocol/start_call_request.h"
#include "client_server_protocol/test_push_notification_request.h"
#include "client_server_protocol/test_push_notification_response.h"
#include "engine/server_property_engine.h"
#include "persistent_data_entities/push_notification_options.h"
#include "processor_fixture.h"
#include "push_notification_sender/push_notification_sender.h"
#include "push_notification_sender/text_message_push_notification.h"
#include "push_notification_sender/voip_push_notification.h"
#include "push_notification_sender_testing/recording_push_notification_sender.h"
#include "relay_test_util.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/user_session_pool.h"

#include <QTest>

using namespace client_server_protocol;
using namespace relay_test;
using push_notification_sender_testing::RecordingSenderFactory;

namespace {

// Only the requester's session is given this key, so a push to the iOS session that wrongly
// carried it would show up in hiddenParts.
const QByteArray EncryptionKey(32, 'k');

// What the text form of a push hides: token, title, body, key.
QString hiddenParts(const TextMessagePushNotification &push)
{
    // Latin-1 turns each byte of the key into one character, so keys that differ in a byte give
    // different texts.
    return QStringList {push.m_deviceToken, push.m_title, push.m_content, QString::fromLatin1(push.m_encryptionKey)}
        .join('|');
}

// User 2 (an administrator) asks from an Android session with a device token
// and has a desktop session without one; user 1 has an iOS session with a
// token and no connection, and a desktop session without token.
class PushFixture : public RelayFixture {
public:
    // Hides the base class's open() and calls it first, since the sessions need its pool. Tests
    // must check the result before they use the accessors, which give null until then.
    bool open()
    {
        if (!RelayFixture::open(2))
            return false;
        UserSessionPool *pool = sessions().pool();
        // Kept as a plain pointer, so it is usable only as long as the pool keeps the session.
        m_requesterSession = pool->createUserSession(2, ClientOsType::Android, QStringLiteral("android-2"), false);
        // The empty device token keeps this session out of the test pushes. Of the four sessions
        // only android-2 and ios-1 can get one.
        pool->createUserSession(2, ClientOsType::Windows, QString(), true);
        pool->createUserSession(1, ClientOsType::iOS, QStringLiteral("ios-1"), true);
        pool->createUserSession(1, ClientOsType::LinuxDesktop, QString(), true);
        // No other session is attached here, so a push to ios-1 goes to a session that is offline.
        m_requester = attach(m_requesterSession);
        return m_requester != nullptr;
    }
    LoopbackProtocolClient *requester() const { return m_requester; }
    UserSession *requesterSession() const { return m_requesterSession; }

    // Reads token, certificate flag and key from the session at the time of the call, so it must
    // be called after the key has been set.
    TextMessagePushNotification expectedTestPush(const UserSession *session) const
    {
        return TextMessagePushNotification(
            session->clientOsType(), QStringLiteral("Test Notification"),
            QStringLiteral("This is test push notification"), session->clientDeviceToken(), 0,
            engine()->serverPropertyEngine()->tolvarServerId(), -1, -1, -1,
            session->isClientSignedByProductionCertificate(), session->pushNotificationEncryptionKey());
    }

private:
    UserSession *m_requesterSession = nullptr;
    LoopbackProtocolClient *m_requester = nullptr;
};

} // namespace

class PushHandlersTest : public QObject {
    Q_OBJECT

private slots:
    void testPush_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("everyone");
        QTest::newRow("SenderOnly") << 0 << false;
        QTest::newRow("AllUsers") << 1 << true;
        // 7 is neither of the two targets above. The expected result is that of AllUsers, with a
        // success reply and not an error.
        QTest::newRow("unknown target") << 7 << true;
    }
    void testPush()
    {
        QFETCH(int, target);
        QFETCH(bool, everyone);
        // Declared before the fixture, so it is in place when the server opens and is destroyed
        // after it.
        RecordingSenderFactory factory;
        PushFixture fixture;
        QVERIFY(fixture.open());
        // The key request has no answer.
        QCOMPARE(answer(fixture.requester(), SetPushNotificationEncryptionKeyRequest(50, EncryptionKey)),
                 QStringList());
        // With no answer to look at, the session is where the arrival of the key can be seen.
        QCOMPARE(fixture.requesterSession()->pushNotificationEncryptionKey(), EncryptionKey);

        QCOMPARE(answer(fixture.requester(), TestPushNotificationRequest(51, TestPushNotificationTarget(target))),
                 QStringList {TestPushNotificationResponse(51, ResponseError()).toString()});
        QStringList expectedTexts;
        QStringList expectedHidden;
        // The lists are compared in order, so the sender must have been given the pushes in the
        // order of the pool's sessions.
        for (const UserSession *session : fixture.sessions().pool()->userSessions()) {
            // For SenderOnly this leaves android-2; for everyone it leaves android-2 and ios-1.
            if (session->clientDeviceToken().isEmpty() || (!everyone && session->userId() != 2))
                continue;
            expectedTexts << fixture.expectedTestPush(session).toString();
            expectedHidden << hiddenParts(fixture.expectedTestPush(session));
        }
        // Guards the comparison below: if the loop picked no session, two empty lists would match
        // and the test would pass without a push.
        QCOMPARE(expectedTexts.size(), everyone ? 2 : 1);
        const auto *sender = factory.lastSender();
        QVERIFY(sender);
        QCOMPARE(sender->immediateTexts(), expectedTexts);
        QStringList hidden;
        for (const TextMessagePushNotification &push : sender->immediatePushes())
            hidden << hiddenParts(push);
        QCOMPARE(hidden, expectedHidden);
        // A test push goes out at once and must not end up in the queue as well.
        QVERIFY(sender->queuedPushes().isEmpty());
    }

    // The real sender: it logs each push it hands to a push client.
    void testPushWithRealSender_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("push enabled") << true;
        QTest::newRow("push disabled") << false;
    }
    // No recording factory is made here, so the server keeps its ordinary sender.
    void testPushWithRealSender()
    {
        QFETCH(bool, enabled);
        PushFixture fixture;
        QVERIFY(fixture.open());
        // Uses contains because the number of answers differs by row: options start enabled, so
        // true changes nothing and gives just the reply, while false also brings the changed
        // event.
        QVERIFY(answer(fixture.requester(), SetPushNotificationOptionsRequest(52, PushNotificationOptions(enabled)))
                    .contains(SetPushNotificationOptionsResponse(52, ResponseError()).toString()));
        // Starts after the options request, so that only lines logged during the test push are
        // counted.
        test_support::LogCapture log;
        QCOMPARE(answer(fixture.requester(), TestPushNotificationRequest(53, TestPushNotificationTarget::AllUsers)),
                 QStringList {TestPushNotificationResponse(53, ResponseError()).toString()});
        // The two are android-2 and ios-1. With push disabled the request still succeeds, but
        // nothing is handed over.
        QCOMPARE(log.matching(QStringLiteral("Sending: TextMessagePushNotification[")).size(), enabled ? 2 : 0);
    }

    void pushOptions()
    {
        PushFixture fixture;
        QVERIFY(fixture.open());
        LoopbackProtocolClient *admin = fixture.requester();
        // Nothing was set before this, so it shows that push is enabled by default.
        QCOMPARE(answer(admin, PushNotificationOptionsRequest(54)),
                 QStringList {
                     PushNotificationOptionsResponse(54, ResponseError(), PushNotificationOptions(true)).toString()});
        // The engine announces the change while the handler runs.
        // The engine announces the change while the handler runs, once.
        QStringList replies;
        // Request 55 changes true to false and gives an event and a reply. Request 56 sends the
        // same value again and gives a reply only, so three texts are expected from two requests.
        for (int id : {55, 56})
            replies << answer(admin, SetPushNotificationOptionsRequest(id, PushNotificationOptions(false)));
        QCOMPARE(replies, QStringList({PushNotificationOptionsChangedEvent(PushNotificationOptions(false)).toString(),
                                       SetPushNotificationOptionsResponse(55, ResponseError()).toString(),
                                       SetPushNotificationOptionsResponse(56, ResponseError()).toString()}));
        QCOMPARE(answer(admin, PushNotificationOptionsRequest(57)),
                 QStringList {
                     PushNotificationOptionsResponse(57, ResponseError(), PushNotificationOptions(false)).toString()});
    }

    // The callee's iOS session sets two VoIP tokens, then loses its
    // connection; a call rings it by push with the second.
    void voIPDeviceToken()
    {
        RecordingSenderFactory factory;
        PushFixture fixture;
        QVERIFY(fixture.open());
        // Puts caller and callee in one room, which the call is then started in.
        fixture.sessions().addRoom(1, {1, 2});
        UserSession *callee = nullptr;
        // User 1 also has a desktop session, so the iOS one is picked by its type. The pointer
        // stays null if there is none, which the check below catches.
        for (UserSession *session : fixture.sessions().pool()->userSessionsByUserId(1)) {
            if (session->clientOsType() == ClientOsType::iOS)
                callee = session;
        }
        QVERIFY(callee);
        // The request sets the token of the session that sends it, so the callee needs a
        // connection for a while.
        LoopbackProtocolClient *calleeClient = fixture.attach(callee);
        QVERIFY(calleeClient);
        // Both requests can share id 58, as the first is answered before the second is sent. Two
        // tokens show that the later one replaces the earlier.
        for (const QString &token : {QStringLiteral("voip-first"), QStringLiteral("voip-second")}) {
            QCOMPARE(answer(calleeClient, SetVoIPDeviceTokenRequest(58, token)),
                     QStringList {SetVoIPDeviceTokenResponse(58, ResponseError()).toString()});
        }
        QCOMPARE(callee->voIPDeviceToken(), QStringLiteral("voip-second"));
        // The token has to outlast the connection, because the call below needs it after the
        // session has gone offline.
        QVERIFY(fixture.sessions().disconnect(calleeClient));

        QCOMPARE(answer(fixture.requester(), StartCallRequest(59, "call", 1, 1)),
                 QStringList {StartCallResponse(59, ResponseError()).toString()});
        const auto *sender = factory.lastSender();
        QVERIFY(sender);
        // One push for four sessions: neither the callee's desktop session nor the caller's own
        // sessions get one.
        QCOMPARE(sender->voIpPushes().size(), 1);
        // Checked on the field itself, so the result doesn't depend on the text form showing the
        // token.
        QCOMPARE(sender->voIpPushes().first().m_voIpDeviceToken, QStringLiteral("voip-second"));
        QCOMPARE(sender->voIpTexts(),
                 QStringList {PushNotificationSender::createVoIpPushNotification(ClientOsType::iOS, fixture.engine(),
                                                                                 QStringLiteral("voip-second"), "call",
                                                                                 1, 2, 1, true, QByteArray())
                                  .toString()});
    }
};

TOLVAR_TEST_CLASS(PushHandlersTest)

#include "tst_push_handlers.moc"
