/*
 * Each rule about rooms gets a table of requesters, rooms and engine setups with the expected
 * grant and denial reason. A test applies the setups, builds the rule's watcher on the fixture's
 * engine and hands it to decide, whose result checkDecision compares with the decision columns of
 * the current row. Two templates do this for rules with the common constructor shapes; rules with
 * other parameters do it by hand. One rule reports its refusals in the log instead of a reason,
 * and for it a further test checks which events make it decide again.
 */
#include "engine/engine_util.h"
#include "permission_testing/permission_fixture.h"
#include "permission_watchers/add_user_to_public_room_permission_watcher.h"
#include "permission_watchers/can_user_self_add_to_room_permission_watcher.h"
#include "permission_watchers/can_user_self_remove_from_room_permission_watcher.h"
#include "permission_watchers/clone_public_room_permission_watcher.h"
#include "permission_watchers/create_private_room_permission_watcher.h"
#include "permission_watchers/create_public_room_permission_watcher.h"
#include "permission_watchers/delete_room_permission_watcher.h"
#include "permission_watchers/moderate_public_room_permission_watcher.h"
#include "permission_watchers/read_room_content_permission_watcher.h"
#include "permission_watchers/remove_user_from_public_room_permission_watcher.h"
#include "permission_watchers/set_public_room_moderator_permission_watcher.h"
#include "permission_watchers/set_room_pinned_or_archived_or_muted_permission_watcher.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

using namespace permission_test;

namespace {

// The rules do not share one wording: creating and cloning a public room answer "User status must
// be active." instead, and the comparison is by exact text.
const QString StatusText = QStringLiteral("UserStatus must be active.");
const QString PublicOnly = QStringLiteral("Only RoomType::Public is allowed");
// Denies one flag and serves both as a basic and as a personal layer in the rows below.
const GlobalPermissions NoPrivateRooms = globalLayer({{CreatePrivateRoom, PermissionState::Denied}});
const GlobalPermissions NoPublicRooms = globalLayer({{CreatePublicRoom, PermissionState::Denied}});

} // namespace

class RoomRulesTest : public PermissionSuite {
    Q_OBJECT

    // The columns of a rule whose subject is one room.
    static void addRoomColumns()
    {
        QTest::addColumn<qint64>("requester");
        QTest::addColumn<qint64>("roomId");
        // Comes last, so a row reads requester, room, setups, granted, reason.
        addDecisionColumns();
    }
    // The columns of a rule on a target user in a room.
    static void addTargetColumns()
    {
        // The requester comes before the target here, while the watchers take the target first;
        // both are qint64, so a swap in a row would compile unnoticed.
        QTest::addColumn<qint64>("requester");
        QTest::addColumn<qint64>("target");
        QTest::addColumn<qint64>("roomId");
        addDecisionColumns();
    }
    // Fits watchers built from room, requester and engine. The setups go in first, so that the
    // very first decision already sees them.
    template <class Watcher>
    void checkRoomRule()
    {
        QFETCH(qint64, requester);
        QFETCH(qint64, roomId);
        QFETCH(Setups, setups);
        m_fixture.apply(setups);
        checkDecision(decide(Watcher(roomId, requester, m_fixture.engine())));
    }
    // As above, for watchers built from target, room, requester and engine. Three ids of one type
    // follow each other, so their order has to be kept with care.
    template <class Watcher>
    void checkTargetRule()
    {
        QFETCH(qint64, requester);
        QFETCH(qint64, target);
        QFETCH(qint64, roomId);
        QFETCH(Setups, setups);
        m_fixture.apply(setups);
        checkDecision(decide(Watcher(target, roomId, requester, m_fixture.engine())));
    }

private slots:
    // An empty reason in a row means a plain refusal without explanation, or a grant.
    void createPrivateRoom_data()
    {
        QTest::addColumn<qint64>("requester");
        QTest::addColumn<qint64>("other");
        addDecisionColumns();
        QTest::newRow("with oneself") << Member << Member << Setups {} << false << "Private chat with yourself";
        // Admin rights do not help against a chat with oneself.
        QTest::newRow("admin with himself")
            << ActiveAdmin << ActiveAdmin << Setups {} << false << "Private chat with yourself";
        QTest::newRow("missing requester")
            << MissingUser << Member << Setups {} << false << userNotFoundText(MissingUser);
        QTest::newRow("suspended admin") << SuspendedAdmin << Outsider << Setups {} << false << StatusText;
        QTest::newRow("new pair") << Member << Outsider << Setups {} << true << "";
        // The fixture already holds a private room of these two, so no setup is needed. A plain
        // member is refused a second one; an admin, in the next row, is not.
        QTest::newRow("pair exists") << Member << OtherMember << Setups {} << false << "";
        QTest::newRow("pair exists, admin") << ActiveAdmin << Member << Setups {} << true << "";
        QTest::newRow("denied by settings")
            << Member << Outsider << Setups {personalGlobal(Member, NoPrivateRooms)} << false << "";
        // The effective global permissions give administrators no favour, so this exemption
        // belongs to the rule itself.
        QTest::newRow("admin over settings")
            << ActiveAdmin << Outsider << Setups {basicGlobal(NoPrivateRooms)} << true << "";
        // With -1 as the partner the question is whether the requester may create private rooms in
        // general, and the settings decide. The cast is needed because the column holds qint64 and
        // QTest insists on the exact type.
        QTest::newRow("no other user") << Member << qint64(-1) << Setups {} << true << "";
        QTest::newRow("no other user, denied")
            << Member << qint64(-1) << Setups {basicGlobal(NoPrivateRooms)} << false << "";
    }
    void createPrivateRoom()
    {
        QFETCH(qint64, requester);
        QFETCH(qint64, other);
        QFETCH(Setups, setups);
        m_fixture.apply(setups);
        checkDecision(decide(CreatePrivateRoomPermissionWatcher(other, requester, m_fixture.engine())));
    }

    // The rule has no room or target, so the table builds its own columns.
    void createPublicRoom_data()
    {
        QTest::addColumn<qint64>("requester");
        addDecisionColumns();
        QTest::newRow("member") << Member << Setups {} << true << "";
        QTest::newRow("missing") << MissingUser << Setups {} << false << userNotFoundText(MissingUser);
        QTest::newRow("suspended admin") << SuspendedAdmin << Setups {} << false << "User status must be active.";
        // Unlike the rule for private rooms, this one names the settings as the reason.
        QTest::newRow("denied") << Member << Setups {basicGlobal(NoPublicRooms)} << false
                                << "Denied by permission settings.";
        QTest::newRow("admin over settings") << ActiveAdmin << Setups {basicGlobal(NoPublicRooms)} << true << "";
    }
    void createPublicRoom()
    {
        QFETCH(qint64, requester);
        QFETCH(Setups, setups);
        m_fixture.apply(setups);
        checkDecision(decide(CreatePublicRoomPermissionWatcher(requester, m_fixture.engine())));
    }

    // Cloning needs an existing public room, membership of it and the right to create public
    // rooms; the last two rows give the same reasons as creation does.
    void clonePublicRoom_data()
    {
        addRoomColumns();
        QTest::newRow("member") << Member << PublicRoom << Setups {} << true << "";
        QTest::newRow("missing room") << Member << MissingRoom << Setups {} << false << roomNotFoundText(MissingRoom);
        // The requester is a member of this room, so its type alone is what refuses him.
        QTest::newRow("private room") << Member << PrivateRoom << Setups {} << false
                                      << "Only Public room can be cloned";
        QTest::newRow("outsider") << Outsider << PublicRoom << Setups {} << false
                                  << userToRoomRelationNotFoundText(Outsider, PublicRoom);
        QTest::newRow("creation denied") << Member << PublicRoom << Setups {basicGlobal(NoPublicRooms)} << false
                                         << "Denied by permission settings.";
        QTest::newRow("suspended admin") << SuspendedAdmin << PublicRoom << Setups {} << false
                                         << "User status must be active.";
    }
    void clonePublicRoom() { checkRoomRule<ClonePublicRoomPermissionWatcher>(); }

    // Who may delete depends on the room type: in a private room any member, in a public one its
    // moderators, and active admins in either case.
    void deleteRoom_data()
    {
        addRoomColumns();
        QTest::newRow("missing user") << MissingUser << PublicRoom << Setups {} << false
                                      << userNotFoundText(MissingUser);
        QTest::newRow("suspended admin") << SuspendedAdmin << PublicRoom << Setups {} << false << StatusText;
        // An admin passes without membership, but the room must exist for him too.
        QTest::newRow("missing room") << ActiveAdmin << MissingRoom << Setups {} << false
                                      << roomNotFoundText(MissingRoom);
        // The admin has left the room before the decision and may still delete it.
        QTest::newRow("admin, no member")
            << ActiveAdmin << PublicRoom << Setups {leaves(ActiveAdmin, PublicRoom)} << true << "";
        QTest::newRow("outsider") << Outsider << PublicRoom << Setups {} << false
                                  << userToRoomRelationNotFoundText(Outsider, PublicRoom);
        QTest::newRow("private, member") << Member << PrivateRoom << Setups {} << true << "";
        QTest::newRow("public, moderator") << Moderator << PublicRoom << Setups {} << true << "";
        // The same member who may delete the private room is refused here, and without a reason.
        QTest::newRow("public, member") << Member << PublicRoom << Setups {} << false << "";
    }
    void deleteRoom() { checkRoomRule<DeleteRoomPermissionWatcher>(); }

    // Two conditions have to meet: membership of a public room, and being its moderator or an
    // active admin.
    void moderatePublicRoom_data()
    {
        addRoomColumns();
        QTest::newRow("missing user") << MissingUser << PublicRoom << Setups {} << false
                                      << userNotFoundText(MissingUser);
        QTest::newRow("suspended admin") << SuspendedAdmin << PublicRoom << Setups {} << false << StatusText;
        QTest::newRow("missing room") << Moderator << MissingRoom << Setups {} << false
                                      << roomNotFoundText(MissingRoom);
        // In contrast to deletion, an admin who is no member is refused here, with the missing
        // membership as the reason.
        QTest::newRow("admin, no member") << ActiveAdmin << PublicRoom << Setups {leaves(ActiveAdmin, PublicRoom)}
                                          << false << userToRoomRelationNotFoundText(ActiveAdmin, PublicRoom);
        QTest::newRow("private room") << Member << PrivateRoom << Setups {} << false
                                      << "The meeting room type expected.";
        QTest::newRow("moderator") << Moderator << PublicRoom << Setups {} << true << "";
        // This admin is a member but no moderator of the room; his admin rights are enough.
        QTest::newRow("admin") << ActiveAdmin << PublicRoom << Setups {} << true << "";
        QTest::newRow("member") << Member << PublicRoom << Setups {} << false << "Moderator or admin rights required";
    }
    void moderatePublicRoom() { checkRoomRule<ModeratePublicRoomPermissionWatcher>(); }

    // Membership alone decides, in private and public rooms alike.
    void readRoomContent_data()
    {
        addRoomColumns();
        QTest::newRow("member") << Member << PrivateRoom << Setups {} << true << "";
        QTest::newRow("outsider") << Outsider << PublicRoom << Setups {} << false
                                  << userToRoomRelationNotFoundText(Outsider, PublicRoom);
        // Admin rights open no room's content to someone who is not in it.
        QTest::newRow("admin, no member") << ActiveAdmin << PublicRoom << Setups {leaves(ActiveAdmin, PublicRoom)}
                                          << false << userToRoomRelationNotFoundText(ActiveAdmin, PublicRoom);
    }
    void readRoomContent() { checkRoomRule<ReadRoomContentPermissionWatcher>(); }

    void setPublicRoomModerator_data()
    {
        addTargetColumns();
        // Added after the decision columns, so the value must be streamed last.
        QTest::addColumn<bool>("isModerator");
        // Takes the values in reading order and streams them in column order, with isModerator
        // moved behind the reason. Its QString parameter also lets literals and composed texts be
        // passed alike.
        const auto row = [](const char *name, qint64 requester, qint64 target, qint64 roomId, bool isModerator,
                            const Setups &setups, bool granted, const QString &reason) {
            QTest::newRow(name) << requester << target << roomId << setups << granted << reason << isModerator;
        };
        row("admin, no member", ActiveAdmin, Member, PublicRoom, true, {leaves(ActiveAdmin, PublicRoom)}, false,
            userToRoomRelationNotFoundText(ActiveAdmin, PublicRoom));
        // The target joins first; otherwise his missing membership would be a second ground for
        // refusal and the row would not show which one counted.
        row("member", Member, OtherMember, PublicRoom, true, {joins(OtherMember, PublicRoom)}, false,
            "Room moderator or Admin privilege required");
        // A suspended admin is told that he lacks the privilege, not that his status is wrong.
        row("suspended admin", SuspendedAdmin, Member, PublicRoom, true, {}, false,
            "Room moderator or Admin privilege required");
        row("private room", ActiveAdmin, Member, PrivateRoom, true, {}, false,
            "Cannot set moderator for private room.");
        row("target outside", Moderator, Outsider, PublicRoom, true, {}, false,
            userToRoomRelationNotFoundText(Outsider, PublicRoom));
        // A request that would change nothing is refused, in both directions.
        row("already moderator", ActiveAdmin, Moderator, PublicRoom, true, {}, false,
            "The target user is already moderator");
        row("already not moderator", Moderator, Member, PublicRoom, false, {}, false,
            "The target user is already not moderator");
        row("make", Moderator, Member, PublicRoom, true, {}, true, "");
        row("make, by admin", ActiveAdmin, Member, PublicRoom, true, {}, true, "");
        // The room starts with one moderator, so removing him would leave none. Neither admin
        // rights nor acting on oneself, as in the next row, gets round that.
        row("unmake the only one", ActiveAdmin, Moderator, PublicRoom, false, {}, false,
            "Cannot disable the last moderator in this room.");
        row("unmake himself, the only one", Moderator, Moderator, PublicRoom, false, {}, false,
            "Cannot disable the last moderator in this room.");
        // The third argument of joins makes Member a moderator too. Of two moderators one remains,
        // so the removal is allowed.
        row("unmake one of two", Moderator, Member, PublicRoom, false, {joins(Member, PublicRoom, true)}, true, "");
        row("unmake himself, one of two", Moderator, Moderator, PublicRoom, false, {joins(Member, PublicRoom, true)},
            true, "");
    }
    // Written out because this constructor takes the room before the target and has an extra flag,
    // so checkTargetRule does not fit.
    void setPublicRoomModerator()
    {
        QFETCH(qint64, requester);
        QFETCH(qint64, target);
        QFETCH(qint64, roomId);
        QFETCH(bool, isModerator);
        QFETCH(Setups, setups);
        m_fixture.apply(setups);
        checkDecision(decide(
            SetPublicRoomModeratorPermissionWatcher(roomId, target, isModerator, requester, m_fixture.engine())));
    }

    // The refusals of this rule carry an empty reason; what went wrong is in the log, hence the
    // extra column.
    void setRoomPinnedOrArchivedOrMuted_data()
    {
        addRoomColumns();
        QTest::addColumn<QString>("criticalLine");
        QTest::newRow("member") << Member << PrivateRoom << Setups {} << true << ""
                                << "";
        QTest::newRow("outsider") << Outsider << PublicRoom << Setups {} << false << ""
                                  << userToRoomRelationNotFoundText(Outsider, PublicRoom);
        QTest::newRow("missing room") << Member << MissingRoom << Setups {} << false << ""
                                      << roomNotFoundText(MissingRoom);
    }
    void setRoomPinnedOrArchivedOrMuted()
    {
        QFETCH(QString, criticalLine);
        // Has to exist before checkRoomRule builds the watcher, since the line is logged while the
        // rule decides.
        test_support::LogCapture log;
        checkRoomRule<SetRoomPinnedOrArchivedOrMutedPermissionWatcher>();
        // The watcher and its clone each log once.
        const int expected = criticalLine.isEmpty() ? 0 : 2;
        // The total is checked as well as the text, so a stray extra line fails the test, and a
        // granted row must log nothing.
        QCOMPARE(log.records().size(), expected);
        if (expected > 0)
            QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, criticalLine), expected);
    }

    // Only an update of a membership of its own room makes it decide again.
    void pinnedRuleWatchesItsRoomOnly()
    {
        test_support::LogCapture log;
        // The Outsider has no membership yet, so the first decision is a refusal and logs one
        // line.
        SetRoomPinnedOrArchivedOrMutedPermissionWatcher watcher(PublicRoom, Outsider, m_fixture.engine());
        QSignalSpy spy(&watcher, &PermissionWatcher::changed);
        QCOMPARE(log.records().size(), 1);
        m_fixture.apply({joins(Outsider, PublicRoom)}); // created, not updated
        // The first of these creates the membership and the second updates it, but in another
        // room. A new decision now would grant, as the Outsider has joined the public room, so the
        // silent spy shows that none was made.
        m_fixture.apply({joins(Outsider, PrivateRoom), joins(Outsider, PrivateRoom, true)});
        QCOMPARE(spy.count(), 0);
        QCOMPARE(log.records().size(), 1);
        m_fixture.apply({joins(Member, PublicRoom, true)}); // another user's membership of the room
        // This decision finds the membership created earlier and turns the refusal into a grant,
        // which is the one change announced.
        QCOMPARE(spy.count(), 1);
        QVERIFY(watcher.permission().isGranted());
        // The end of a membership is no update either: a new decision would refuse and raise the
        // count to two.
        m_fixture.apply({leaves(Outsider, PublicRoom)});
        QCOMPARE(spy.count(), 1);
    }

    // Adding others takes a moderator or an active admin; adding oneself also works where the room
    // lets users join.
    void addUserToPublicRoom_data()
    {
        addTargetColumns();
        const Setups selfAdd {roomLetsJoin(PublicRoom, true)};
        QTest::newRow("moderator adds") << Moderator << Outsider << PublicRoom << Setups {} << true << "";
        QTest::newRow("admin adds") << ActiveAdmin << Outsider << PublicRoom << Setups {} << true << "";
        // The admin need not be in the room to add someone to it.
        QTest::newRow("admin, no member, adds")
            << ActiveAdmin << Outsider << PublicRoom << Setups {leaves(ActiveAdmin, PublicRoom)} << true << "";
        QTest::newRow("member adds") << Member << Outsider << PublicRoom << Setups {} << false << "";
        QTest::newRow("self-add room, member adds another")
            << Member << Outsider << PublicRoom << selfAdd << false << "";
        // The setting covers the requester himself, not a third person he names.
        QTest::newRow("self-add room, outsider adds another")
            << Outsider << OtherMember << PublicRoom << selfAdd << false << "";
        QTest::newRow("self-add room, outsider joins") << Outsider << Outsider << PublicRoom << selfAdd << true << "";
        // Without a setup the room does not let users join, so the row before needs selfAdd.
        QTest::newRow("closed room, outsider joins") << Outsider << Outsider << PublicRoom << Setups {} << false << "";
        // Being in the room already is refused with a reason, even though the room is open to
        // self-adding.
        QTest::newRow("self-add room, member joins again")
            << Member << Member << PublicRoom << selfAdd << false << "User already in room";
        QTest::newRow("moderator adds a member")
            << Moderator << Member << PublicRoom << Setups {} << false << "User already in room";
        // Not even an admin can add someone to a private room by this rule.
        QTest::newRow("private room") << ActiveAdmin << Outsider << PrivateRoom << Setups {} << false << "";
    }
    void addUserToPublicRoom() { checkTargetRule<AddUserToPublicRoomPermissionWatcher>(); }

    // Removing others takes a moderator or an active admin; leaving is up to the room's setting,
    // with exemptions. The last moderator cannot be removed at all.
    void removeUserFromPublicRoom_data()
    {
        addTargetColumns();
        const Setups closed {roomLetsLeave(PublicRoom, false)};
        QTest::newRow("moderator removes") << Moderator << Member << PublicRoom << Setups {} << true << "";
        QTest::newRow("admin removes") << ActiveAdmin << Member << PublicRoom << Setups {} << true << "";
        QTest::newRow("member removes another") << Member << SuspendedAdmin << PublicRoom << Setups {} << false << "";
        QTest::newRow("target outside") << Moderator << Outsider << PublicRoom << Setups {} << false
                                        << userToRoomRelationNotFoundText(Outsider, PublicRoom);
        // Applies to an admin's request as well as to the moderator's own departure in the next
        // row.
        QTest::newRow("the only moderator") << ActiveAdmin << Moderator << PublicRoom << Setups {} << false
                                            << "Removing last Moderator from Public Room is forbidden";
        QTest::newRow("the only moderator leaves") << Moderator << Moderator << PublicRoom << Setups {} << false
                                                   << "Removing last Moderator from Public Room is forbidden";
        // Two things are shown at once: with a second moderator present the first may go, and the
        // closed setting does not hold a moderator back.
        QTest::newRow("one of two moderators leaves")
            << Moderator << Moderator << PublicRoom
            << Setups {joins(Member, PublicRoom, true), roomLetsLeave(PublicRoom, false)} << true << "";
        // Leaving is allowed without a setup, the opposite of joining.
        QTest::newRow("member leaves") << Member << Member << PublicRoom << Setups {} << true << "";
        QTest::newRow("member may not leave") << Member << Member << PublicRoom << closed << false << "";
        // The closed setting binds plain members; an active admin may still leave.
        QTest::newRow("admin leaves a closed room") << ActiveAdmin << ActiveAdmin << PublicRoom << closed << true << "";
        QTest::newRow("private room") << Member << Member << PrivateRoom << Setups {} << false << "";
    }
    void removeUserFromPublicRoom() { checkTargetRule<RemoveUserFromPublicRoomPermissionWatcher>(); }

    // Asks whether the room admits the requester at all. Its type is checked even for admins, and
    // after that an active admin passes regardless of the setting.
    void canUserSelfAddToRoom_data()
    {
        addRoomColumns();
        QTest::newRow("missing room") << Outsider << MissingRoom << Setups {} << false << roomNotFoundText(MissingRoom);
        QTest::newRow("private room") << ActiveAdmin << PrivateRoom << Setups {} << false << PublicOnly;
        QTest::newRow("closed room") << Outsider << PublicRoom << Setups {} << false << "";
        QTest::newRow("open room") << Outsider << PublicRoom << Setups {roomLetsJoin(PublicRoom, true)} << true << "";
        QTest::newRow("admin, closed room") << ActiveAdmin << PublicRoom << Setups {} << true << "";
        // Suspension takes away the exemption, so the closed room refuses him like anyone else.
        QTest::newRow("suspended admin, closed room") << SuspendedAdmin << PublicRoom << Setups {} << false << "";
    }
    void canUserSelfAddToRoom() { checkRoomRule<CanUserSelfAddToRoomPermissionWatcher>(); }

    // The counterpart for leaving, where an untouched room counts as open.
    void canUserSelfRemoveFromRoom_data()
    {
        addRoomColumns();
        const Setups closed {roomLetsLeave(PublicRoom, false)};
        QTest::newRow("missing room") << Member << MissingRoom << Setups {} << false << roomNotFoundText(MissingRoom);
        QTest::newRow("private room") << Member << PrivateRoom << Setups {} << false << PublicOnly;
        QTest::newRow("open room") << Member << PublicRoom << Setups {} << true << "";
        QTest::newRow("closed room") << Member << PublicRoom << closed << false << "";
        // He is the room's single moderator and is still granted: this rule looks at role and
        // setting and does not count moderators. The refusal for the last one comes from
        // RemoveUserFromPublicRoomPermissionWatcher.
        QTest::newRow("moderator, closed room") << Moderator << PublicRoom << closed << true << "";
        QTest::newRow("admin, closed room") << ActiveAdmin << PublicRoom << closed << true << "";
    }
    void canUserSelfRemoveFromRoom() { checkRoomRule<CanUserSelfRemoveFromRoomPermissionWatcher>(); }
};

TOLVAR_TEST_CLASS(RoomRulesTest)

#include "tst_room_rules.moc"
