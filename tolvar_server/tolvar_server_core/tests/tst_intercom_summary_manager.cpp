/*
 * Checks what clients are told when a user's sessions change their intercom summaries or when
 * remote control is granted and withdrawn. The tests log clients in through a session fixture, act
 * on sessions or on a session's keeper, and compare the received events, as text, with expected
 * ones built by the helpers. Reading a client's events also removes them, so each comparison
 * covers only what came since the previous one and the order of the checks matters. Work that the
 * keeper does for new sessions is let through by running the zero-delay timers first.
 */
#include "manager_test_util.h"

#include "client_server_protocol/remote_control_enabled_event.h"
#include "client_server_protocol/user_intercom_summary_updated_event.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/intercom_summary_manager.h"
#include "tolvar_server_core/remote_control_access_keeper.h"

#include <QTest>

using client_server_protocol::RemoteControlEnabledEvent;
using client_server_protocol::UserIntercomSummaryUpdatedEvent;
using namespace tolvar_server_core_test;

namespace {

// Expected event text. Comparison is by string, so the order of the room ids counts.
QString summaryEvent(qint64 userId, const QVector<qint64> &listen, const QVector<qint64> &talk)
{
    return UserIntercomSummaryUpdatedEvent(UserIntercomSummary(userId, listen, talk, {}, {})).toString();
}

// Expected event text for a grant; an empty user list is how a withdrawal looks.
QString grant(qint64 allower, qint64 roomId, const QVector<qint64> &userIds)
{
    return RemoteControlEnabledEvent(allower, roomId, userIds).toString();
}

// Takes the events off the client, so a second call returns only those that arrived in between.
QStringList summaries(const BoundClient &bound)
{
    return takeEvents(bound, client_server_protocol::NetworkMessageType::UserIntercomSummaryUpdatedEvent);
}

QStringList grants(const BoundClient &bound)
{
    return takeEvents(bound, client_server_protocol::NetworkMessageType::RemoteControlEnabledEvent);
}

} // namespace

// The merged intercom summaries and the remote-control grants of a session,
// as the clients of real connections receive them.
class IntercomSummaryManagerTest : public QObject {
    Q_OBJECT

private slots:
    void mergedSummaryFollowsTheSessions()
    {
        SessionFixture fixture;
        QVERIFY(fixture.open(3));
        // Shared rooms are what make user 2 a recipient of user 1's summaries.
        fixture.addRoom(5, {1, 2});
        fixture.addRoom(6, {1, 2});
        // User 3 shares no room with user 1 and hears nothing.
        const LoggedIn mate = logInConnected(fixture, 2);
        const LoggedIn stranger = logInConnected(fixture, 3);
        QVERIFY(mate.session && stranger.session);
        // User 1 gets two sessions straight from the pool, without clients, so that their
        // summaries can be merged and each can be ended by deleting it.
        UserSession *first = fixture.pool()->createUserSession(1, ClientOsType::Windows, QString(), false);
        UserSession *second = fixture.pool()->createUserSession(1, ClientOsType::LinuxDesktop, QString(), false);
        first->setUserIntercomSummary(UserIntercomSummary(1, {5}, {}, {}, {}));
        second->setUserIntercomSummary(UserIntercomSummary(1, {}, {6}, {}, {}));
        IntercomSummaryManager *manager = fixture.server().server()->intercomSummaryManager();
        QCOMPARE(manager->userIntercomSummary(1).toString(), UserIntercomSummary(1, {5}, {6}, {}, {}).toString());
        // One event per change, each with the merged state at that moment: listening in 5 after
        // the first call, then also talking in 6 after the second.
        QCOMPARE(summaries(mate.bound), (QStringList {summaryEvent(1, {5}, {}), summaryEvent(1, {5}, {6})}));

        // Ending a session removes just its own share: room 5 came from this one, room 6 from the
        // other, so talking in 6 remains.
        delete first;
        QCOMPARE(summaries(mate.bound), QStringList {summaryEvent(1, {}, {6})});
        QCOMPARE(manager->userIntercomSummary(1).toString(), UserIntercomSummary(1, {}, {6}, {}, {}).toString());

        // Two sessions listening in one room list it once.
        UserSession *third = fixture.pool()->createUserSession(1, ClientOsType::MacOS, QString(), false);
        third->setUserIntercomSummary(UserIntercomSummary(1, {5}, {}, {}, {}));
        second->setUserIntercomSummary(UserIntercomSummary(1, {5}, {6}, {}, {}));
        QCOMPARE(manager->userIntercomSummary(1).toString(), UserIntercomSummary(1, {5}, {6}, {}, {}).toString());
        // The second call leaves the merged summary as it was, yet an event is still sent, so the
        // same text is expected twice.
        QCOMPARE(summaries(mate.bound), (QStringList {summaryEvent(1, {5}, {6}), summaryEvent(1, {5}, {6})}));
        // Nothing was taken from this client before, so the check covers all the changes above.
        QCOMPARE(summaries(stranger.bound), QStringList());
        // A session without rooms ends without an event.
        delete fixture.pool()->createUserSession(1, ClientOsType::Windows, QString(), false);
        QCOMPARE(summaries(mate.bound), QStringList());
    }

    void grantsPerRoom()
    {
        SessionFixture fixture;
        QVERIFY(fixture.open(3));
        const LoggedIn sharer = logInConnected(fixture, 1);
        const LoggedIn user3 = logInConnected(fixture, 3);
        QVERIFY(sharer.session && user3.session);
        // The keeper's look at the sessions made after its own.
        runZeroDelayTimers();
        // Each session has its own keeper. This one belongs to user 1, who therefore appears as
        // the allower in the events and can also be listed as a user.
        RemoteControlAccessKeeper *keeper = sharer.session->remoteControlAccessKeeper();

        // The list is sorted and freed of duplicates before it is stored and sent: {3, 1, 3}
        // becomes {1, 3}.
        keeper->setRemoteControlEnabled(7, {3, 1, 3});
        QCOMPARE(keeper->enabledUserIdsByRoomId().value(7), (QVector<qint64> {1, 3}));
        QCOMPARE(grants(sharer.bound), QStringList {grant(1, 7, {1, 3})});
        QCOMPARE(grants(user3.bound), QStringList {grant(1, 7, {1, 3})});

        // The stored list is already the same, so nobody is notified.
        keeper->setRemoteControlEnabled(7, {1, 3});
        QCOMPARE(grants(sharer.bound), QStringList());
        QCOMPARE(grants(user3.bound), QStringList());

        // The new list first, then the withdrawal to the removed user.
        keeper->setRemoteControlEnabled(7, {3});
        // The user who stays gets the new list, while user 1, who was dropped, gets an empty one
        // for the same room.
        QCOMPARE(grants(user3.bound), QStringList {grant(1, 7, {3})});
        QCOMPARE(grants(sharer.bound), QStringList {grant(1, 7, {})});
        QVERIFY(keeper->isRemoteControlEnabled(3, 7));
        QVERIFY(!keeper->isRemoteControlEnabled(1, 7));
        // A grant holds for its room only: user 3 is allowed in 7 and not in 8.
        QVERIFY(!keeper->isRemoteControlEnabled(3, 8));

        keeper->setRemoteControlEnabled(7, {});
        QCOMPARE(grants(user3.bound), QStringList {grant(1, 7, {})});
        // An empty list removes the room's entry altogether instead of leaving an empty one.
        QVERIFY(keeper->enabledUserIdsByRoomId().isEmpty());
        // With no grant left in the room, neither clearing it again nor ending the sharing may
        // send anything.
        keeper->setRemoteControlEnabled(7, {});
        keeper->onScreenSharingFinished(7);
        QCOMPARE(grants(user3.bound), QStringList());

        keeper->setRemoteControlEnabled(8, {3});
        // Ending the sharing withdraws the room's grant just as setting an empty list does.
        keeper->onScreenSharingFinished(8);
        QCOMPARE(grants(user3.bound), (QStringList {grant(1, 8, {3}), grant(1, 8, {})}));

        // A keeper whose session the pool does not know names no allower.
        // The keeper keeps a reference to the id, which must outlive it.
        const QByteArray unknownUserSessionId = QByteArrayLiteral("no such session");
        RemoteControlAccessKeeper orphan(fixture.pool(), fixture.connectionPool(), fixture.engine(),
                                         unknownUserSessionId);
        // The grant still reaches user 3, with -1 in place of the allower's id.
        orphan.setRemoteControlEnabled(9, {3});
        QCOMPARE(grants(user3.bound), QStringList {grant(-1, 9, {3})});
    }

    void grantsFollowTheSessions()
    {
        SessionFixture fixture;
        QVERIFY(fixture.open(3));
        LoggedIn sharer = logInConnected(fixture, 1);
        // A second session of user 1, which can still receive events after the sharing one is
        // deleted.
        const LoggedIn user1 = logInConnected(fixture, 1);
        const LoggedIn user3 = logInConnected(fixture, 3);
        QVERIFY(sharer.session && user1.session && user3.session);
        runZeroDelayTimers();
        RemoteControlAccessKeeper *keeper = sharer.session->remoteControlAccessKeeper();
        // The rooms are set as 8, 7, 9, so the ascending order expected below cannot come from the
        // order of the calls.
        keeper->setRemoteControlEnabled(8, {1, 3});
        keeper->setRemoteControlEnabled(7, {3});
        keeper->setRemoteControlEnabled(9, {1});
        // Discards the events of the three grants, leaving only later ones for the checks.
        grants(user1.bound);
        grants(user3.bound);

        // A new device of user 3 makes every session of his hear the grants
        // that list him, one event per room, in room order.
        const LoggedIn newDevice = logInConnected(fixture, 3, ClientOsType::LinuxDesktop);
        QVERIFY(newDevice.session);
        runZeroDelayTimers();
        // Room 9 is absent because it lists user 1 alone. Room 8 is repeated with its full list,
        // although the event goes only to the sessions of user 3.
        const QStringList again {grant(1, 7, {3}), grant(1, 8, {1, 3})};
        QCOMPARE(grants(newDevice.bound), again);
        QCOMPARE(grants(user3.bound), again);
        // User 1 is listed in rooms 8 and 9, but a new device of another user gives him nothing to
        // hear.
        QCOMPARE(grants(user1.bound), QStringList());

        // The sharing session's end withdraws every grant.
        delete sharer.session;
        // Each user hears only of rooms that listed him, in room order: 7 and 8 for user 3 on both
        // devices, 8 and 9 for user 1.
        QCOMPARE(grants(user3.bound), (QStringList {grant(1, 7, {}), grant(1, 8, {})}));
        QCOMPARE(grants(newDevice.bound), (QStringList {grant(1, 7, {}), grant(1, 8, {})}));
        QCOMPARE(grants(user1.bound), (QStringList {grant(1, 8, {}), grant(1, 9, {})}));
    }
};

TOLVAR_TEST_CLASS(IntercomSummaryManagerTest)
#include "tst_intercom_summary_manager.moc"
