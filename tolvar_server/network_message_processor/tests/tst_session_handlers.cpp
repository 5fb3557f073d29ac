/*
 * Runs the server's session and ping requests end to end: a loopback client sends a request to a
 * server opened by the fixture, and the test checks the reply and then the state left in the
 * server. Replies pass through two typed helpers that give null when the expected message is not
 * there exactly once, so a null check comes before any field is read. Most tests first log users
 * in or create sessions directly in the pool, since the answers depend on which sessions exist and
 * which of them have a connection. Some also capture the log, because an unknown user or session
 * shows up there as a critical line. One test calls a handler directly, without a client.
 */
#include "client_server_protocol/delete_user_session_request.h"
#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/handshake_response.h"
#include "client_server_protocol/init_connection_request.h"
#include "client_server_protocol/init_connection_response.h"
#include "client_server_protocol/logout_request.h"
#include "client_server_protocol/logout_response.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/ping_response.h"
#include "client_server_protocol/ping_scores_request.h"
#include "client_server_protocol/ping_scores_response.h"
#include "client_server_protocol/ping_times_request.h"
#include "client_server_protocol/ping_times_response.h"
#include "client_server_protocol/presence_statuses_request.h"
#include "client_server_protocol/presence_statuses_response.h"
#include "client_server_protocol/renew_web_api_access_token_request.h"
#include "client_server_protocol/renew_web_api_access_token_response.h"
#include "client_server_protocol/server_error_event.h"
#include "client_server_protocol/set_idle_state_request.h"
#include "client_server_protocol/set_presence_status_request.h"
#include "client_server_protocol/user_session_infos_request.h"
#include "client_server_protocol/user_session_infos_response.h"
#include "engine/engine_util.h"
#include "engine/server_property_engine.h"
#include "network_message_processor/impl/session_handlers.h"
#include "persistent_data_entities/web_api_access_tokens.h"
#include "processor_fixture.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/presence_status_manager.h"
#include "vudov_core/random_util.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <climits>

using namespace client_server_protocol;
using namespace processor_test;

namespace {

// The one reply, when it is of the class; null otherwise.
template <class T>
QSharedPointer<T> single(const QList<Message> &replies)
{
    // The size is tested first, so first() is not reached on an empty list. The type is compared
    // with that of a default-built T, which means T needs a default constructor.
    if (replies.size() != 1 || replies.first()->type() != T().type())
        return nullptr;
    // This is a static cast that checks nothing at run time; the type test above is what makes it
    // valid.
    return qSharedPointerCast<T>(replies.first());
}

// The one reply of the class among the others (presence announcements may
// come beside it); null when there is not exactly one.
template <class T>
QSharedPointer<T> ofType(const QList<Message> &replies)
{
    QSharedPointer<T> found;
    for (const Message &reply : replies) {
        // Messages of other classes are skipped, not treated as an error, which is the difference
        // from single().
        if (reply->type() != T().type())
            continue;
        // A second match gives null, so a reply sent twice fails the caller's check instead of
        // passing unnoticed.
        if (found)
            return nullptr;
        found = qSharedPointerCast<T>(reply);
    }
    return found;
}

// Turns scores into sorted texts so that two lists compare equal whatever order their sessions
// came in. Duplicates are kept, so the number of scores still counts.
QStringList scoreTexts(const QList<PingScore> &scores)
{
    QStringList texts;
    for (const PingScore &score : scores)
        texts << score.toString();
    texts.sort();
    return texts;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name, which then runs once per row. Each test opens its own fixture, so no
// state passes between tests or rows. The number given to open() is how many users there are, with
// ids from 1; user 2 is the administrator where one is needed. A failed QVERIFY or QCOMPARE
// returns from the slot at once, so later lines can rely on the earlier checks.
class SessionHandlersTest : public QObject {
    Q_OBJECT

private slots:
    void handshake_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("errorText");
        // The rows take the one supported version and its neighbour on either side, so both ends
        // of the range 21 to 21 are tested. An empty error text marks the accepted version.
        QTest::newRow("21") << 21 << QString();
        QTest::newRow("20") << 20
                            << QStringLiteral("Unsupported protocol version provided by client: 20; while server "
                                              "expects protocol version from 21 to 21");
        QTest::newRow("22") << 22
                            << QStringLiteral("Unsupported protocol version provided by client: 22; while server "
                                              "expects protocol version from 21 to 21");
    }
    void handshake()
    {
        QFETCH(int, version);
        QFETCH(QString, errorText);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(1));
        Connection *connection = nullptr;
        LoopbackProtocolClient *client = fixture.connectClient(&connection);
        QVERIFY(client);
        QByteArray serverIds[2];
        // The handshake is done twice on the same connection: repeating it must be allowed and
        // must give the same server id. The loop variable is a reference, so each round fills its
        // own array element.
        for (QByteArray &serverId : serverIds) {
            const QList<Message> replies = ProcessorFixture::exchange(client, HandshakeRequest(3, version, HostPort()));
            const auto response = single<HandshakeResponse>(replies);
            QVERIFY(response);
            QCOMPARE(response->requestId(), 3);
            QCOMPARE(response->error().errorText(), errorText);
            // The expected code is derived from the row's text: no text means NoError, any text
            // means CommonError.
            QCOMPARE(
                response->error().errorCode(),
                ResponseErrorCode(errorText.isEmpty() ? ResponseErrorCode::NoError : ResponseErrorCode::CommonError));
            // The supported range, the message types and the server id are checked for refused
            // versions too, so a rejected client still learns what the server accepts.
            QCOMPARE(response->minProtocolVersionSupportedByServer(), qint16(21));
            QCOMPARE(response->maxProtocolVersionSupportedByServer(), qint16(21));
            QCOMPARE(response->networkMessageTypesSupportedByServer().size(), NetworkMessageType::allValues().size());
            QCOMPARE(response->networkMessageTypesSupportedByServer().last(),
                     NetworkMessageType::allValues().last().value());
            // The connection records the client's version even when it is refused: after the row
            // for 20 it holds 20.
            QCOMPARE(connection->clientProtocolVersion(), version);
            serverId = response->tolvarServerId();
        }
        QVERIFY(!serverIds[0].isEmpty());
        QCOMPARE(serverIds[1], serverIds[0]);
        QCOMPARE(serverIds[0], fixture.engine()->serverPropertyEngine()->tolvarServerId());
        // Still usable whatever the version.
        QVERIFY(single<PingResponse>(ProcessorFixture::exchange(client, PingRequest(4, 1, 0))));
    }

    // The round trip time carried by each ping goes into the session's history, which is limited
    // in length; this test overfills it by one.
    void pingHistory()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(1));
        UserSession *session = nullptr;
        LoopbackProtocolClient *client = fixture.logIn(1, &session);
        QVERIFY(client);
        // Drops whatever the login left behind, so that the count of 65 below covers ping replies
        // only.
        client->takeMessages();
        for (int i = 1; i <= 65; ++i)
            client->send(PingRequest(i, 1000 + i, qint16(i)));
        // The target is computed after the sends, so it is right only while no ping reply has been
        // decoded before this line.
        QVERIFY(client->waitForDecodedCount(client->decodedCount() + 65));
        const QList<Message> replies = client->takeMessages();
        QCOMPARE(replies.size(), 65);
        const auto &last = static_cast<const PingResponse &>(*replies.last());
        QCOMPARE(last.requestId(), 65);
        // The client's timestamp comes back unchanged: the last ping was sent with 1000 + 65 =
        // 1065.
        QCOMPARE(last.clientTimestampUtcInMillis(), qint64(1065));
        QVERIFY(last.serverTimestampUtcInMillis() > 0);
        QVector<qint16> expected;
        // Of the values 1 to 65 the history keeps the latest 64, oldest first, so 1 has dropped
        // out and 2 leads. Changing the history's length means changing this range.
        for (int i = 2; i <= 65; ++i)
            expected << qint16(i);
        QCOMPARE(session->roundTripTimes().last(INT_MAX), expected);
    }

    // A ping is answered even when the connection names a session that does not exist; the missing
    // session is only reported in the log.
    void pingOfUnknownSession()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(1));
        Connection *connection = nullptr;
        LoopbackProtocolClient *client = fixture.connectClient(&connection);
        QVERIFY(client);
        const QByteArray goneId = RandomUtil::randomBytes(32);
        // Sets the id directly on the server's side of the connection, bypassing the request that
        // would have refused an unknown id.
        connection->setUserSessionId(goneId);
        // The capture has to exist before the ping is sent, or the line logged while handling it
        // would be missed.
        test_support::LogCapture log;
        QVERIFY(single<PingResponse>(ProcessorFixture::exchange(client, PingRequest(2, 5, 9))));
        const auto lines = log.matching(QStringLiteral("UserSession not found by userSessionId=") + goneId.toHex());
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().type, QtCriticalMsg);
    }

    void initConnection_data()
    {
        // idKind is an index into the ids array of the test, so the rows and that array must keep
        // the same order. The status travels as an int and is cast back to the enum there.
        QTest::addColumn<int>("idKind");
        QTest::addColumn<int>("status");
        QTest::newRow("empty id") << 0 << int(InitConnectionResponse::NoSuchUserSessionError);
        QTest::newRow("unknown id") << 1 << int(InitConnectionResponse::NoSuchUserSessionError);
        QTest::newRow("session's id") << 2 << int(InitConnectionResponse::Success);
    }
    void initConnection()
    {
        QFETCH(int, idKind);
        QFETCH(int, status);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(1));
        UserSession *session = fixture.sessions().pool()->createUserSession(1, ClientOsType(), QString(), true);
        // The session's key is not necessarily there when createUserSession() returns, so the test
        // waits for it before a client asks to join the session.
        QVERIFY(LoopbackProtocolClient::waitUntil([session] { return !session->udpCryptKey().isEmpty(); },
                                                  LoopbackProtocolClient::DefaultTimeoutMs));
        Connection *connection = nullptr;
        LoopbackProtocolClient *client = fixture.connectClient(&connection);
        QVERIFY(client);
        const QByteArray ids[] = {QByteArray(), RandomUtil::randomBytes(32), session->userSessionId()};
        const QList<Message> replies = ProcessorFixture::exchange(client, InitConnectionRequest(6, ids[idKind]));
        const auto response = single<InitConnectionResponse>(replies);
        QVERIFY(response);
        // Comparing the texts checks the request id and the status in one step.
        QCOMPARE(response->toString(), InitConnectionResponse(6, InitConnectionResponse::Status(status)).toString());
        // Only a successful request binds the connection to the session; after a refusal its
        // session id stays empty. The test relies on Success having the value 0.
        QCOMPARE(connection->userSessionId(), status == 0 ? session->userSessionId() : QByteArray());
        // A request that needs a session.
        const QList<Message> later = ProcessorFixture::exchange(client, PingTimesRequest(7, 1));
        // The follow-up request shows the effect of the binding: with a session it gets its normal
        // response, without one a ServerErrorEvent.
        if (status == 0)
            QVERIFY(single<PingTimesResponse>(later));
        else
            QVERIFY(single<ServerErrorEvent>(later));
    }

    void pingTimes_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QVector<qint16>>("times");
        // The history is 10, 30, 20 with the newest last. A count takes that many from the end and
        // keeps their order, so 2 gives 30, 20. Zero and negative counts give nothing, and counts
        // above the size give all three, up to INT_MAX, where careless arithmetic on the count
        // would overflow.
        QTest::newRow("0") << 0 << QVector<qint16>();
        QTest::newRow("negative") << -1 << QVector<qint16>();
        QTest::newRow("2 of 3") << 2 << QVector<qint16> {30, 20};
        QTest::newRow("10 of 3") << 10 << QVector<qint16> {10, 30, 20};
        QTest::newRow("largest") << INT_MAX << QVector<qint16> {10, 30, 20};
    }
    void pingTimes()
    {
        QFETCH(int, count);
        QFETCH(QVector<qint16>, times);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(3));
        fixture.sessions().addRoom(1, {1, 3});
        LoopbackProtocolClient *client = fixture.logIn(1);
        QVERIFY(client);
        UserSession *other = nullptr;
        QVERIFY(fixture.logIn(3, &other));
        // The times are put straight into the session's history, so their values and order are
        // known and do not depend on real pings.
        for (qint16 time : {10, 30, 20})
            other->roundTripTimes().add(time);
        const auto response = single<PingTimesResponse>(ProcessorFixture::exchange(client, PingTimesRequest(8, count)));
        QVERIFY(response);
        QCOMPARE(response->requestId(), 8);
        // User 3 has one session, so exactly one vector is expected under his id. With a count of
        // 0 that vector is empty but still present.
        QCOMPARE(response->pingTimes().values(3), QList<QVector<qint16>> {times});
    }

    // Scores take the connected sessions only, times every session.
    void scoresAndTimesPerSession()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(3));
        fixture.sessions().addRoom(1, {1, 3});
        LoopbackProtocolClient *client = fixture.logIn(1);
        QVERIFY(client);
        UserSession *first = nullptr;
        QVERIFY(fixture.logIn(3, &first));
        QVERIFY(fixture.logIn(3));
        // The third session of user 3 is made in the pool and never gets a connection. That is
        // what separates the two answers: two scores, but three lists of times.
        fixture.sessions().pool()->createUserSession(3, ClientOsType(), QStringLiteral("token"), true);
        for (qint16 time : {10, 30, 20})
            first->roundTripTimes().add(time);
        const auto scores = single<PingScoresResponse>(ProcessorFixture::exchange(client, PingScoresRequest(9)));
        QVERIFY(scores);
        // The connected session without times scores 0, 0. For 10, 30, 20 the first figure, 20,
        // equals the mean, and the second, 15, equals the mean of the steps between neighbours, 20
        // and 10.
        QCOMPARE(scoreTexts(scores->pingScores().values(3)), scoreTexts({PingScore(0, 0), PingScore(20, 15)}));
        const auto times = single<PingTimesResponse>(ProcessorFixture::exchange(client, PingTimesRequest(10, 64)));
        QVERIFY(times);
        QCOMPARE(times->pingTimes().values(3).size(), 3);
    }

    // An administrator renews the token of user 1 twice. The second token replaces the first, and
    // the server keeps only a hash of it.
    void renewWebApiAccessToken()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        LoopbackProtocolClient *admin = fixture.logIn(2);
        QVERIFY(admin);
        QByteArray tokens[2];
        for (QByteArray &token : tokens) {
            const auto response = single<RenewWebApiAccessTokenResponse>(
                ProcessorFixture::exchange(admin, RenewWebApiAccessTokenRequest(11, 1, 0)));
            QVERIFY(response);
            token = response->webApiAccessToken();
            QCOMPARE(token.size(), 16);
        }
        QVERIFY(tokens[0] != tokens[1]);
        const WebApiAccessTokens stored = fixture.engine()->serverPropertyEngine()->webApiAccessTokens();
        // One entry after two renewals: the map holds a single token per user.
        QCOMPARE(stored.userIdToTokenMap().size(), 1);
        const auto digest = [](const QByteArray &token) {
            return QCryptographicHash::hash(token, QCryptographicHash::Sha1);
        };
        // Lookup goes by the SHA-1 digest of the token, and -1 means that no user has it. The
        // first token therefore stops working as soon as the second is issued.
        QCOMPARE(stored.userIdByToken(digest(tokens[1])), qint64(1));
        QCOMPARE(stored.userIdByToken(digest(tokens[0])), qint64(-1));
        // The token itself is nowhere stored.
        QCOMPARE(stored.userIdByToken(tokens[1]), qint64(-1));
        QCOMPARE(stored.userIdToTokenMap().value(1).tokenHash(), digest(tokens[1]));
    }

    // Renewing for a user who does not exist still gets a response, but with an empty token; one
    // critical line is logged and nothing is stored.
    void renewWebApiAccessTokenOfUnknownUser()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        LoopbackProtocolClient *admin = fixture.logIn(2);
        QVERIFY(admin);
        test_support::LogCapture log;
        const auto response = single<RenewWebApiAccessTokenResponse>(
            ProcessorFixture::exchange(admin, RenewWebApiAccessTokenRequest(12, 99, 0)));
        QVERIFY(response);
        const auto lines = log.matching(userNotFoundText(99));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().type, QtCriticalMsg);
        QCOMPARE(response->webApiAccessToken(), QByteArray());
        QCOMPARE(fixture.engine()->serverPropertyEngine()->webApiAccessTokens().userIdToTokenMap().size(), 0);
    }

    void userSessionInfosOfAnotherUser()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        QVERIFY(fixture.logIn(1));
        // A second session without a connection: the answer must list it beside the logged-in one.
        fixture.sessions().pool()->createUserSession(1, ClientOsType(), QStringLiteral("token"), true);
        LoopbackProtocolClient *admin = fixture.logIn(2);
        QVERIFY(admin);
        const auto response =
            single<UserSessionInfosResponse>(ProcessorFixture::exchange(admin, UserSessionInfosRequest(13, 1)));
        QVERIFY(response);
        UserSessionInfoList expected;
        // The expected infos are read from the pool after the reply, so they must not change
        // between the two.
        for (const UserSession *session : fixture.sessions().pool()->userSessionsByUserId(1))
            expected << session->userSessionInfo();
        // Checks the expected list itself, so that the comparison below cannot succeed with both
        // sides lacking a session.
        QCOMPARE(expected.size(), 2);
        QCOMPARE(response->toString(), UserSessionInfosResponse(13, ResponseError(), 1, expected).toString());
        QCOMPARE(response->userSessionInfos().size(), 2);
    }

    void deleteUserSession_data()
    {
        QTest::addColumn<qint64>("requester");
        QTest::addColumn<bool>("knownHash");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<bool>("deleted");
        // The target always belongs to user 3. Another plain user is refused, while the
        // administrator and the owner may delete it. An unknown hash gives no error even to a
        // plain user, and the target stays.
        QTest::newRow("another's as plain user") << qint64(1) << true << QStringLiteral("Permission denied.") << false;
        QTest::newRow("another's as administrator") << qint64(2) << true << QString() << true;
        QTest::newRow("own") << qint64(3) << true << QString() << true;
        QTest::newRow("unknown hash") << qint64(1) << false << QString() << false;
    }
    void deleteUserSession()
    {
        QFETCH(qint64, requester);
        QFETCH(bool, knownHash);
        QFETCH(QString, errorText);
        QFETCH(bool, deleted);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(3));
        // QPointer turns null when the session object is destroyed, so the test can watch for the
        // deletion without touching a dead object.
        QPointer<UserSession> target =
            fixture.sessions().pool()->createUserSession(3, ClientOsType(), QStringLiteral("token"), true);
        // Each login makes a session of its own, so even in the "own" row the deleted session is
        // not the one that carries the request and its reply.
        LoopbackProtocolClient *client = fixture.logIn(requester);
        QVERIFY(client);
        const QByteArray hash = knownHash ? target->userSessionIdHash() : QByteArray(16, 'x');
        const auto response =
            single<DeleteUserSessionResponse>(ProcessorFixture::exchange(client, DeleteUserSessionRequest(14, hash)));
        QVERIFY(response);
        QCOMPARE(response->error().errorText(), errorText);
        if (deleted)
            QVERIFY(ProcessorFixture::waitUntilDeleted(target));
        else {
            // Carries out any deletion already queued with deleteLater(); without this, a session
            // wrongly scheduled for deletion would still look alive in the next check.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!target.isNull());
        }
    }

    // Users 1 and 3 share a room, user 2 (an administrator) none; user 4 is
    // in no room either.
    void presenceStatuses_data()
    {
        QTest::addColumn<qint64>("requester");
        QTest::addColumn<QList<qint64>>("listed");
        // The lists are in ascending order because they are compared with the keys of the response
        // as they come. Only the requester logs in, so users without a connection are listed too.
        QTest::newRow("member: the users of his rooms") << qint64(1) << QList<qint64> {1, 3};
        QTest::newRow("administrator: every user") << qint64(2) << QList<qint64> {1, 2, 3, 4};
    }
    void presenceStatuses()
    {
        QFETCH(qint64, requester);
        QFETCH(QList<qint64>, listed);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(4));
        fixture.sessions().addRoom(1, {1, 3});
        LoopbackProtocolClient *client = fixture.logIn(requester);
        QVERIFY(client);
        // The chosen presence is stored for the user and read back as the
        // final one (he is connected and not idle).
        const auto set = ofType<SetPresenceStatusResponse>(
            ProcessorFixture::exchange(client, SetPresenceStatusRequest(17, PresenceStatus::BusyWorking)));
        QVERIFY(set);
        QCOMPARE(set->toString(), SetPresenceStatusResponse(17, ResponseError()).toString());
        // The status may settle only after the reply has arrived, so the check is repeated until
        // it holds or times out.
        QTRY_COMPARE(fixture.server()->presenceStatusManager()->finalPresenceStatus(requester).name(),
                     PresenceStatus(PresenceStatus::BusyWorking).name());
        const auto response =
            ofType<PresenceStatusesResponse>(ProcessorFixture::exchange(client, PresenceStatusesRequest(18)));
        QVERIFY(response);
        QCOMPARE(response->onlineStatuses().keys(), listed);
        QCOMPARE(response->onlineStatuses().value(requester).name(),
                 PresenceStatus(PresenceStatus::BusyWorking).name());
    }

    void presenceStatusesOfUnknownRequester()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        test_support::LogCapture log;
        // Calling the handler directly lets the requester be 99, an id that no user of this
        // fixture could log in with. The result is an empty list and one critical log line, not a
        // failure.
        const PresenceStatusesResponse response =
            network_message_processor_impl::PresenceStatusesRequestHandler::handle(PresenceStatusesRequest(19), 99,
                                                                                   fixture.server());
        QVERIFY(response.onlineStatuses().isEmpty());
        const auto lines = log.matching(userNotFoundText(99));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().type, QtCriticalMsg);
    }

    void idleStateAndLogout()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(1));
        UserSession *session = nullptr;
        LoopbackProtocolClient *client = fixture.logIn(1, &session);
        QVERIFY(client);
        // Taken while the session is alive; after the logout only this pointer may be consulted,
        // since the plain one is left dangling.
        QPointer<UserSession> watched = session;
        QVERIFY(single<SetIdleStateResponse>(ProcessorFixture::exchange(client, SetIdleStateRequest(15, true))));
        QVERIFY(session->isIdleState());

        // Empties the client's list, so that the single message expected at the end can only have
        // come after this point.
        client->takeMessages();
        client->send(LogoutRequest(16));
        QVERIFY(ProcessorFixture::waitUntilDeleted(watched));
        // The session's end takes its connections with it, but the reply
        // written before still reaches the client.
        QVERIFY(client->waitForDisconnected());
        const QList<Message> replies = client->messages();
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.first()->toString(), LogoutResponse(16, ResponseError()).toString());
    }
};

// The class is defined in a .cpp file and uses Q_OBJECT, so the generated .moc file has to be
// included below, after the definition.
TOLVAR_TEST_CLASS(SessionHandlersTest)

#include "tst_session_handlers.moc"
