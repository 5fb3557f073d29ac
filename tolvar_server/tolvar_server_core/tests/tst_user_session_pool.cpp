/*
 * Follows user sessions from creation to their end: ids and keys, the signals their setters cause,
 * and whether losing the last connection deletes a session or leaves it detached. Tests create
 * sessions directly in the pool or through a login, bind loopback connections to them, and compare
 * the recorded signal lines in order. The first key and the end of a session after a disconnect
 * come on a later turn of the event loop. Hence the tests poll for what must still happen, and
 * wait a fixed 50 ms where nothing more may happen.
 */
#include "server_core_testing/session_fixture.h"

#include "client_server_protocol/server_error_event.h"
#include "client_server_protocol/udp_crypt_key_changed_event.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QSet>
#include <QTest>

using namespace client_server_protocol;
using tolvar_server_core_test::PoolSignalRecorder;
using tolvar_server_core_test::SessionFixture;

namespace {

// Hex text makes a failed comparison readable. The order is kept, so comparing two lists also
// checks the order of the lookup.
QStringList idsOf(const UserSessionList &sessions)
{
    QStringList ids;
    for (UserSession *session : sessions)
        ids << QString::fromLatin1(session->userSessionId().toHex());
    return ids;
}

QStringList textsOf(const LoopbackProtocolClient &client)
{
    QStringList texts;
    for (const auto &message : client.messages())
        texts << message->toString();
    return texts;
}

// What a fresh session holds, and what it falls back to when its last connection goes: the user's
// id and no rooms.
UserIntercomSummary initialSummary(qint64 userId)
{
    return UserIntercomSummary(userId, {}, {}, {}, {});
}

} // namespace

// Sessions and their pool over real connections and an engine on a
// temporary database, called as login will call them.
class UserSessionPoolTest : public QObject {
    Q_OBJECT

private slots:
    void idsAreSecretAndHashed()
    {
        // Made first, so that the sessions' ends are captured too.
        test_support::LogCapture capture;
        SessionFixture fixture;
        QVERIFY(fixture.open(1));
        // A set drops duplicates, so its final size of 10000 proves that no id came twice.
        QSet<QByteArray> ids;
        for (int i = 0; i < 10000; ++i) {
            UserSession *session = fixture.pool()->createUserSession(1, ClientOsType::Windows, QString(), false);
            QCOMPARE(session->userSessionId().size(), 32);
            // The hash is the first 16 of the 20 bytes of the SHA-1 digest. Both the id and this
            // hash must lead back to the same session.
            QCOMPARE(session->userSessionIdHash(),
                     QCryptographicHash::hash(session->userSessionId(), QCryptographicHash::Sha1).left(16));
            QCOMPARE(fixture.pool()->userSessionById(session->userSessionId()), session);
            QCOMPARE(fixture.pool()->userSessionByIdHash(session->userSessionIdHash()), session);
            ids.insert(session->userSessionId());
        }
        QCOMPARE(ids.size(), 10000);
        QCOMPARE(fixture.pool()->userSessionCount(), 10000);
        QCOMPARE(fixture.pool()->userSessionsByUserId(1).size(), 10000);
        QCOMPARE(capture.matching(QStringLiteral("UserSession created (userId: 1)")).size(), 10000);
    }

    void freshSession()
    {
        SessionFixture fixture;
        QVERIFY(fixture.open(1));
        UserSession *session = fixture.pool()->createUserSession(1, ClientOsType::iOS, QStringLiteral("apns"), true);
        QCOMPARE(session->userId(), qint64(1));
        QCOMPARE(session->clientOsType(), ClientOsType(ClientOsType::iOS));
        QVERIFY(session->isClientSignedByProductionCertificate());
        // A minute of tolerance, so that a slow machine does not fail the test.
        QVERIFY(qAbs(session->userSessionCreatedUtcInMillis() - QDateTime::currentMSecsSinceEpoch()) < 60000);
        QCOMPARE(session->userSessionSettings().toString(), UserSessionSettings().toString());
        QVERIFY(!session->isIdleState());
        QCOMPARE(session->userIntercomSummary().toString(), initialSummary(1).toString());
        QVERIFY(session->roundTripTimes().last(64).isEmpty());
        QCOMPARE(session->clientDeviceToken(), QStringLiteral("apns"));
        QVERIFY(session->voIPDeviceToken().isEmpty());
        QVERIFY(session->pushNotificationEncryptionKey().isEmpty());
        // Call pushes go to the VoIP token except on Android.
        QVERIFY(session->voIPPushDeviceToken().isEmpty());
        session->setVoIPDeviceToken(QStringLiteral("voip"));
        QCOMPARE(session->voIPPushDeviceToken(), QStringLiteral("voip"));
        UserSession *android =
            fixture.pool()->createUserSession(1, ClientOsType::Android, QStringLiteral("fcm"), false);
        android->setVoIPDeviceToken(QStringLiteral("voip"));
        QCOMPARE(android->voIPPushDeviceToken(), QStringLiteral("fcm"));

        // Without a connection the address is 0; with one, its peer's.
        QCOMPARE(session->userSessionInfo().toString(),
                 UserSessionInfo(session->userSessionIdHash(), session->userSessionCreatedUtcInMillis(), 0,
                                 ClientOsType::iOS)
                     .toString());
        QVERIFY(fixture.bind(session));
        QCOMPARE(session->userSessionInfo().toString(),
                 UserSessionInfo(session->userSessionIdHash(), session->userSessionCreatedUtcInMillis(), 0x7f000001,
                                 ClientOsType::iOS)
                     .toString());
    }

    void settersEmitOnChangeOnly()
    {
        SessionFixture fixture;
        QVERIFY(fixture.open(1));
        UserSession *session = fixture.pool()->createUserSession(1, ClientOsType::Windows, QString(), false);
        // Made after the session, so its creation is not among the lines.
        PoolSignalRecorder recorder(fixture.pool());
        // A new session is not idle, so this sets what is already there and adds no line. Of the
        // three idle calls only the second counts. The summary and settings calls follow the same
        // pattern: initial value, new value, new value again, one line each.
        session->setIdleState(false);
        session->setIdleState(true);
        session->setIdleState(true);
        session->setUserIntercomSummary(initialSummary(1));
        session->setUserIntercomSummary(UserIntercomSummary(1, {5}, {}, {}, {}));
        session->setUserIntercomSummary(UserIntercomSummary(1, {5}, {}, {}, {}));
        session->setUserSessionSettings(UserSessionSettings());
        session->setUserSessionSettings(UserSessionSettings(true, false, false));
        session->setUserSessionSettings(UserSessionSettings(true, false, false));
        // Stored, as the last check shows, but it adds no line to the recorder.
        session->setPushNotificationEncryptionKey("key");
        QCOMPARE(recorder.lines(), (QStringList {"idle: 1", "intercom: 1", "settings: 1"}));
        QVERIFY(session->isIdleState());
        QCOMPARE(session->pushNotificationEncryptionKey(), QByteArray("key"));
    }

    void udpKeyIsRenewed()
    {
        SessionFixture fixture;
        QVERIFY(fixture.open(1));
        // Set before the session is made, so that its very first interval is already the short
        // one.
        fixture.pool()->setUdpCryptKeyRenewalIntervalMs(200);
        UserSession *session = fixture.pool()->createUserSession(1, ClientOsType::Windows, QString(), false);
        // The key each emission announced, whatever the load lets the
        // interval do between two checks.
        QList<QByteArray> announced;
        connect(fixture.pool(), &UserSessionPool::userSessionUdpCryptKeyChanged, this,
                [&](UserSession *changed) { announced << changed->udpCryptKey(); });
        QVERIFY(session->udpCryptKey().isEmpty());
        QTRY_VERIFY(!session->udpCryptKey().isEmpty());
        QVERIFY(!announced.isEmpty());
        QCOMPARE(announced.first().size(), 32);
        // The second announcement is the renewal, the first being the initial key.
        QTRY_VERIFY(announced.size() >= 2);
        // Each key is compared with the one before it, so a renewal that announced the same key
        // again would fail.
        for (int i = 1; i < announced.size(); ++i) {
            QCOMPARE(announced.at(i).size(), 32);
            QVERIFY(announced.at(i) != announced.at(i - 1));
        }
        // No event loop turn lies between the wait and this line, so no further renewal can slip
        // in between.
        QCOMPARE(session->udpCryptKey(), announced.last());
    }

    void keyChangeReachesTheNewestConnectionOnly()
    {
        SessionFixture fixture;
        QVERIFY(fixture.open(1));
        Connection *older = nullptr;
        Connection *newer = nullptr;
        auto olderClient = fixture.server().connectClient(&older);
        auto newerClient = fixture.server().connectClient(&newer);
        QVERIFY(olderClient && newerClient);
        // Bound before the event loop turns, as login binds it.
        UserSession *session = fixture.pool()->createUserSession(1, ClientOsType::Windows, QString(), false);
        // The order matters: the connection bound last counts as the newest, and the server sends
        // a changed key to that one only.
        older->setUserSessionId(session->userSessionId());
        newer->setUserSessionId(session->userSessionId());
        QTRY_VERIFY(!session->udpCryptKey().isEmpty());
        // A marker sent to both after the key. Had the key gone to the older connection as well,
        // it would stand before the marker there, so no waiting for an absent message is needed.
        const ServerErrorEvent last(QStringLiteral("last"));
        older->sendToClient(last);
        newer->sendToClient(last);
        QVERIFY(olderClient->waitForDecodedCount(1));
        // Two messages here, the key event and the marker, against one on the older connection.
        QVERIFY(newerClient->waitForDecodedCount(2));
        QCOMPARE(textsOf(*olderClient), QStringList {last.toString()});
        QCOMPARE(textsOf(*newerClient),
                 (QStringList {UdpCryptKeyChangedEvent(session->udpCryptKey()).toString(), last.toString()}));
        // The event is also read by its type, so the key itself is compared and not just its text.
        const auto *event = dynamic_cast<const UdpCryptKeyChangedEvent *>(newerClient->messages().first().data());
        QVERIFY(event != nullptr);
        QCOMPARE(event->udpCryptKey(), session->udpCryptKey());
    }

    // With its last connection gone, a desktop session without tokens ends, while a mobile one
    // that can still be reached by push stays. The iOS row shows that a VoIP token alone is
    // enough.
    void lastConnectionRule_data()
    {
        QTest::addColumn<int>("osType");
        QTest::addColumn<QString>("deviceToken");
        QTest::addColumn<QString>("voIPToken");
        QTest::addColumn<bool>("stays");
        QTest::newRow("desktop without tokens") << int(ClientOsType::Windows) << QString() << QString() << false;
        QTest::newRow("android with a token") << int(ClientOsType::Android) << "fcm" << QString() << true;
        QTest::newRow("ios with a VoIP token only") << int(ClientOsType::iOS) << QString() << "voip" << true;
    }
    void lastConnectionRule()
    {
        QFETCH(int, osType);
        QFETCH(QString, deviceToken);
        QFETCH(QString, voIPToken);
        QFETCH(bool, stays);
        SessionFixture fixture;
        QVERIFY(fixture.open(1));
        // Turns null when the session is deleted, which is how the test sees its end without
        // touching a dead object.
        QPointer<UserSession> session =
            fixture.pool()->createUserSession(1, ClientOsType::fromInt(osType), deviceToken, false);
        session->setVoIPDeviceToken(voIPToken);
        LoopbackProtocolClient *client = nullptr;
        QVERIFY(fixture.bind(session, &client));
        // The first key has to be there before the disconnect, otherwise the later check that the
        // key is kept would compare nothing.
        QTRY_VERIFY(!session->udpCryptKey().isEmpty());
        // Each of these is moved away from its initial value, so that the reset after the
        // disconnect can be seen.
        session->setUserIntercomSummary(UserIntercomSummary(1, {3}, {4}, {}, {}));
        session->setUserSessionSettings(UserSessionSettings(false, true, true));
        session->roundTripTimes().add(40);
        // Copied now, because in the first row the session no longer exists when they are looked
        // up.
        const QByteArray id = session->userSessionId();
        const QByteArray hash = session->userSessionIdHash();
        const QByteArray key = session->udpCryptKey();

        PoolSignalRecorder recorder(fixture.pool());
        QVERIFY(fixture.disconnect(client));
        // The resets follow the announcement of the lost connection, and they come in every row,
        // also when the session is about to end.
        QStringList expected {"last connection: 1", "intercom: 1", "settings: 1"};
        if (!stays) {
            // The end is deferred: the session goes on a later turn, after the lines above have
            // been recorded.
            QTRY_VERIFY(session.isNull());
            expected << "destroyed: 1";
            QCOMPARE(recorder.lines(), expected);
            QCOMPARE(fixture.pool()->userSessionCount(), 0);
            QVERIFY(fixture.pool()->userSessionById(id) == nullptr);
            QVERIFY(fixture.pool()->userSessionByIdHash(hash) == nullptr);
            QVERIFY(fixture.pool()->userSessionsByUserId(1).isEmpty());
            return;
        }
        // A turn later it is still there, as it was but for what the
        // connection had set.
        QTest::qWait(50);
        QCOMPARE(recorder.lines(), expected);
        QVERIFY(session);
        QCOMPARE(fixture.pool()->userSessionById(id), session.data());
        QCOMPARE(fixture.pool()->userSessionByIdHash(hash), session.data());
        QCOMPARE(fixture.pool()->userSessionsByUserId(1), UserSessionList {session.data()});
        // Identity and key survive the detachment. Summary, settings and round trip times, which
        // belonged to the connection, are back to their initial state.
        QCOMPARE(session->userSessionId(), id);
        QCOMPARE(session->udpCryptKey(), key);
        QCOMPARE(session->userIntercomSummary().toString(), initialSummary(1).toString());
        QCOMPARE(session->userSessionSettings().toString(), UserSessionSettings().toString());
        QVERIFY(session->roundTripTimes().last(64).isEmpty());
    }

    void mobileLoginsReuseTheirSession()
    {
        SessionFixture fixture;
        QVERIFY(fixture.open(2));
        UserSession *android = fixture.logIn(1, ClientOsType::Android, QStringLiteral("fcm"));
        // Same user, system and token, so the login gets the existing session back. Another token
        // makes a new one.
        QCOMPARE(fixture.logIn(1, ClientOsType::Android, QStringLiteral("fcm")), android);
        QVERIFY(fixture.logIn(1, ClientOsType::Android, QStringLiteral("other")) != android);
        UserSession *desktop = fixture.logIn(2, ClientOsType::Windows, QString());
        // The token is equal here too, both being empty, but a desktop login still gets a session
        // of its own.
        UserSession *secondDesktop = fixture.logIn(2, ClientOsType::Windows, QString());
        QVERIFY(secondDesktop != desktop);
        // The newest session stands first.
        QCOMPARE(fixture.pool()->userSessionsByUserId(2), (UserSessionList {secondDesktop, desktop}));
        // Two Android sessions of user 1 and two desktop ones of user 2. The repeated login added
        // none.
        QCOMPARE(fixture.pool()->userSessionCount(), 4);
    }

    void connectionsAndSessionEndTogether()
    {
        SessionFixture fixture;
        QVERIFY(fixture.open(1));
        QPointer<UserSession> session = fixture.pool()->createUserSession(1, ClientOsType::Windows, QString(), false);
        LoopbackProtocolClient *firstClient = nullptr;
        LoopbackProtocolClient *secondClient = nullptr;
        QVERIFY(fixture.bind(session, &firstClient));
        QPointer<Connection> second = fixture.bind(session, &secondClient);
        QVERIFY(second);
        QTRY_VERIFY(!session->udpCryptKey().isEmpty());

        // One of two connections going changes nothing.
        PoolSignalRecorder recorder(fixture.pool());
        QVERIFY(fixture.disconnect(firstClient));
        // Time for a deferred end to show itself, if the rule had wrongly taken this for the last
        // connection.
        QTest::qWait(50);
        QVERIFY(session);
        QVERIFY(recorder.lines().isEmpty());

        // A session that goes takes its connections with it, and the rule
        // does not run for them.
        test_support::LogCapture capture;
        // Direct deletion works at once: the connection is gone on the next line, with no turn of
        // the event loop.
        delete session.data();
        QVERIFY(second.isNull());
        QCOMPARE(fixture.connectionPool()->connectionCount(), 0);
        // No "last connection" line: the connections were removed by the session's own end.
        QCOMPARE(recorder.lines(), QStringList {"destroyed: 1"});
        QCOMPARE(capture.matching(QStringLiteral("UserSession destroyed for user")).first().message,
                 QStringLiteral("UserSession destroyed for user \"u1\" (Windows)"));
        QVERIFY(secondClient->waitForDisconnected());
    }

    void lookupsByUsersAndRooms()
    {
        SessionFixture fixture;
        QVERIFY(fixture.open(4));
        fixture.addRoom(1, {1, 2});
        fixture.addRoom(2, {2, 3});
        UserSession *a = fixture.pool()->createUserSession(1, ClientOsType::Windows, QString(), false);
        UserSession *b = fixture.pool()->createUserSession(2, ClientOsType::Windows, QString(), false);
        UserSession *c = fixture.pool()->createUserSession(2, ClientOsType::MacOS, QString(), false);
        UserSession *d = fixture.pool()->createUserSession(3, ClientOsType::Windows, QString(), false);
        fixture.pool()->createUserSession(4, ClientOsType::Windows, QString(), false);
        // Rooms 1 and 2 have the users 1, 2 and 3. User 2 is in both but appears once, with the
        // newer session c before b, which gives a, c, b, d.
        QCOMPARE(idsOf(fixture.pool()->userSessionsByRoomIds({1, 2})), idsOf({a, c, b, d}));
        // The repeated room adds nothing, and room 3, which was not added, is passed over.
        QCOMPARE(idsOf(fixture.pool()->userSessionsByRoomIds({2, 2, 3})), idsOf({c, b, d}));
        // Here duplicates are kept: user 2 is asked for twice, so c and b come twice, around a.
        QCOMPARE(idsOf(fixture.pool()->userSessionsByUserIds({2, 1, 2})), idsOf({c, b, a, c, b}));
        QVERIFY(fixture.pool()->userSessionsByUserId(5).isEmpty());
        // Includes the session of user 4, who is in no room and so was missing from the room
        // lookups.
        QCOMPARE(fixture.pool()->userSessions().size(), 5);
    }

    void detachedSessionsAreBounded()
    {
        SessionFixture fixture;
        QVERIFY(fixture.open(1));
        PoolSignalRecorder recorder(fixture.pool());
        QList<QPointer<UserSession>> sessions;
        for (int i = 0; i < 5; ++i) {
            // A different token each time, since with the same one the login would return the
            // session already there.
            UserSession *session = fixture.logIn(1, ClientOsType::Android, QStringLiteral("token-%1").arg(i));
            sessions << session;
            LoopbackProtocolClient *client = nullptr;
            QVERIFY(fixture.bind(session, &client));
            QVERIFY(fixture.disconnect(client));
        }
        // Five detached sessions are one more than are kept here, and the one detached first has
        // to go.
        QTRY_VERIFY(sessions.first().isNull());
        QTest::qWait(50);
        QCOMPARE(fixture.pool()->userSessionCount(), 4);
        for (int i = 1; i < 5; ++i)
            QVERIFY(sessions.at(i));
        // Five made, five detached, one destroyed: four are left.
        QCOMPARE(recorder.lines().filter(QStringLiteral("created")).size(), 5);
        QCOMPARE(recorder.lines().filter(QStringLiteral("last connection")).size(), 5);
        QCOMPARE(recorder.lines().filter(QStringLiteral("destroyed")).size(), 1);
    }

    // Two sessions leave the count in one turn: one that is already ending
    // (logged out, deleted by request) and one that detaches. The ending one
    // must not hold a place under the limit.
    void endingSessionIsNotCountedAtTheLimit_data()
    {
        QTest::addColumn<bool>("endingWasConnected");
        QTest::newRow("logged out while its connection closes") << true;
        QTest::newRow("detached one deleted by request") << false;
    }
    // With a limit of 2, "oldest" and "detaching" just fit. If "ending" were counted as well,
    // there would be three and "oldest" would be dropped for a session that is leaving anyway.
    void endingSessionIsNotCountedAtTheLimit()
    {
        QFETCH(bool, endingWasConnected);
        SessionFixture fixture;
        QVERIFY(fixture.open(1));
        fixture.pool()->setMaxDetachedUserSessionsPerOsType(2);
        LoopbackProtocolClient *client = nullptr;
        QPointer<UserSession> oldest = fixture.logIn(1, ClientOsType::Android, QStringLiteral("oldest"));
        QVERIFY(fixture.bind(oldest, &client));
        QVERIFY(fixture.disconnect(client));
        QPointer<UserSession> ending = fixture.logIn(1, ClientOsType::Android, QStringLiteral("ending"));
        QPointer<Connection> endingConnection = fixture.bind(ending, &client);
        QVERIFY(endingConnection);
        // In this row the session is already detached before the decisive turn, and its connection
        // pointer is null, so deleting it below does nothing.
        if (!endingWasConnected) {
            QVERIFY(fixture.disconnect(client));
            QVERIFY(endingConnection.isNull());
        }
        QPointer<UserSession> detaching = fixture.logIn(1, ClientOsType::Android, QStringLiteral("detaching"));
        QPointer<Connection> detachingConnection = fixture.bind(detaching);
        QVERIFY(detachingConnection);
        // Confirms that the setup alone removes nothing: even in the second row just two sessions
        // are detached, which is within the limit.
        QTest::qWait(50);
        QVERIFY(oldest && ending && detaching);

        // One turn: the session ends, and the connections go.
        ending->endLater();
        delete endingConnection.data();
        delete detachingConnection.data();
        QTRY_VERIFY(ending.isNull());
        QTest::qWait(50);
        QVERIFY(detaching);
        QVERIFY(oldest);
        QCOMPARE(fixture.pool()->userSessionCount(), 2);
    }

    // Two bystanders show what the limit leaves alone: "connected" still has its connection, and
    // "otherOs" is detached but counts under its own system.
    void detachedSessionReplacedAtLimitOne()
    {
        SessionFixture fixture;
        QVERIFY(fixture.open(1));
        fixture.pool()->setMaxDetachedUserSessionsPerOsType(1);
        QPointer<UserSession> connected = fixture.logIn(1, ClientOsType::Android, QStringLiteral("connected"));
        QVERIFY(fixture.bind(connected));
        QPointer<UserSession> otherOs = fixture.logIn(1, ClientOsType::iOS, QStringLiteral("apns"));
        LoopbackProtocolClient *client = nullptr;
        QVERIFY(fixture.bind(otherOs, &client));
        QVERIFY(fixture.disconnect(client));
        QPointer<UserSession> first = fixture.logIn(1, ClientOsType::Android, QStringLiteral("first"));
        QVERIFY(fixture.bind(first, &client));
        QVERIFY(fixture.disconnect(client));
        QTest::qWait(50);
        // One detached Android session is exactly the limit, so it stays until the next one
        // detaches.
        QVERIFY(first);
        QPointer<UserSession> second = fixture.logIn(1, ClientOsType::Android, QStringLiteral("second"));
        QVERIFY(fixture.bind(second, &client));
        QVERIFY(fixture.disconnect(client));
        // Now two are detached where one is allowed, and the older gives way to the one that has
        // just lost its connection.
        QTRY_VERIFY(first.isNull());
        QTest::qWait(50);
        QVERIFY(second && connected && otherOs);
        // Left are "connected", "otherOs" and "second".
        QCOMPARE(fixture.pool()->userSessionCount(), 3);
    }
};

TOLVAR_TEST_CLASS(UserSessionPoolTest)
#include "tst_user_session_pool.moc"
