/*
 * Drives a CallManager through startCall, acceptCall and endCall on a test server and checks what
 * reaches the clients and the push sender. CallFixture logs the parties in first and then creates
 * the manager over that server's pools, so a test can begin directly with startCall. Results are
 * read back as the texts of events a client received, as pushes held by the recording sender, and
 * from calls(). A call ended by endCall stays in calls() until a later tick, so a check for its
 * removal has to wait with the event loop running.
 */
#include "manager_test_util.h"

#include "client_server_protocol/call_accepted_event.h"
#include "client_server_protocol/call_ended_event.h"
#include "client_server_protocol/incoming_call_event.h"
#include "push_notification_sender_testing/recording_push_notification_sender.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/call_manager.h"

#include <QTest>

using client_server_protocol::CallAcceptedEvent;
using client_server_protocol::CallEndedEvent;
using client_server_protocol::CallEndReason;
using client_server_protocol::IncomingCallEvent;
using client_server_protocol::NetworkMessageType;
using push_notification_sender_testing::RecordingSenderFactory;
using namespace tolvar_server_core_test;

namespace {

// The "no answer" row of ending() really waits for this limit, so it is short. Steps that need a
// ringing call have to run within it. At 50 ms a tick, 300 / 50 = 6 ticks fit into one limit.
constexpr int RingingTimeoutMs = 300;
constexpr int TickIntervalMs = 50;
constexpr qint64 RoomId = 9;
const QByteArray CallId = QByteArrayLiteral("call-1");

// Received events are compared as texts, so the expected one goes through the same toString().
QString ended(CallEndReason::Value reason)
{
    return CallEndedEvent(CallId, CallEndReason(reason)).toString();
}

// Made as the server makes its own, over its pools, its engine and its push
// sender; the server, its parent, deletes it.
CallManager *makeCallManager(TolvarServer *server)
{
    auto *manager = new CallManager(server->userSessionPool(), server->connectionPool(), server->engine(), server,
                                    RingingTimeoutMs, TickIntervalMs);
    // The manager announces a push by signal only, so without this connection the recording sender
    // would stay empty. send is overloaded, and qOverload picks the version that takes a VoIP
    // push.
    QObject::connect(manager, &CallManager::voIpPushNotification, server->pushNotificationSender(),
                     qOverload<const VoIpPushNotification &>(&PushNotificationSender::send));
    return manager;
}

} // namespace

// Makes the enum known to Qt's metatype system, as addColumn and QFETCH require of a column's
// type. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(CallEndReason::Value)

// One caller (user 1) and a callee (user 2) with two connected desktop
// sessions; user 3 is a third party. The ringing limit is short.
class CallFixture {
public:
    // Returns false if the fixture or one of the four logins fails. A test must stop then, because
    // manager is still null.
    bool open()
    {
        if (!m_fixture.open(3))
            return false;
        caller = logInConnected(m_fixture, 1);
        calleeA = logInConnected(m_fixture, 2);
        calleeB = logInConnected(m_fixture, 2, ClientOsType::LinuxDesktop);
        third = logInConnected(m_fixture, 3);
        if (!caller.session || !calleeA.session || !calleeB.session || !third.session)
            return false;
        manager = makeCallManager(m_fixture.server().server());
        runZeroDelayTimers();
        return true;
    }
    SessionFixture &fixture() { return m_fixture; }

    // Declared before m_fixture, so it exists before the server is built and is destroyed after
    // it. ringing() keeps the same order with its local variables.
    RecordingSenderFactory recording;
    LoggedIn caller;
    LoggedIn calleeA;
    LoggedIn calleeB;
    LoggedIn third;
    // The server inside m_fixture owns it, so it must not be deleted here or used after the
    // fixture is gone.
    CallManager *manager = nullptr;

private:
    SessionFixture m_fixture;
};

// Each test opens a fixture of its own, so no call or event carries over, and the same CallId can
// serve in all of them.
class CallManagerTest : public QObject {
    Q_OBJECT

private slots:
    // Covers the two ways to reach a callee, an event over a connection and a push, and the
    // refusal when neither is possible.
    void ringing()
    {
        RecordingSenderFactory recording;
        SessionFixture fixture;
        QVERIFY(fixture.open(4));
        const LoggedIn caller = logInConnected(fixture, 1);
        const LoggedIn desktop = logInConnected(fixture, 2);
        // Created directly in the pool and bound to no client, so a push is the only way to ring
        // it.
        UserSession *android = fixture.pool()->createUserSession(2, ClientOsType::Android, "fcm-token", true);
        android->setPushNotificationEncryptionKey(QByteArray(32, 'k'));
        UserSession *iPhone = fixture.pool()->createUserSession(3, ClientOsType::iOS, "apns-token", true);
        QVERIFY(caller.session && desktop.session);
        CallManager *manager = makeCallManager(fixture.server().server());

        QVERIFY(manager->startCall(caller.session, CallId, RoomId, 2));
        // Comparing the whole list also shows that the connected desktop session got no push of
        // its own. The expected push is built with the same token and key that the Android session
        // was given.
        QCOMPARE(recording.lastSender()->voIpTexts(),
                 QStringList {PushNotificationSender::createVoIpPushNotification(
                                  ClientOsType::Android, fixture.engine(), "fcm-token", CallId, RoomId, 1, 2, true,
                                  QByteArray(32, 'k'))
                                  .toString()});
        QCOMPARE(takeEvents(desktop.bound, NetworkMessageType::IncomingCallEvent),
                 QStringList {IncomingCallEvent(CallId, RoomId, 1).toString()});
        QCOMPARE(manager->calls().size(), 1);

        // An iPhone without a VoIP token and without a connection is not
        // reached; it is the callee's only session.
        recording.lastSender()->clear();
        // A refused start leaves nothing behind: the count stays at 1, and the same id "call-2" is
        // accepted below once the iPhone has a VoIP token.
        QVERIFY(!manager->startCall(caller.session, "call-2", RoomId, 3));
        QVERIFY(recording.lastSender()->voIpTexts().isEmpty());
        QCOMPARE(manager->calls().size(), 1);
        // With one it is.
        iPhone->setVoIPDeviceToken("voip-token");
        QVERIFY(manager->startCall(caller.session, "call-2", RoomId, 3));
        // The size is checked first because first() must not be called on an empty list; a failed
        // QCOMPARE leaves the test.
        QCOMPARE(recording.lastSender()->voIpPushes().size(), 1);
        QCOMPARE(recording.lastSender()->voIpPushes().first().m_voIpDeviceToken, QStringLiteral("voip-token"));
        // A user without sessions is not reached.
        QVERIFY(!manager->startCall(caller.session, "call-3", RoomId, 4));
    }

    void acceptance()
    {
        CallFixture calls;
        QVERIFY(calls.open());
        CallManager *manager = calls.manager;
        QVERIFY(manager->startCall(calls.caller.session, CallId, RoomId, 2));
        // A third user's accept or end changes nothing.
        QVERIFY(!manager->acceptCall(calls.third.session, CallId));
        // endCall is called without looking at a result, so its lack of effect shows in the state
        // check below, where the call must still be ringing.
        manager->endCall(calls.third.session, CallId);
        QVERIFY(!manager->acceptCall(calls.calleeA.session, "no such call"));
        QCOMPARE(manager->calls().first().state, int(Call::Ringing));

        QVERIFY(manager->acceptCall(calls.calleeA.session, CallId));
        QCOMPARE(takeEvents(calls.caller.bound, NetworkMessageType::CallAcceptedEvent),
                 QStringList {CallAcceptedEvent(CallId).toString()});
        // Callee B rang as well and has to be told to stop, while the session that accepted gets
        // no end event.
        QCOMPARE(takeEvents(calls.calleeB.bound, NetworkMessageType::CallEndedEvent),
                 QStringList {ended(CallEndReason::AnsweredElsewhere)});
        QCOMPARE(takeEvents(calls.calleeA.bound, NetworkMessageType::CallEndedEvent), QStringList());
        // The call is addressed to user 2 as a whole; accepting ties its callee side to one
        // session.
        QCOMPARE(manager->calls().first().callee.userSessionId, calls.calleeA.session->userSessionId());

        // Accepting again returns true, both for the session that answered and for the callee's
        // other session, but sends no further events to the caller or to callee B.
        QVERIFY(manager->acceptCall(calls.calleeA.session, CallId));
        QVERIFY(manager->acceptCall(calls.calleeB.session, CallId));
        QCOMPARE(takeEvents(calls.caller.bound, NetworkMessageType::CallAcceptedEvent), QStringList());
        QCOMPARE(takeEvents(calls.calleeB.bound, NetworkMessageType::CallEndedEvent), QStringList());
    }

    void ending_data()
    {
        QTest::addColumn<bool>("accepted");
        // A key of the sessions hash in ending(). With " session" appended, that session is
        // deleted instead of calling endCall; an empty text means waiting for the ringing limit.
        QTest::addColumn<QString>("endedBy");
        // The CallEndedEvent reasons of caller, callee A and callee B;
        // Failed stands for none.
        QTest::addColumn<CallEndReason::Value>("toCaller");
        QTest::addColumn<CallEndReason::Value>("toCalleeA");
        QTest::addColumn<CallEndReason::Value>("toCalleeB");

        // Whoever ends a call gets no event about it, so the caller's column is Failed here, as
        // callee A's is in the next row.
        QTest::newRow("cancel") << false << "caller" << CallEndReason::Failed << CallEndReason::Canceled
                                << CallEndReason::Canceled;
        QTest::newRow("decline") << false << "calleeA" << CallEndReason::Declined << CallEndReason::Failed
                                 << CallEndReason::DeclinedElsewhere;
        // Callee B left the call when A accepted, so the end of an accepted call no longer
        // concerns it.
        QTest::newRow("caller ends") << true << "caller" << CallEndReason::Failed << CallEndReason::RemoteEnded
                                     << CallEndReason::Failed;
        QTest::newRow("callee ends") << true << "calleeA" << CallEndReason::RemoteEnded << CallEndReason::Failed
                                     << CallEndReason::Failed;
        QTest::newRow("third party") << true << "third" << CallEndReason::Failed << CallEndReason::Failed
                                     << CallEndReason::Failed;
        // Nobody acted here, so all three sessions are told, the caller included.
        QTest::newRow("no answer") << false << "" << CallEndReason::Unanswered << CallEndReason::Unanswered
                                   << CallEndReason::Unanswered;
        QTest::newRow("caller session ends, accepted")
            << true << "caller session" << CallEndReason::Failed << CallEndReason::RemoteEnded << CallEndReason::Failed;
        // Deleting a session has the same effect on the others as endCall by it: Canceled while
        // ringing, RemoteEnded once accepted.
        QTest::newRow("caller session ends, ringing")
            << false << "caller session" << CallEndReason::Failed << CallEndReason::Canceled << CallEndReason::Canceled;
        QTest::newRow("callee session ends, accepted") << true << "calleeA session" << CallEndReason::RemoteEnded
                                                       << CallEndReason::Failed << CallEndReason::Failed;
    }
    void ending()
    {
        QFETCH(bool, accepted);
        QFETCH(QString, endedBy);
        QFETCH(CallEndReason::Value, toCaller);
        QFETCH(CallEndReason::Value, toCalleeA);
        QFETCH(CallEndReason::Value, toCalleeB);

        CallFixture calls;
        QVERIFY(calls.open());
        CallManager *manager = calls.manager;
        QVERIFY(manager->startCall(calls.caller.session, CallId, RoomId, 2));
        if (accepted)
            QVERIFY(manager->acceptCall(calls.calleeA.session, CallId));
        // Accepting has already sent AnsweredElsewhere to callee B. Taking it out now leaves only
        // the events of the ending itself for the comparison below.
        for (const LoggedIn *party : {&calls.caller, &calls.calleeA, &calls.calleeB})
            takeEvents(party->bound, NetworkMessageType::CallEndedEvent);

        const QHash<QString, UserSession *> sessions {
            {"caller", calls.caller.session}, {"calleeA", calls.calleeA.session}, {"third", calls.third.session}};
        const bool stays = endedBy == QLatin1String("third");
        if (endedBy.isEmpty()) {
            // Waits at most 300 + 5000 = 5300 ms, but goes on as soon as the call is gone; the
            // margin is for slow machines.
            QTRY_VERIFY_WITH_TIMEOUT(manager->calls().isEmpty(), RingingTimeoutMs + 5000);
        } else if (endedBy.endsWith(QLatin1String(" session"))) {
            // Takes the part before the first space: "calleeA session" gives "calleeA".
            const QString whose = endedBy.section(QLatin1Char(' '), 0, 0);
            delete sessions.value(whose);
            // Deleted with the session.
            (whose == QLatin1String("caller") ? calls.caller : calls.calleeA).bound = BoundClient();
            // Checked without waiting: a deleted session takes its call out of the list at once,
            // unlike endCall.
            QVERIFY(manager->calls().isEmpty());
        } else {
            manager->endCall(sessions.value(endedBy), CallId);
            // After a third party's endCall the size is still 1, so this passes at its first
            // check; otherwise it waits for the tick to remove the call.
            QTRY_COMPARE(manager->calls().size(), stays ? 1 : 0);
        }
        const auto expected = [](CallEndReason::Value reason) {
            return reason == CallEndReason::Failed ? QStringList() : QStringList {ended(reason)};
        };
        // Holds pointers, so the loop sees the bound client that was reset after a session's
        // deletion.
        const QList<QPair<const LoggedIn *, CallEndReason::Value>> parties {
            {&calls.caller, toCaller}, {&calls.calleeA, toCalleeA}, {&calls.calleeB, toCalleeB}};
        for (const auto &party : parties) {
            // A party whose session was deleted has no client left to ask, so its Failed column
            // goes unchecked.
            if (party.first->bound.connection != nullptr)
                QCOMPARE(takeEvents(party.first->bound, NetworkMessageType::CallEndedEvent), expected(party.second));
        }
        QCOMPARE(takeEvents(calls.third.bound, NetworkMessageType::CallEndedEvent), QStringList());
    }

    // A call id is unique over all users, not per caller: while a call is ringing or accepted,
    // neither another user nor its own caller can start a second one under it.
    void callIdInUse()
    {
        CallFixture calls;
        QVERIFY(calls.open());
        CallManager *manager = calls.manager;
        QVERIFY(manager->startCall(calls.caller.session, CallId, RoomId, 2));
        QVERIFY(!manager->startCall(calls.third.session, CallId, RoomId, 2));
        QVERIFY(!manager->startCall(calls.caller.session, CallId, RoomId, 3));
        QCOMPARE(manager->calls().size(), 1);
        // One event in the list, naming user 1 as the caller, shows that the refused attempts did
        // not ring callee A again. User 3, whom the second attempt was meant for, heard nothing.
        QCOMPARE(takeEvents(calls.calleeA.bound, NetworkMessageType::IncomingCallEvent),
                 QStringList {IncomingCallEvent(CallId, RoomId, 1).toString()});
        QCOMPARE(takeEvents(calls.third.bound, NetworkMessageType::IncomingCallEvent), QStringList());

        QVERIFY(manager->acceptCall(calls.calleeA.session, CallId));
        QVERIFY(!manager->startCall(calls.caller.session, CallId, RoomId, 2));
        // An ended call's id is free at once, before the tick removes it.
        manager->endCall(calls.caller.session, CallId);
        QVERIFY(manager->startCall(calls.third.session, CallId, RoomId, 2));
        // The ended call may still be listed under the same id, so the accept has to find the new
        // one; the event going to the third user, the new caller, proves that it did.
        QVERIFY(manager->acceptCall(calls.calleeB.session, CallId));
        QCOMPARE(takeEvents(calls.third.bound, NetworkMessageType::CallAcceptedEvent),
                 QStringList {CallAcceptedEvent(CallId).toString()});
    }
};

TOLVAR_TEST_CLASS(CallManagerTest)
#include "tst_call_manager.moc"
