/*
 * Checks how room-setting and invitation messages are read from argument lists, shown as text and
 * written back. It relies on Qt Test's data-driven slots: a slot ending in _data fills the rows,
 * and the slot of the same name then runs once per row. Golden and short rows share the payloads
 * of golden(), while reading rows carry hand-built lists that textOf turns into a message of the
 * given type number. A refused list is expected as a text ending in [Null], next to the log line
 * it must leave. The last two slots have no rows and call the message classes directly.
 */
#include "client_server_protocol/accept_invite_request.h"
#include "client_server_protocol/clone_public_room_request.h"
#include "client_server_protocol/create_public_room_request.h"
#include "client_server_protocol/decline_invite_request.h"
#include "client_server_protocol/invite_accepted_event.h"
#include "client_server_protocol/invite_declined_event.h"
#include "client_server_protocol/invite_received_event.h"
#include "client_server_protocol/rooms_by_room_ids_request.h"
#include "client_server_protocol/send_invite_request.h"
#include "client_server_protocol/set_auto_add_new_users_to_room_request.h"
#include "client_server_protocol/set_can_users_self_add_to_room_request.h"
#include "client_server_protocol/set_can_users_self_remove_from_room_request.h"
#include "client_server_protocol/set_room_notifications_muted_request.h"
#include "element_rows.h"
#include "golden_rows.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <memory>

using namespace client_server_protocol;
using protocol_test::Elements;

namespace {

const QString NoError = protocol_test::noErrorText();
const QString Denied = QStringLiteral("ResponseError[m_errorCode.name()=CommonError, m_errorText=Access denied]");

QString textOf(int type, const ArgList &args)
{
    // The type number is matched at run time against the classes listed here, so a reading row for
    // a further message needs its class in this list first.
    return protocol_test::fromArgsText<
        RoomsByRoomIdsRequest, CreatePublicRoomRequest, SetRoomNotificationsMutedRequest,
        SetRoomNotificationsMutedResponse, SetAutoAddNewUsersToRoomRequest, SetAutoAddNewUsersToRoomResponse,
        SetCanUsersSelfAddToRoomRequest, SetCanUsersSelfAddToRoomResponse, SetCanUsersSelfRemoveFromRoomRequest,
        SetCanUsersSelfRemoveFromRoomResponse, ClonePublicRoomRequest, SendInviteRequest, SendInviteResponse,
        InviteReceivedEvent, AcceptInviteRequest, AcceptInviteResponse, InviteAcceptedEvent, DeclineInviteRequest,
        DeclineInviteResponse, InviteDeclinedEvent>(type, args);
}

QList<protocol_golden::GoldenPayload> golden()
{
    return protocol_golden::roomSettingGoldenPayloads();
}

} // namespace

class RoomSettingAndInvitationMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void goldenPayloads_data()
    {
        const auto row = protocol_test::goldenRowsOf(golden());
        // Each arg() call fills the lowest-numbered marker still left, so the calls must stay in
        // the order class, id, error. With 113 and NoError the text starts
        // "SetRoomNotificationsMutedResponse[requestId()=113, error()=ResponseError[".
        const auto response = [&](const char *name, const char *className, int requestId, const QString &error) {
            row(name, QStringLiteral("%1[requestId()=%2, error()=%3]").arg(className).arg(requestId).arg(error));
        };
        // The repeated 5 shows that room ids keep their order and their duplicates; they are not
        // treated as a set.
        row("rooms_by_room_ids_request", "RoomsByRoomIdsRequest[requestId()=111, m_roomIds={5,7,5}]");
        row("create_public_room_request", "CreatePublicRoomRequest[m_roomName=Design review]");
        row("set_room_notifications_muted_request",
            "SetRoomNotificationsMutedRequest[m_roomId=12, m_isRoomNotificationsMuted=true]");
        response("set_room_notifications_muted_response", "SetRoomNotificationsMutedResponse", 113, NoError);
        row("set_auto_add_new_users_to_room_request",
            "SetAutoAddNewUsersToRoomRequest[m_roomId=12, m_autoAddNewUsersToRoom=true]");
        response("set_auto_add_new_users_to_room_response", "SetAutoAddNewUsersToRoomResponse", 114, Denied);
        row("set_can_users_self_add_to_room_request",
            "SetCanUsersSelfAddToRoomRequest[m_roomId=12, m_canUsersSelfAddToRoom=false]");
        response("set_can_users_self_add_to_room_response", "SetCanUsersSelfAddToRoomResponse", 115, NoError);
        row("set_can_users_self_remove_from_room_request",
            "SetCanUsersSelfRemoveFromRoomRequest[m_roomId=12, m_canUsersSelfRemoveFromRoom=true]");
        response("set_can_users_self_remove_from_room_response", "SetCanUsersSelfRemoveFromRoomResponse", 116, NoError);
        row("clone_public_room_request",
            "ClonePublicRoomRequest[m_roomIdToBeCloned=12, m_clonedRoomName=Design review 2]");
        row("send_invite_request", "SendInviteRequest[requestId()=118, m_roomId=12, m_recipientUserId=42]");
        response("send_invite_response", "SendInviteResponse", 118, NoError);
        row("invite_received_event", "InviteReceivedEvent[m_roomId=10, m_senderUserId=20]");
        row("accept_invite_request", "AcceptInviteRequest[requestId()=119, m_roomId=12, m_senderUserId=41]");
        response("accept_invite_response", "AcceptInviteResponse", 119, Denied);
        row("invite_accepted_event", "InviteAcceptedEvent[m_roomId=12, m_recipientUserId=42]");
        row("decline_invite_request", "DeclineInviteRequest[requestId()=120, m_roomId=12, m_senderUserId=41]");
        response("decline_invite_response", "DeclineInviteResponse", 120, NoError);
        row("invite_declined_event", "InviteDeclinedEvent[m_roomId=12, m_recipientUserId=42]");
    }
    void goldenPayloads() { protocol_test::checkGoldenRow(); }

    // The muted request is named apart because it still reads without its last element: the row
    // "241 two elements" expects a valid message with the flag false.
    void oneElementShort_data() { protocol_test::addShortRows(golden(), {"set_room_notifications_muted_request"}); }
    void oneElementShort() { protocol_test::checkShortRow(); }

    void reading_data()
    {
        protocol_test::addReadingColumns();
        const QString muted =
            QStringLiteral("SetRoomNotificationsMutedRequest[m_roomId=12, m_isRoomNotificationsMuted=%1]");
        // A missing flag reads as false and logs nothing, so the two-element form is a valid
        // message.
        QTest::newRow("241 two elements")
            << 241 << QByteArray(Elements().int32(3).int64(12)) << muted.arg("false") << QStringList();
        // With a fourth element the flag is expected as false although the third element is true,
        // so extra elements are not simply skipped for this type.
        QTest::newRow("241 four elements") << 241 << QByteArray(Elements().int32(3).int64(12).boolean(true).int8(0))
                                           << muted.arg("false") << QStringList();
        // A flag of the wrong type refuses the whole message instead of falling back to false. The
        // bytes are kept in a local because the expected log line is built from the same bytes as
        // the input.
        const QByteArray int8Flag = Elements().int32(3).int64(12).int8(1);
        QTest::newRow("241 Int8 flag") << 241 << int8Flag << "SetRoomNotificationsMutedRequest[Null]"
                                       << QStringList {protocol_test::wrongArgs(int8Flag)};
        const QByteArray int64Name = Elements().int32(112).int64(1);
        QTest::newRow("180 Int64 name") << 180 << int64Name << "CreatePublicRoomRequest[Null]"
                                        << QStringList {protocol_test::wrongArgs(int64Name)};
        // 119 would fit in an Int32, yet the id is refused: the element's type counts, not its
        // value.
        const QByteArray int64Id = Elements().int64(119).int64(12).int64(41);
        QTest::newRow("251 Int64 request id")
            << 251 << int64Id << "AcceptInviteRequest[Null]" << QStringList {protocol_test::wrongArgs(int64Id)};
        // Unlike type 241, this event keeps its first two values when one more element follows.
        QTest::newRow("256 third element ignored")
            << 256 << QByteArray(Elements().int64(12).int64(42).int64(1))
            << "InviteDeclinedEvent[m_roomId=12, m_recipientUserId=42]" << QStringList();
        // An empty id vector is a valid request, shown as {} and not as [Null].
        QTest::newRow("96 no ids") << 96 << QByteArray(Elements().int32(111).int64Vector({}))
                                   << "RoomsByRoomIdsRequest[requestId()=111, m_roomIds={}]" << QStringList();
    }
    void reading() { protocol_test::checkReadingRow(textOf); }

    void mutedFlagIsAlwaysWritten()
    {
        // Two elements go in and three come out: the absent flag is written as an explicit false,
        // so reading and writing this request does not reproduce the short form.
        const SetRoomNotificationsMutedRequest request =
            SetRoomNotificationsMutedRequest::fromArgs(Elements().int32(3).int64(12).list());
        QVERIFY(!request.isNull());
        QCOMPARE(request.toArgs().toByteArray(), QByteArray(Elements().int32(3).int64(12).boolean(false)));
        const RoomsByRoomIdsRequest rooms =
            RoomsByRoomIdsRequest::fromArgs(Elements().int32(1).int64Vector({5, 7, 5}).list());
        QCOMPARE(rooms.roomIds(), QVector<qint64>({5, 7, 5}));
        // The two ids differ, so swapping room and sender in either direction would change the
        // bytes.
        const InviteReceivedEvent invite = InviteReceivedEvent::fromArgs(Elements().int64(10).int64(20).list());
        QCOMPARE(invite.toArgs().toByteArray(), QByteArray(Elements().int64(10).int64(20)));
    }

    void errorResponses()
    {
        const ResponseError error(QStringLiteral("Access denied"));
        // A plain array takes the unique_ptr temporaries by move; a std::vector filled from a
        // braced list would have to copy them and would not compile. The shared id 5 is what ties
        // a response to its request.
        const std::unique_ptr<Request> covered[] = {std::make_unique<SetRoomNotificationsMutedRequest>(5, 12, true),
                                                    std::make_unique<SendInviteRequest>(5, 12, 42),
                                                    std::make_unique<AcceptInviteRequest>(5, 12, 41),
                                                    std::make_unique<DeclineInviteRequest>(5, 12, 41)};
        protocol_test::checkErrorResponses(covered, error);
        // For these requests createErrorResponse must give nothing. Having a response class is not
        // what decides it: SetAutoAddNewUsersToRoomResponse and both self-add and self-remove
        // responses are listed in textOf, yet their requests belong here.
        const std::unique_ptr<Request> uncovered[] = {
            std::make_unique<RoomsByRoomIdsRequest>(5, QVector<qint64>()),
            std::make_unique<SetAutoAddNewUsersToRoomRequest>(5, 12, true),
            std::make_unique<SetCanUsersSelfAddToRoomRequest>(5, 12, true),
            std::make_unique<SetCanUsersSelfRemoveFromRoomRequest>(5, 12, true),
            std::make_unique<ClonePublicRoomRequest>(5, 12, QString())};
        // QVERIFY2 leaves the slot at the first failure, so the request's text is passed along to
        // tell which entry of the array it was.
        for (const std::unique_ptr<Request> &request : uncovered)
            QVERIFY2(!NetworkMessage::createErrorResponse(*request, error), qPrintable(request->toString()));
    }
};

// The .moc include below must stay after the class, since Q_OBJECT in a .cpp file needs its
// generated code compiled in the same unit, where the class is already defined.
TOLVAR_TEST_CLASS(RoomSettingAndInvitationMessagesTest)
#include "tst_room_setting_and_invitation_messages.moc"
