/*
 * Tests the requests that read and write permission layers by sending them over loopback
 * connections and comparing replies, events and stored records in text form. The three basic
 * layers share one data-driven test, in which BasicLayer turns a layer number into the matching
 * message classes. The room and personal layers are checked against the engine's records before
 * and after a write. Each test starts from openWithRooms, so the user and room numbers in it refer
 * to what that function sets up. The last test follows a write through to its effect on a later
 * text message.
 */
#include "client_server_protocol/basic_global_permissions_changed_event.h"
#include "client_server_protocol/basic_private_room_permissions_changed_event.h"
#include "client_server_protocol/basic_public_room_permissions_changed_event.h"
#include "client_server_protocol/create_text_message_request.h"
#include "client_server_protocol/create_text_message_response.h"
#include "engine/engine_util.h"
#include "engine/room_engine.h"
#include "engine/server_property_engine.h"
#include "engine/user_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "handler_test_util.h"
#include "network_message_processor/impl/permission_settings_handlers.h"
#include "permission_watchers/permission.h"
#include "processor_fixture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/connection.h"
#include "vudov_core/arg_map.h"

#include <QDateTime>
#include <QTest>

using namespace client_server_protocol;
using namespace network_message_processor_impl;
using namespace processor_test;
using permission_watchers_impl::RoomPermissionFlag;

namespace {

// Used as positional arguments of GlobalPermissions in personalGlobalPermissions.
const PermissionState D = PermissionState::Denied;
const PermissionState G = PermissionState::Granted;
const PermissionState I = PermissionState::Inherited;

// Public room 10: moderator 1, member 3. Private room of 1 and 5.
bool openWithRooms(ProcessorFixture &fixture)
{
    // The tests count on users 1, 2, 3 and 5 after this call, and on 99 being unknown.
    if (!fixture.open(5))
        return false;
    UserToRoomRelationProperties moderator;
    moderator.setIsModerator(true);
    // The last two numbers are the created and last modified times. 200 lies far below a present
    // clock reading, so the fresh modification time that roomLayers asks for can't be this one.
    fixture.engine()->roomEngine()->createRoom(
        Room(10, RoomType::Public, QStringLiteral("r10"), RoomProperties(), 100, 200),
        {UserToRoomRelation(1, 10, moderator), UserToRoomRelation(3, 10, UserToRoomRelationProperties())});
    // No id is given here, so a test that needs this room has to look it up by its two users.
    fixture.engine()->roomEngine()->createPrivateRoom(1, 5);
    return true;
}

// Events of all three layers are collected whichever layer is written. If a global write also sent
// a public room event, the list would hold two texts instead of one and the comparison would fail.
const QList<NetworkMessageType> ChangedEvents {NetworkMessageType::BasicGlobalPermissionsChangedEvent,
                                               NetworkMessageType::BasicPublicRoomPermissionsChangedEvent,
                                               NetworkMessageType::BasicPrivateRoomPermissionsChangedEvent};

// A layer's blob: keys 1 to count, the denied ones Denied, the others
// Granted, or absent (Inherited) when othersGranted is false.
QByteArray layerBytes(int count, const QList<int> &deniedKeys, bool othersGranted)
{
    ArgMap map;
    // Keys are 1-based, hence the inclusive bound. A denied key above count is never reached and
    // is left out without notice.
    for (int key = 1; key <= count; ++key) {
        // The denied list is checked first, so it wins over othersGranted. With count 7 and keys 1
        // and 5 denied, the map gets two entries when othersGranted is false, and all seven when
        // it is true.
        if (deniedKeys.contains(key))
            map.setInt8(qint16(key), PermissionState(PermissionState::Denied).value());
        else if (othersGranted)
            map.setInt8(qint16(key), PermissionState(PermissionState::Granted).value());
    }
    // With no denied keys and othersGranted false nothing was set, so these are the bytes of an
    // empty map: a layer with every flag Inherited.
    return map.toByteArray();
}

using MessagePointer = QSharedPointer<NetworkMessage>;

// One basic layer as its requests, replies and changed event show it.
struct BasicLayer {
    // 0 is global and 1 is public rooms; the methods take other values as private rooms without a
    // check. The rows of basicLayers_data must use the same numbers.
    int layer;

    // The global layer has its own set of flags, so a blob for it must be built with its own
    // count; the two room layers share one.
    int fieldCount() const { return layer == 0 ? GlobalPermissions::FieldCount : RoomPermissions::FieldCount; }
    MessagePointer read(qint32 requestId) const
    {
        if (layer == 0)
            return MessagePointer(new BasicGlobalPermissionsRequest(requestId));
        if (layer == 1)
            return MessagePointer(new BasicPublicRoomPermissionsRequest(requestId));
        return MessagePointer(new BasicPrivateRoomPermissionsRequest(requestId));
    }
    // Expected and received messages both go through the class's toString, so a change of the text
    // format doesn't break the tests, but a field that toString leaves out isn't compared.
    QString readReply(qint32 requestId, const QByteArray &value) const
    {
        if (layer == 0)
            return BasicGlobalPermissionsResponse(requestId, GlobalPermissions::fromByteArray(value)).toString();
        if (layer == 1)
            return BasicPublicRoomPermissionsResponse(requestId, RoomPermissions::fromByteArray(value)).toString();
        return BasicPrivateRoomPermissionsResponse(requestId, RoomPermissions::fromByteArray(value)).toString();
    }
    MessagePointer write(qint32 requestId, const QByteArray &value) const
    {
        if (layer == 0)
            return MessagePointer(
                new SetBasicGlobalPermissionsRequest(requestId, GlobalPermissions::fromByteArray(value)));
        if (layer == 1)
            return MessagePointer(
                new SetBasicPublicRoomPermissionsRequest(requestId, RoomPermissions::fromByteArray(value)));
        return MessagePointer(
            new SetBasicPrivateRoomPermissionsRequest(requestId, RoomPermissions::fromByteArray(value)));
    }
    // A default ResponseError stands for success; a refusal carries a text instead.
    QString writeReply(qint32 requestId) const
    {
        if (layer == 0)
            return SetBasicGlobalPermissionsResponse(requestId, ResponseError()).toString();
        if (layer == 1)
            return SetBasicPublicRoomPermissionsResponse(requestId, ResponseError()).toString();
        return SetBasicPrivateRoomPermissionsResponse(requestId, ResponseError()).toString();
    }
    // Events carry no request id. Callers pass the effective value here, not the one that was
    // sent, because Inherited flags are announced as Granted.
    QString changed(const QByteArray &value) const
    {
        if (layer == 0)
            return BasicGlobalPermissionsChangedEvent(GlobalPermissions::fromByteArray(value)).toString();
        if (layer == 1)
            return BasicPublicRoomPermissionsChangedEvent(RoomPermissions::fromByteArray(value)).toString();
        return BasicPrivateRoomPermissionsChangedEvent(RoomPermissions::fromByteArray(value)).toString();
    }
};

// The reply to the request among what came back: its response is the next type.
QStringList replies(LoopbackProtocolClient *client, const MessagePointer &request)
{
    // A request of type 40 would be matched with replies of type 41, so this depends on each
    // response being numbered right after its request. Events from the same exchange are dropped,
    // and an empty list means that no such reply came.
    return textsOfTypes(ProcessorFixture::exchange(client, *request),
                        {NetworkMessageType::fromInt16Value(qint16(request->type().value() + 1))});
}
QStringList changedEvents(const QList<Message> &messages)
{
    return textsOfTypes(messages, ChangedEvents);
}

} // namespace

// User 2 writes the global and basic layers, and user 1, the moderator of room 10, the room ones.
// Each test function and data row opens its own fixture, so a layer written in one isn't carried
// into the next.
class PermissionSettingsHandlersTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before basicLayers and then runs that test once per row. The column name
    // must match the variable in QFETCH.
    void basicLayers_data()
    {
        QTest::addColumn<int>("layer");
        QTest::newRow("global") << 0;
        QTest::newRow("public rooms") << 1;
        QTest::newRow("private rooms") << 2;
    }
    void basicLayers()
    {
        QFETCH(int, layer);
        const BasicLayer basic {layer};
        const int count = basic.fieldCount();
        ProcessorFixture fixture;
        QVERIFY(openWithRooms(fixture));
        LoopbackProtocolClient *admin = logInForEvents(fixture, 2);
        LoopbackProtocolClient *member = logInForEvents(fixture, 3);
        // A failed QVERIFY returns from the test, so the pointers aren't used when a login gave
        // null.
        QVERIFY(admin && member);
        const QByteArray allGranted = layerBytes(count, {}, true);
        // Never written: all Granted, for anyone.
        QCOMPARE(replies(member, basic.read(1)), QStringList {basic.readReply(1, allGranted)});

        // Stored as sent, Inherited flags read as Granted, announced to
        // every session, the writer's own too.
        const QByteArray value = layerBytes(count, {1, 5}, false);
        // Keys 1 and 5 are Denied in both blobs. Keys 2, 3, 4 and those above 5 are Granted here
        // but absent from value, which is the difference between what is stored and what is read.
        const QByteArray effective = layerBytes(count, {1, 5}, true);
        // This request is built only for its type and isn't sent, so its id 0 doesn't matter.
        const NetworkMessageType writeResponseType =
            NetworkMessageType::fromInt16Value(qint16(basic.write(0, value)->type().value() + 1));
        // The whole exchange is kept, where replies() would drop the events: the writer's own
        // event may come before the reply or after it.
        const QList<Message> written = ProcessorFixture::exchange(admin, *basic.write(2, value));
        QCOMPARE(textsOfTypes(written, {writeResponseType}), QStringList {basic.writeReply(2)});
        // The admin's reply says nothing about when the event reaches the member, who is on
        // another connection, so it has to be waited for.
        QVERIFY(LoopbackProtocolClient::waitUntil([&] { return !changedEvents(member->messages()).isEmpty(); },
                                                  LoopbackProtocolClient::DefaultTimeoutMs));
        // If the event came ahead of the reply it is already in written and the wait ends at once;
        // otherwise it turns up among the admin's later messages.
        QVERIFY(LoopbackProtocolClient::waitUntil(
            [&] { return !(changedEvents(written) + changedEvents(admin->messages())).isEmpty(); },
            LoopbackProtocolClient::DefaultTimeoutMs));
        // The list must hold exactly one text, so a repeated event or one of another layer fails
        // here too.
        QCOMPARE(changedEvents(ProcessorFixture::untilMarker(member)), QStringList {basic.changed(effective)});
        // The event sits in one of the two parts, and joining them gives one text in either case.
        QCOMPARE(changedEvents(written) + changedEvents(ProcessorFixture::untilMarker(admin)),
                 QStringList {basic.changed(effective)});
        // The read gives the same filled-in value as the event, although only two keys were sent.
        QCOMPARE(replies(member, basic.read(3)), QStringList {basic.readReply(3, effective)});

        // The same value again: answered, announced to nobody.
        const QList<Message> again = ProcessorFixture::exchange(admin, *basic.write(4, value));
        QCOMPARE(textsOfTypes(again, {writeResponseType}), QStringList {basic.writeReply(4)});
        QCOMPARE(changedEvents(again), QStringList());
        // An event that must not come can't be waited for with waitUntil, so untilMarker sets the
        // end of the check.
        QCOMPARE(changedEvents(ProcessorFixture::untilMarker(member)), QStringList());

        // All Inherited: stored, read back all Granted.
        QCOMPARE(replies(admin, basic.write(5, layerBytes(count, {}, false))), QStringList {basic.writeReply(5)});
        // Writing an empty layer over the denied keys clears them: the answer is that of the first
        // read, apart from the request id.
        QCOMPARE(replies(member, basic.read(6)), QStringList {basic.readReply(6, allGranted)});
    }

    // Compares the user's whole record, so a write that also touched the name, status or another
    // property would show.
    void personalGlobalPermissions()
    {
        ProcessorFixture fixture;
        QVERIFY(openWithRooms(fixture));
        Engine *engine = fixture.engine();
        LoopbackProtocolClient *admin = fixture.logIn(2);
        QVERIFY(admin);
        // All three states occur and no two neighbours are equal, so swapping adjacent flags
        // shows, and so does storing Inherited as Granted.
        const GlobalPermissions value(D, G, I, D, G, I, D);
        // A user that doesn't exist gives an error reply and the connection stays usable, as the
        // next request goes over it.
        QCOMPARE(ProcessorFixture::exchangeTexts(admin, SetPersonalGlobalPermissionsRequest(7, 99, value)),
                 QStringList {SetPersonalGlobalPermissionsResponse(7, ResponseError(userNotFoundText(99))).toString()});
        const User before = engine->userEngine()->findUserByUserId(3);
        // Read before the request is sent. The later check uses >= because the write can fall in
        // the same millisecond.
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(ProcessorFixture::exchangeTexts(admin, SetPersonalGlobalPermissionsRequest(8, 3, value)),
                 QStringList {SetPersonalGlobalPermissionsResponse(8, ResponseError()).toString()});
        const User after = engine->userEngine()->findUserByUserId(3);
        QVERIFY(after.lastModifiedUtcMillis() >= start);
        // The expected properties are the old ones with just this layer replaced.
        UserProperties properties = before.properties();
        properties.setPersonalGlobalPermissions(value);
        // The modification time can't be predicted, so it is taken from the new record; the check
        // against start above covers it.
        QCOMPARE(after.toString(), User(3, before.userName(), before.passwordHash(), before.status(), before.isAdmin(),
                                        properties, before.createdUtcMillis(), after.lastModifiedUtcMillis())
                                       .toString());
        // Compared on its own, so that the check doesn't depend on what the text form of User
        // contains.
        QCOMPARE(after.passwordHash(), before.passwordHash());
    }

    void roomLayers()
    {
        ProcessorFixture fixture;
        QVERIFY(openWithRooms(fixture));
        Engine *engine = fixture.engine();
        LoopbackProtocolClient *moderator = fixture.logIn(1);
        QVERIFY(moderator);
        // Only keys 2 and 9 are set, both Denied. FieldCount must be at least 9, or layerBytes
        // would leave out key 9.
        const RoomPermissions value =
            RoomPermissions::fromByteArray(layerBytes(RoomPermissions::FieldCount, {2, 9}, false));
        const Room before = engine->roomEngine()->findRoomByRoomId(10);
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(ProcessorFixture::exchangeTexts(moderator, SetSpecificRoomPermissionsRequest(9, 10, value)),
                 QStringList {SetSpecificRoomPermissionsResponse(9, ResponseError()).toString()});
        const Room after = engine->roomEngine()->findRoomByRoomId(10);
        QVERIFY(after.lastModifiedUtcMillis() >= start);
        RoomProperties properties = before.properties();
        properties.setSpecificRoomPermissions(value);
        // Built from the room as it was, so name, created time and the other properties must be
        // unchanged.
        QCOMPARE(after.toString(), Room(10, RoomType::Public, before.roomName(), properties, before.createdUtcMillis(),
                                        after.lastModifiedUtcMillis())
                                       .toString());

        // The arguments are request id 10, user 3, room 10; the two tens are unrelated.
        QCOMPARE(ProcessorFixture::exchangeTexts(moderator, SetPersonalRoomPermissionsRequest(10, 3, 10, value)),
                 QStringList {SetPersonalRoomPermissionsResponse(10, ResponseError()).toString()});
        // Starts from default properties, as the membership was created with them, so the write
        // may not change anything else in it.
        UserToRoomRelationProperties expected;
        expected.setPersonalRoomPermissions(value);
        QCOMPARE((UserToRoomRelationList {
                      engine->userToRoomRelationEngine()->findUserToRoomRelationByUserIdAndRoomId(3, 10)})
                     .toString(),
                 (UserToRoomRelationList {UserToRoomRelation(3, 10, expected)}).toString());
        // A non-member: the membership text, user first, then room.
        QCOMPARE(
            ProcessorFixture::exchangeTexts(moderator, SetPersonalRoomPermissionsRequest(11, 5, 10, value)),
            QStringList {SetPersonalRoomPermissionsResponse(11, ResponseError(userToRoomRelationNotFoundText(5, 10)))
                             .toString()});
        // Fixes the wording and the order of the two ids as a literal, since the check above would
        // follow a change in the helper.
        QCOMPARE(userToRoomRelationNotFoundText(5, 10),
                 QStringLiteral("UserToRoomRelation not found by userId=5 and roomId=10."));

        // A private room: refused by the rule.
        const qint64 privateRoomId = engine->roomEngine()->findPrivateRoomByUserIds(1, 5).roomId();
        // User 1 belongs to this room, so the refusal comes from the room type and not from a
        // lacking membership.
        const QString meetingExpected =
            Permission::denied(QStringLiteral("The meeting room type expected.")).toString();
        QCOMPARE(
            ProcessorFixture::exchangeTexts(moderator, SetSpecificRoomPermissionsRequest(12, privateRoomId, value)),
            QStringList {SetSpecificRoomPermissionsResponse(12, ResponseError(meetingExpected)).toString()});
        // User 5 is in the private room, unlike in request 11, so the refusal can't be mistaken
        // for a membership that wasn't found.
        QCOMPARE(
            ProcessorFixture::exchangeTexts(moderator, SetPersonalRoomPermissionsRequest(13, 5, privateRoomId, value)),
            QStringList {SetPersonalRoomPermissionsResponse(13, ResponseError(meetingExpected)).toString()});
        // The handlers alone would take them.
        QCOMPARE(SetSpecificRoomPermissionsRequestHandler::handle(
                     SetSpecificRoomPermissionsRequest(14, privateRoomId, value), 1, fixture.server())
                     .toString(),
                 SetSpecificRoomPermissionsResponse(14, ResponseError()).toString());
        // Room 77 is never created. Called directly, the handler reports that by itself, without
        // the rule that refused request 12.
        QCOMPARE(SetSpecificRoomPermissionsRequestHandler::handle(SetSpecificRoomPermissionsRequest(15, 77, value), 1,
                                                                  fixture.server())
                     .toString(),
                 SetSpecificRoomPermissionsResponse(15, ResponseError(roomNotFoundText(77))).toString());
    }

    // The next request is decided by the new layer.
    void changeHoldsFromTheNextRequest()
    {
        ProcessorFixture fixture;
        QVERIFY(openWithRooms(fixture));
        LoopbackProtocolClient *moderator = fixture.logIn(1);
        LoopbackProtocolClient *member = fixture.logIn(3);
        QVERIFY(moderator && member);
        // Sent twice unchanged, so the layer written in between is the only difference between the
        // two outcomes.
        const CreateTextMessageRequest send(16, 10, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                                            QStringLiteral("hi"), QByteArray());
        const QStringList first = ProcessorFixture::exchangeTexts(member, send);
        // Checked before first(), which must not be called on an empty list.
        QCOMPARE(first.size(), 1);
        QVERIFY2(first.first().contains(QStringLiteral("m_errorCode.name()=NoError")), qPrintable(first.first()));
        const RoomPermissions denySending = tolvar_server_core_test::denying({RoomPermissionFlag::SendInMainThread});
        QCOMPARE(ProcessorFixture::exchangeTexts(moderator, SetSpecificRoomPermissionsRequest(17, 10, denySending)),
                 QStringList {SetSpecificRoomPermissionsResponse(17, ResponseError()).toString()});
        // The member neither reconnects nor logs in again, so permissions remembered from the
        // login would show here as a second success.
        const QStringList second = ProcessorFixture::exchangeTexts(member, send);
        QCOMPARE(second.size(), 1);
        QVERIFY2(second.first().contains(QStringLiteral("Permission denied")), qPrintable(second.first()));
    }
};

// The moc file is included below because the Q_OBJECT class is defined in a .cpp file.
TOLVAR_TEST_CLASS(PermissionSettingsHandlersTest)

#include "tst_permission_settings_handlers.moc"
