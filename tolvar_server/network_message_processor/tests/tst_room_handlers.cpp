/*
 * Tests how the server answers room requests: creating, renaming, cloning, deleting, changing
 * membership and settings, listing rooms, and invites. A test typically opens a ProcessorFixture,
 * puts rooms straight into its engine, logs in a client, exchanges one request and compares the
 * reply as text. It then reads rooms and relations back from the engine, and in places the
 * recorded events and log lines, so a right reply with wrong storage still fails. Some calls go to
 * a handler's static handle function instead, which passes by the permission rules and reaches
 * refusals those rules would otherwise give first. Each test function builds its own fixture, so
 * no state carries over between rows.
 */
#include "client_server_protocol/accept_invite_request.h"
#include "client_server_protocol/decline_invite_request.h"
#include "client_server_protocol/send_invite_request.h"
#include "client_server_protocol/server_error_event.h"
#include "engine/engine_util.h"
#include "engine/room_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "handler_test_util.h"
#include "network_message_processor/impl/room_handlers.h"
#include "permission_watchers/permission.h"
#include "processor_fixture.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QDateTime>
#include <QTest>

using namespace client_server_protocol;
using namespace network_message_processor_impl;
using namespace processor_test;

namespace {

// The texts of one reply to a request, for QCOMPARE with an exchange.
template <class Response>
QStringList refusal(qint32 requestId, const QString &text)
{
    // A list of one text, because exchangeTexts returns a list of reply texts. Comparing whole
    // lists also fails when no reply or a second one arrives.
    return {Response(requestId, ResponseError(text)).toString()};
}
template <class Response>
QStringList success(qint32 requestId)
{
    // A ResponseError without text stands for success throughout these tests.
    return {Response(requestId, ResponseError()).toString()};
}
QString deniedText(const QString &reason = QString())
{
    // Built by Permission itself, so the expected text follows the wording the rules use. An empty
    // reason gives the denial without an explanation.
    return Permission::denied(reason).toString();
}

// The four flags are positional and easy to swap: moderator, archived, pinned, muted. For example
// (false, false, true, true) is a plain member who pinned and muted the room.
UserToRoomRelationProperties relationProperties(bool isModerator, bool isArchived, bool isPinned, bool isMuted,
                                                const RoomPermissions &personal = RoomPermissions())
{
    UserToRoomRelationProperties properties;
    properties.setIsModerator(isModerator);
    properties.setIsArchived(isArchived);
    properties.setIsPinned(isPinned);
    properties.setIsNotificationsMuted(isMuted);
    properties.setPersonalRoomPermissions(personal);
    return properties;
}

// A public room of the members, each with its settings.
void addRoom(Engine *engine, qint64 roomId, const UserToRoomRelationList &members,
             const RoomProperties &properties = RoomProperties())
{
    // The last two arguments are the created and last-modified times. Fixed at 100 and 200 ms,
    // they lie far before the current clock, so a change stamped by the server always shows as a
    // later time.
    engine->roomEngine()->createRoom(
        Room(roomId, RoomType::Public, QStringLiteral("r%1").arg(roomId), properties, 100, 200), members);
}

UserToRoomRelation relation(Engine *engine, qint64 userId, qint64 roomId)
{
    // Gives a null relation when the user is not in the room, which the tests use as the sign of
    // no membership.
    return engine->userToRoomRelationEngine()->findUserToRoomRelationByUserIdAndRoomId(userId, roomId);
}

QString relationText(Engine *engine, qint64 userId, qint64 roomId)
{
    // The relation is wrapped in a list so that its text has the same form as the expected values,
    // which are written as one-element lists too.
    return UserToRoomRelationList {relation(engine, userId, roomId)}.toString();
}

QStringList eventTypes(const engine_test::EventRecorder &recorder)
{
    // Names are kept in recorded order and none is dropped, so a comparison with a one-name list
    // also proves that no other event was raised since the recorder was last cleared.
    QStringList names;
    for (const engine_test::RecordedEvent &event : recorder.events())
        names << event.type.name();
    return names;
}

} // namespace

// Qt Test runs each private slot as a test; a slot with the suffix _data fills the table first,
// and its partner then runs once per row. QVERIFY and QCOMPARE return from the slot at the first
// failure, so later steps may rely on earlier checks. Q_OBJECT in a .cpp file needs the generated
// .moc included at the end, after the class.
class RoomHandlersTest : public QObject {
    Q_OBJECT

private slots:
    void createPublicRoom_data()
    {
        QTest::addColumn<QString>("name");
        // The name expected in the engine after trimming. An empty value means that the request
        // must be refused and no room made.
        QTest::addColumn<QString>("stored");
        // Only the ends are trimmed: the tab and outer spaces go, while the space inside "Team
        // room" stays.
        QTest::newRow("spaces around") << QStringLiteral("  Team room \t") << QStringLiteral("Team room");
        QTest::newRow("plain") << QStringLiteral("Team") << QStringLiteral("Team");
        QTest::newRow("only spaces") << QStringLiteral(" \t\n ") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void createPublicRoom()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(3));
        LoopbackProtocolClient *client = fixture.logIn(3);
        QVERIFY(client);
        RoomEngine *rooms = fixture.engine()->roomEngine();
        // Counted before the request, so the refusal branch can show that nothing was stored.
        const int roomsBefore = rooms->selectAllRooms().size();
        // Read before the request is sent; the server's creation time can then not be earlier than
        // this.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const QList<Message> replies = ProcessorFixture::exchange(client, CreatePublicRoomRequest(4, name));
        // Must come before the calls to first(), which need a non-empty list.
        QCOMPARE(replies.size(), 1);
        if (stored.isEmpty()) {
            QCOMPARE(replies.first()->toString(),
                     refusal<CreatePublicRoomResponse>(4, QStringLiteral("Room name is empty.")).first());
            QCOMPARE(rooms->selectAllRooms().size(), roomsBefore);
            return;
        }
        // The server picks the id, so it is taken from the reply. The next line rebuilds the whole
        // response from that id, which checks the request id and the absence of an error as well.
        const qint64 roomId = static_cast<const CreatePublicRoomResponse &>(*replies.first()).createdRoomId();
        QCOMPARE(replies.first()->toString(), CreatePublicRoomResponse(4, roomId).toString());
        const Room room = rooms->findRoomByRoomId(roomId);
        QVERIFY(room.createdUtcMillis() >= before);
        // The creation time is passed twice because a new room must have equal created and
        // last-modified times. The exact value is unknown here, so it is read from the room after
        // its lower bound was checked.
        QCOMPARE(room.toString(), Room(roomId, RoomType::Public, stored, RoomProperties(), room.createdUtcMillis(),
                                       room.createdUtcMillis())
                                      .toString());
        // The creator must be the sole member and a moderator, with the room neither archived,
        // pinned nor muted.
        QCOMPARE(fixture.engine()->userToRoomRelationEngine()->selectUserToRoomRelationsByRoomId(roomId).toString(),
                 UserToRoomRelationList {UserToRoomRelation(3, roomId, relationProperties(true, false, false, false))}
                     .toString());
    }

    // Rename and clone keep the name exactly as sent, the empty one too.
    void renameAndCloneKeepTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces around") << QStringLiteral("  x  ");
        QTest::newRow("empty") << QString();
        QTest::newRow("only spaces") << QStringLiteral("   ");
    }
    void renameAndCloneKeepTheName()
    {
        QFETCH(QString, name);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        Engine *engine = fixture.engine();
        // User 1 is made a moderator of the room and then sends both requests.
        addRoom(engine, 10, {UserToRoomRelation(1, 10, relationProperties(true, false, false, false))});
        LoopbackProtocolClient *client = fixture.logIn(1);
        QVERIFY(client);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(ProcessorFixture::exchangeTexts(client, RenamePublicRoomRequest(5, 10, name)),
                 success<RenamePublicRoomResponse>(5));
        const Room renamed = engine->roomEngine()->findRoomByRoomId(10);
        QVERIFY(renamed.lastModifiedUtcMillis() >= before);
        // A rename moves only the name and the last-modified time: the created time is still the
        // 100 given by addRoom.
        QCOMPARE(renamed.toString(),
                 Room(10, RoomType::Public, name, RoomProperties(), 100, renamed.lastModifiedUtcMillis()).toString());

        const QList<Message> replies = ProcessorFixture::exchange(client, ClonePublicRoomRequest(6, 10, name));
        QCOMPARE(replies.size(), 1);
        // As with a new room, the id comes from the reply, and the response is rebuilt from it for
        // the comparison.
        const qint64 cloneId = static_cast<const ClonePublicRoomResponse &>(*replies.first()).createdRoomId();
        QCOMPARE(replies.first()->toString(), ClonePublicRoomResponse(6, cloneId).toString());
        QVERIFY(cloneId != 10);
        QCOMPARE(engine->roomEngine()->findRoomByRoomId(cloneId).roomName(), name);
    }

    void cloneCopiesMembershipsNotRoomSettings()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(5));
        Engine *engine = fixture.engine();
        // These settings belong to the source room alone; the clone is later compared with a plain
        // RoomProperties().
        RoomProperties sourceProperties;
        sourceProperties.setAutoAddNewUsersToThisRoom(true);
        sourceProperties.setCanUserSelfAddToThisRoom(true);
        sourceProperties.setCanUserSelfRemoveFromThisRoom(false);
        sourceProperties.setSpecificRoomPermissions(
            tolvar_server_core_test::denying({permission_watchers_impl::RoomPermissionFlag(0)}));
        // Denies flag 1, while the room itself denies flag 0, so personal and room permissions
        // cannot be mistaken for each other. Personal ones are part of a membership and must be
        // copied.
        const RoomPermissions personal =
            tolvar_server_core_test::denying({permission_watchers_impl::RoomPermissionFlag(1)});
        // The requester (3) is a plain member; 5 a moderator; 4 pinned and muted.
        const UserToRoomRelationList members {
            UserToRoomRelation(3, 10, relationProperties(false, true, false, false, personal)),
            UserToRoomRelation(4, 10, relationProperties(false, false, true, true)),
            UserToRoomRelation(5, 10, relationProperties(true, false, false, false, personal))};
        addRoom(engine, 10, members, sourceProperties);
        LoopbackProtocolClient *client = fixture.logIn(3);
        QVERIFY(client);
        const QList<Message> replies =
            ProcessorFixture::exchange(client, ClonePublicRoomRequest(7, 10, QStringLiteral("copy")));
        QCOMPARE(replies.size(), 1);
        const qint64 cloneId = static_cast<const ClonePublicRoomResponse &>(*replies.first()).createdRoomId();
        QCOMPARE(replies.first()->toString(), ClonePublicRoomResponse(7, cloneId).toString());
        const Room clone = engine->roomEngine()->findRoomByRoomId(cloneId);
        // The clone has the asked name, plain settings and its own creation time in both time
        // fields, not the source's 100 and 200.
        QCOMPARE(clone.toString(), Room(cloneId, RoomType::Public, QStringLiteral("copy"), RoomProperties(),
                                        clone.createdUtcMillis(), clone.createdUtcMillis())
                                       .toString());
        // Memberships are carried over with the new room id, and only the requester gains
        // something: user 3 goes from (false, true, false, false) to (true, true, false, false),
        // so the archived flag stays and the moderator flag is added. Users 4 and 5 keep their
        // flags, and the personal permissions of 3 and 5 come along.
        QCOMPARE(engine->userToRoomRelationEngine()->selectUserToRoomRelationsByRoomId(cloneId).toString(),
                 (UserToRoomRelationList {
                      UserToRoomRelation(3, cloneId, relationProperties(true, true, false, false, personal)),
                      UserToRoomRelation(4, cloneId, relationProperties(false, false, true, true)),
                      UserToRoomRelation(5, cloneId, relationProperties(true, false, false, false, personal))})
                     .toString());
        // The source stays as it was.
        QCOMPARE(engine->userToRoomRelationEngine()->selectUserToRoomRelationsByRoomId(10).toString(),
                 members.toString());
    }

    void createPrivateRoom_data()
    {
        QTest::addColumn<qint64>("requester");
        QTest::addColumn<qint64>("otherUser");
        // -1: no private room beforehand; else the requester's membership
        // of the room the two share is archived (1) or not (0).
        QTest::addColumn<int>("existing");
        // Empty for success, else the full error text of the response.
        QTest::addColumn<QString>("errorText");
        // Whether the pair's private room can be found after the request, no matter if it was made
        // now or before.
        QTest::addColumn<bool>("roomAfter");
        const QString cannot = QStringLiteral("Cannot create room in database.");
        // The qint64 casts are required: the << of a test row checks the value's type against its
        // column, and a plain int does not pass for qint64. The bare -1 belongs to the int column
        // "existing".
        QTest::newRow("new pair") << qint64(3) << qint64(5) << -1 << QString() << true;
        QTest::newRow("new pair, administrator") << qint64(2) << qint64(5) << -1 << QString() << true;
        QTest::newRow("other user -1") << qint64(3) << qint64(-1) << -1 << cannot << false;
        QTest::newRow("other user missing") << qint64(2) << qint64(99) << -1 << cannot << false;
        // A shared room that the requester has not archived is refused, and the room stays. The
        // next row differs only in the archived flag, and there the same request succeeds.
        QTest::newRow("administrator, not archived")
            << qint64(2) << qint64(5) << 0 << QStringLiteral("UserToRoomRelationState::Abandoned expected") << true;
        QTest::newRow("administrator, archived") << qint64(2) << qint64(5) << 1 << QString() << true;
        // Same starting state as the row above, but requester 3 is denied where administrator 2
        // may reopen the room.
        QTest::newRow("member, archived") << qint64(3) << qint64(5) << 1 << deniedText() << true;
    }
    void createPrivateRoom()
    {
        QFETCH(qint64, requester);
        QFETCH(qint64, otherUser);
        QFETCH(int, existing);
        QFETCH(QString, errorText);
        QFETCH(bool, roomAfter);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(5));
        Engine *engine = fixture.engine();
        RoomEngine *rooms = engine->roomEngine();
        // All four flags are set, so reopening has to clear every one of them to match the default
        // settings, the moderator flag included.
        const UserToRoomRelationProperties archived = relationProperties(true, true, true, true);
        // The earlier room is made through the engine, so the client's request is the only one
        // under test. Only the requester's relation is then overwritten; the other user's is left
        // as createPrivateRoom made it.
        if (existing >= 0) {
            rooms->createPrivateRoom(requester, otherUser);
            const Room room = rooms->findPrivateRoomByUserIds(requester, otherUser);
            QVERIFY(!room.isNull());
            // The relation that is not archived is still pinned, so leaving it alone can be told
            // from resetting it to the defaults, where no flag is set.
            engine->userToRoomRelationEngine()->updateUserToRoomRelation(UserToRoomRelation(
                requester, room.roomId(), existing == 1 ? archived : relationProperties(false, false, true, false)));
        }
        // Taken after the setup, so it contains the shared room if there is one, and any later
        // difference comes from the request.
        const QString before = rooms->selectAllRooms().toString();
        LoopbackProtocolClient *client = fixture.logIn(requester);
        QVERIFY(client);
        QCOMPARE(
            ProcessorFixture::exchangeTexts(client, CreatePrivateRoomRequest(8, otherUser)),
            QStringList {CreatePrivateRoomResponse(8, errorText.isEmpty() ? ResponseError() : ResponseError(errorText))
                             .toString()});
        const Room room = rooms->findPrivateRoomByUserIds(requester, otherUser);
        // An unknown pair, such as 2 and 99, must give a null room.
        QCOMPARE(!room.isNull(), roomAfter);
        if (existing < 0) {
            // Without an earlier room there are two outcomes: a refusal leaves the list of rooms
            // as it was, and a success gives the requester exactly one private room. The unbraced
            // branches work because QCOMPARE expands to a single statement.
            if (!roomAfter)
                QCOMPARE(rooms->selectAllRooms().toString(), before);
            else
                QCOMPARE(rooms->selectRoomsByUserIdAndRoomType(requester, RoomType::Private).size(), 1);
            return;
        }
        // Reopening uses the room that exists. Neither it nor a refusal may add a second room for
        // the pair or alter the stored one.
        QCOMPARE(rooms->selectAllRooms().toString(), before);
        // Reopened to the default settings, or left as it was.
        const bool reopened = existing == 1 && errorText.isEmpty();
        // Three outcomes for the requester's relation: reopened gives the defaults, archived but
        // denied keeps all four flags, and not archived keeps just the pinned flag.
        QCOMPARE(relationText(engine, requester, room.roomId()),
                 (UserToRoomRelationList {UserToRoomRelation(requester, room.roomId(),
                                                             reopened ? UserToRoomRelationProperties()
                                                             : existing == 1
                                                                 ? archived
                                                                 : relationProperties(false, false, true, false))})
                     .toString());
    }

    void membershipFlags_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("value");
        // The number selects the request in the test: 188 archives, 210 pins and 241 mutes. With
        // two values each this makes six rows, such as "188 to false".
        for (int type : {188, 210, 241}) {
            for (bool value : {false, true})
                QTest::addRow("%d to %s", type, value ? "true" : "false") << type << value;
        }
    }
    // Written even when the value is already the asked one.
    void membershipFlags()
    {
        QFETCH(int, type);
        QFETCH(bool, value);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(3));
        Engine *engine = fixture.engine();
        // Personal permissions and the moderator flag are given to user 1 so that the test can
        // show they survive the writing of another flag.
        const RoomPermissions personal =
            tolvar_server_core_test::denying({permission_watchers_impl::RoomPermissionFlag(2)});
        addRoom(engine, 10,
                {UserToRoomRelation(1, 10, relationProperties(true, false, false, false, personal)),
                 UserToRoomRelation(3, 10, relationProperties(false, false, false, false))});
        LoopbackProtocolClient *client = fixture.logIn(1);
        QVERIFY(client);
        // The flag starts as false. For value true the steps are true, false, false: two changes,
        // then a repeat. For value false they are false, true, true, so the first and last steps
        // both write what is already stored.
        for (bool step : {value, !value, !value}) {
            // Cleared on each pass, so the event check below sees the events of this step alone.
            fixture.sessions().engineEvents().clear();
            QStringList replies;
            // Rebuilt from the starting settings each time; only the flag under test is then
            // changed, so a handler that touched another flag would fail the comparison.
            UserToRoomRelationProperties expected = relationProperties(true, false, false, false, personal);
            if (type == 188) {
                replies = ProcessorFixture::exchangeTexts(client, SetRoomArchivedRequest(11, 10, step));
                expected.setIsArchived(step);
                QCOMPARE(replies, success<SetRoomArchivedResponse>(11));
            } else if (type == 210) {
                replies = ProcessorFixture::exchangeTexts(client, SetRoomPinnedRequest(11, 10, step));
                expected.setIsPinned(step);
                QCOMPARE(replies, success<SetRoomPinnedResponse>(11));
            } else {
                replies = ProcessorFixture::exchangeTexts(client, SetRoomNotificationsMutedRequest(11, 10, step));
                expected.setIsNotificationsMuted(step);
                QCOMPARE(replies, success<SetRoomNotificationsMutedResponse>(11));
            }
            QCOMPARE(relationText(engine, 1, 10),
                     (UserToRoomRelationList {UserToRoomRelation(1, 10, expected)}).toString());
            // Exactly one update event per step, also for a step that repeats the stored value.
            QCOMPARE(eventTypes(fixture.sessions().engineEvents()),
                     QStringList {QStringLiteral("UserToRoomRelationUpdatedEngineEvent")});
        }
        // The other member's settings are not affected by user 1's requests. The comparison also
        // relies on four false flags being equal to the default settings.
        QCOMPARE(relationText(engine, 3, 10),
                 (UserToRoomRelationList {UserToRoomRelation(3, 10, UserToRoomRelationProperties())}).toString());
    }

    // The moderator flag of another member; the rule refuses an unchanged
    // value, so the handler's own writing of it is shown directly.
    void moderatorFlag()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(3));
        Engine *engine = fixture.engine();
        addRoom(engine, 10,
                {UserToRoomRelation(1, 10, relationProperties(true, false, false, false)),
                 UserToRoomRelation(3, 10, relationProperties(false, true, false, false))});
        LoopbackProtocolClient *client = fixture.logIn(1);
        QVERIFY(client);
        // The arguments after the request id are room, user and flag. The requester is not among
        // them: it is the user logged in on the client.
        QCOMPARE(ProcessorFixture::exchangeTexts(client, SetPublicRoomModeratorRequest(12, 10, 3, true)),
                 success<SetPublicRoomModeratorResponse>(12));
        // User 3 becomes a moderator and the archived flag set earlier is kept.
        QCOMPARE(relationText(engine, 3, 10),
                 (UserToRoomRelationList {UserToRoomRelation(3, 10, relationProperties(true, true, false, false))})
                     .toString());
        fixture.sessions().engineEvents().clear();
        // The flag is already true from the exchange above. Called directly with requester 1, the
        // handler still reports success and writes the relation, which the single event below
        // confirms.
        QCOMPARE(SetPublicRoomModeratorRequestHandler::handle(SetPublicRoomModeratorRequest(13, 10, 3, true), 1,
                                                              fixture.server())
                     .toString(),
                 SetPublicRoomModeratorResponse(13, ResponseError()).toString());
        QCOMPARE(eventTypes(fixture.sessions().engineEvents()),
                 QStringList {QStringLiteral("UserToRoomRelationUpdatedEngineEvent")});
    }

    // What the handlers refuse themselves when the rules let a request through.
    void membershipRefusalsOfTheHandlers()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(3));
        Engine *engine = fixture.engine();
        addRoom(engine, 10, {UserToRoomRelation(1, 10, relationProperties(true, false, false, false))});
        TolvarServer *server = fixture.server();
        // User 3 exists but is not a member of room 10, so the handlers look for a relation and
        // find none.
        const QString notMember = userToRoomRelationNotFoundText(3, 10);
        // The second argument of handle is the requester. In these first three calls user 3 asks
        // about their own membership; in the moderator call below, user 1 asks and 3 is the
        // target.
        QCOMPARE(SetRoomArchivedRequestHandler::handle(SetRoomArchivedRequest(1, 10, true), 3, server).toString(),
                 SetRoomArchivedResponse(1, ResponseError(notMember)).toString());
        QCOMPARE(SetRoomPinnedRequestHandler::handle(SetRoomPinnedRequest(2, 10, true), 3, server).toString(),
                 SetRoomPinnedResponse(2, ResponseError(notMember)).toString());
        QCOMPARE(
            SetRoomNotificationsMutedRequestHandler::handle(SetRoomNotificationsMutedRequest(3, 10, true), 3, server)
                .toString(),
            SetRoomNotificationsMutedResponse(3, ResponseError(notMember)).toString());
        QCOMPARE(SetPublicRoomModeratorRequestHandler::handle(SetPublicRoomModeratorRequest(4, 10, 3, true), 1, server)
                     .toString(),
                 SetPublicRoomModeratorResponse(4, ResponseError(notMember)).toString());
        // Add and remove take the user before the room, the reverse of the moderator request. The
        // error is the bare reason here; through a client, the same case in addAndRemoveUsers
        // gives that reason inside a permission denial.
        QCOMPARE(AddUserToPublicRoomRequestHandler::handle(AddUserToPublicRoomRequest(5, 1, 10), 1, server).toString(),
                 AddUserToPublicRoomResponse(5, ResponseError(QStringLiteral("User already in room"))).toString());
        QCOMPARE(RemoveUserFromPublicRoomRequestHandler::handle(RemoveUserFromPublicRoomRequest(6, 3, 10), 1, server)
                     .toString(),
                 RemoveUserFromPublicRoomResponse(6, ResponseError(QStringLiteral("User already removed from room")))
                     .toString());
        // No room 77 is created in this test, so delete, rename and clone must each report it as
        // missing.
        const QString missing = roomNotFoundText(77);
        QCOMPARE(DeleteRoomRequestHandler::handle(DeleteRoomRequest(7, 77), 2, server).toString(),
                 DeleteRoomResponse(7, ResponseError(missing)).toString());
        QCOMPARE(RenamePublicRoomRequestHandler::handle(RenamePublicRoomRequest(8, 77, QStringLiteral("n")), 2, server)
                     .toString(),
                 RenamePublicRoomResponse(8, ResponseError(missing)).toString());
        QCOMPARE(ClonePublicRoomRequestHandler::handle(ClonePublicRoomRequest(9, 77, QStringLiteral("n")), 2, server)
                     .toString(),
                 ClonePublicRoomResponse(9, ResponseError(missing)).toString());
        // The refused requests left user 1's membership intact; adding them again did not reset
        // the moderator flag.
        QCOMPARE(relationText(engine, 1, 10),
                 (UserToRoomRelationList {UserToRoomRelation(1, 10, relationProperties(true, false, false, false))})
                     .toString());
    }

    void roomFlags_data()
    {
        QTest::addColumn<int>("type");
        // The number selects the request, the matching room setting and the handler in the test
        // below.
        QTest::newRow("364 auto-add") << 364;
        QTest::newRow("366 self-add") << 366;
        QTest::newRow("368 self-remove") << 368;
    }
    // A value the room has changes nothing, its last-modified time included.
    void roomFlags()
    {
        QFETCH(int, type);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(3));
        Engine *engine = fixture.engine();
        addRoom(engine, 10, {UserToRoomRelation(1, 10, relationProperties(true, false, false, false))});
        LoopbackProtocolClient *client = fixture.logIn(1);
        QVERIFY(client);
        // The request type differs per row, but each path returns reply texts, so the test body
        // can stay the same for the three settings.
        const auto send = [&](qint64 roomId, bool value) {
            if (type == 364)
                return ProcessorFixture::exchangeTexts(client, SetAutoAddNewUsersToRoomRequest(14, roomId, value));
            if (type == 366)
                return ProcessorFixture::exchangeTexts(client, SetCanUsersSelfAddToRoomRequest(14, roomId, value));
            return ProcessorFixture::exchangeTexts(client, SetCanUsersSelfRemoveFromRoomRequest(14, roomId, value));
        };
        const auto flagOf = [type](const RoomProperties &properties) {
            return type == 364   ? properties.autoAddNewUsersToThisRoom()
                   : type == 366 ? properties.canUserSelfAddToThisRoom()
                                 : properties.canUserSelfRemoveFromThisRoom();
        };
        // Turned into text at once, since the three response classes have no shared type in this
        // comparison.
        const QStringList succeeded {type == 364 ? SetAutoAddNewUsersToRoomResponse(14, ResponseError()).toString()
                                     : type == 366
                                         ? SetCanUsersSelfAddToRoomResponse(14, ResponseError()).toString()
                                         : SetCanUsersSelfRemoveFromRoomResponse(14, ResponseError()).toString()};
        const Room stored = engine->roomEngine()->findRoomByRoomId(10);
        // Read from the room and not assumed, so the test holds whatever the default of this
        // setting is.
        const bool current = flagOf(stored.properties());
        // Drops the events of the setup; from here the recorder is not cleared again.
        fixture.sessions().engineEvents().clear();
        // Sending the value already stored is a success, not an error, although neither the room
        // nor the event list changes. The membership flags behave differently: they are written
        // every time.
        QCOMPARE(send(10, current), succeeded);
        QCOMPARE(engine->roomEngine()->findRoomByRoomId(10).toString(), stored.toString());
        QCOMPARE(fixture.sessions().engineEvents().count(), 0);

        QCOMPARE(send(10, !current), succeeded);
        const Room changed = engine->roomEngine()->findRoomByRoomId(10);
        QCOMPARE(flagOf(changed.properties()), !current);
        // Strictly later, which the fixed 200 from addRoom guarantees once the server has stamped
        // the current time.
        QVERIFY(changed.lastModifiedUtcMillis() > stored.lastModifiedUtcMillis());
        // Covers both requests, as the recorder was not cleared in between: the unchanged value
        // gave no event and the changed one gave a single event.
        QCOMPARE(eventTypes(fixture.sessions().engineEvents()), QStringList {QStringLiteral("RoomUpdatedEngineEvent")});
        // Nothing else of the room moved.
        RoomProperties expected = stored.properties();
        if (type == 364)
            expected.setAutoAddNewUsersToThisRoom(!current);
        else if (type == 366)
            expected.setCanUserSelfAddToThisRoom(!current);
        else
            expected.setCanUserSelfRemoveFromThisRoom(!current);
        QCOMPARE(changed.toString(), Room(10, RoomType::Public, stored.roomName(), expected, stored.createdUtcMillis(),
                                          changed.lastModifiedUtcMillis())
                                         .toString());

        // The handler's own refusal of a missing room, logged at critical level.
        test_support::LogCapture log;
        // The three handlers return different response types, so the text is kept outside the
        // branches. Room 77 does not exist, and the direct call makes the handler itself notice
        // that.
        QString text;
        if (type == 364)
            text = SetAutoAddNewUsersToRoomRequestHandler::handle(SetAutoAddNewUsersToRoomRequest(15, 77, true), 1,
                                                                  fixture.server())
                       .toString();
        else if (type == 366)
            text = SetCanUsersSelfAddToRoomRequestHandler::handle(SetCanUsersSelfAddToRoomRequest(15, 77, true), 1,
                                                                  fixture.server())
                       .toString();
        else
            text = SetCanUsersSelfRemoveFromRoomRequestHandler::handle(
                       SetCanUsersSelfRemoveFromRoomRequest(15, 77, true), 1, fixture.server())
                       .toString();
        QVERIFY2(text.contains(roomNotFoundText(77)), qPrintable(text));
        const auto lines = log.matching(roomNotFoundText(77));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().type, QtCriticalMsg);
    }

    void roomsByRoomIds_data()
    {
        QTest::addColumn<QVector<qint64>>("asked");
        // The rooms expected back, in the order of the reply. An id that is left out leads to no
        // error.
        QTest::addColumn<QVector<qint64>>("given");
        QTest::newRow("empty") << QVector<qint64>() << QVector<qint64>();
        // Room 12 is dropped since user 1 is not in it, and 99 and -1 since they do not exist. The
        // remaining 11, 10 come back as 10, 11, so the reply does not follow the order asked for.
        QTest::newRow("own, unknown and foreign") << QVector<qint64> {12, 99, 11, 10, -1} << QVector<qint64> {10, 11};
        QTest::newRow("only foreign") << QVector<qint64> {12} << QVector<qint64>();
        QTest::newRow("one own") << QVector<qint64> {11} << QVector<qint64> {11};
    }
    void roomsByRoomIds()
    {
        QFETCH(QVector<qint64>, asked);
        QFETCH(QVector<qint64>, given);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(3));
        Engine *engine = fixture.engine();
        addRoom(engine, 10, {engine_test::member(1, 10), engine_test::member(3, 10)});
        addRoom(engine, 11, {engine_test::member(3, 11), engine_test::member(1, 11)});
        addRoom(engine, 12, {engine_test::member(2, 12)});
        LoopbackProtocolClient *client = fixture.logIn(1);
        QVERIFY(client);
        RoomList rooms;
        UserToRoomRelationList members;
        // The reply carries the full member lists of the rooms, not just the requester's own
        // relation. For 10 and 11 that is four relations in one flat list, the two of room 10
        // before the two of room 11.
        for (qint64 roomId : given) {
            rooms << engine->roomEngine()->findRoomByRoomId(roomId);
            members << engine->userToRoomRelationEngine()->selectUserToRoomRelationsByRoomId(roomId);
        }
        QCOMPARE(ProcessorFixture::exchangeTexts(client, RoomsByRoomIdsRequest(16, asked)),
                 QStringList {RoomsByRoomIdsResponse(16, rooms, members).toString()});
    }

    void addAndRemoveUsers_data()
    {
        QTest::addColumn<qint64>("requester");
        QTest::addColumn<bool>("add");
        QTest::addColumn<qint64>("target");
        QTest::addColumn<QString>("errorText");
        // Whether the target, not the requester, is in room 10 after the request. For a refused
        // request this equals the state before it.
        QTest::addColumn<bool>("memberAfter");
        // Room 10: moderator 1, member 3; 5 is in no room and may join
        // unaided; an administrator (4) need not be a member.
        QTest::newRow("moderator adds") << qint64(1) << true << qint64(5) << QString() << true;
        QTest::newRow("administrator adds") << qint64(4) << true << qint64(5) << QString() << true;
        // The rule refuses this before the handler does, so the reason is wrapped in a denial.
        // User 3 stays a member.
        QTest::newRow("adds a member") << qint64(1) << true << qint64(3)
                                       << deniedText(QStringLiteral("User already in room")) << true;
        QTest::newRow("joins unaided") << qint64(5) << true << qint64(5) << QString() << true;
        // Being allowed to join does not include adding others: 5 may add 5 but not 7, and this
        // denial has no reason.
        QTest::newRow("joins, adds another") << qint64(5) << true << qint64(7) << deniedText() << false;
        QTest::newRow("moderator removes") << qint64(1) << false << qint64(3) << QString() << false;
        QTest::newRow("removes a non-member")
            << qint64(1) << false << qint64(5) << deniedText(userToRoomRelationNotFoundText(5, 10)) << false;
    }
    void addAndRemoveUsers()
    {
        QFETCH(qint64, requester);
        QFETCH(bool, add);
        QFETCH(qint64, target);
        QFETCH(QString, errorText);
        QFETCH(bool, memberAfter);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(7));
        Engine *engine = fixture.engine();
        RoomProperties properties;
        // Lets users add themselves to the room, the setting behind the row "joins unaided".
        properties.setCanUserSelfAddToThisRoom(true);
        addRoom(engine, 10,
                {UserToRoomRelation(1, 10, relationProperties(true, false, false, false)), engine_test::member(3, 10)},
                properties);
        LoopbackProtocolClient *client = fixture.logIn(requester);
        QVERIFY(client);
        // One error value serves both request types, and an empty text turns into success.
        const ResponseError error = errorText.isEmpty() ? ResponseError() : ResponseError(errorText);
        if (add)
            QCOMPARE(ProcessorFixture::exchangeTexts(client, AddUserToPublicRoomRequest(17, target, 10)),
                     QStringList {AddUserToPublicRoomResponse(17, error).toString()});
        else
            QCOMPARE(ProcessorFixture::exchangeTexts(client, RemoveUserFromPublicRoomRequest(17, target, 10)),
                     QStringList {RemoveUserFromPublicRoomResponse(17, error).toString()});
        // Read from the engine, so the stored membership is checked apart from what the reply
        // says.
        const UserToRoomRelation after = relation(engine, target, 10);
        QCOMPARE(!after.isNull(), memberAfter);
        // A user who was added starts with the default settings, whoever made the request. Refused
        // adds are left out because the target then has no new relation.
        if (add && errorText.isEmpty())
            QCOMPARE(
                relationText(engine, target, 10),
                (UserToRoomRelationList {UserToRoomRelation(target, 10, UserToRoomRelationProperties())}).toString());
    }

    void deleteRoom()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(3));
        Engine *engine = fixture.engine();
        addRoom(engine, 10, {UserToRoomRelation(1, 10, relationProperties(true, false, false, false))});
        // Shows that deleting room 10 leaves other rooms alone, and is then the target of the
        // second deletion.
        addRoom(engine, 11, {engine_test::member(1, 11)});
        // User 2 belongs to neither room, so the deletion does not depend on membership.
        LoopbackProtocolClient *client = fixture.logIn(2);
        QVERIFY(client);
        test_support::LogCapture log;
        QCOMPARE(ProcessorFixture::exchangeTexts(client, DeleteRoomRequest(18, 10)), success<DeleteRoomResponse>(18));
        QVERIFY(engine->roomEngine()->findRoomByRoomId(10).isNull());
        // The memberships must go with the room, or user 1 would keep a relation to a room that no
        // longer exists.
        QVERIFY(relation(engine, 1, 10).isNull());
        QVERIFY(!engine->roomEngine()->findRoomByRoomId(11).isNull());
        // The log names the requester, user 2 as 'u2', and not a member of the deleted room.
        const auto lines = log.matching(QStringLiteral("Room Deleted, room ID: '10', user 'u2'"));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().type, QtDebugMsg);
        // A requester that is gone is named by the empty name.
        QCOMPARE(DeleteRoomRequestHandler::handle(DeleteRoomRequest(19, 11), 99, fixture.server()).toString(),
                 DeleteRoomResponse(19, ResponseError()).toString());
        QCOMPARE(log.matching(QStringLiteral("Room Deleted, room ID: '11', user ''")).size(), 1);
    }

    void invitesAreUnhandled()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(3));
        addRoom(fixture.engine(), 10, {engine_test::member(1, 10), engine_test::member(3, 10)});
        LoopbackProtocolClient *client = fixture.logIn(1);
        QVERIFY(client);
        // The answer is a general error event with the request's type number in its text, not an
        // invite response, so it does not carry request id 20. The rooms and both members exist,
        // so the refusal is not due to missing data.
        QCOMPARE(ProcessorFixture::exchangeTexts(client, SendInviteRequest(20, 10, 3)),
                 QStringList {ServerErrorEvent(QStringLiteral("Unhandled case: 248")).toString()});
        // Sent on the same client: after an unhandled request the connection goes on answering.
        QCOMPARE(ProcessorFixture::exchangeTexts(client, AcceptInviteRequest(21, 10, 3)),
                 QStringList {ServerErrorEvent(QStringLiteral("Unhandled case: 251")).toString()});
        QCOMPARE(ProcessorFixture::exchangeTexts(client, DeclineInviteRequest(22, 10, 3)),
                 QStringList {ServerErrorEvent(QStringLiteral("Unhandled case: 254")).toString()});
    }
};

TOLVAR_TEST_CLASS(RoomHandlersTest)

#include "tst_room_handlers.moc"
