/*
 * Drives the permission messages through their argument lists and compares printed text, log
 * output and written elements with fixed expectations. Golden payloads supply the rows for the
 * full and the shortened lists, while hand-built element lists cover unreadable sets, bad request
 * ids and element order. Rows that start from a type number go through one dispatcher over the
 * message classes, so their text and log lines can be checked without naming a class. The last
 * cases build messages directly and settle which requests can be answered with an error.
 */
#include "client_server_protocol/basic_global_permissions_changed_event.h"
#include "client_server_protocol/basic_global_permissions_request.h"
#include "client_server_protocol/basic_global_permissions_response.h"
#include "client_server_protocol/basic_private_room_permissions_changed_event.h"
#include "client_server_protocol/basic_private_room_permissions_request.h"
#include "client_server_protocol/basic_private_room_permissions_response.h"
#include "client_server_protocol/basic_public_room_permissions_changed_event.h"
#include "client_server_protocol/basic_public_room_permissions_request.h"
#include "client_server_protocol/basic_public_room_permissions_response.h"
#include "client_server_protocol/set_basic_global_permissions_request.h"
#include "client_server_protocol/set_basic_private_room_permissions_request.h"
#include "client_server_protocol/set_basic_public_room_permissions_request.h"
#include "client_server_protocol/set_personal_global_permissions_request.h"
#include "client_server_protocol/set_personal_room_permissions_request.h"
#include "client_server_protocol/set_specific_room_permissions_request.h"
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
// The explicit length matters: built from the literal alone, the array would stop at the zero byte
// and be empty. With it, the array holds one zero byte, which the sets below cannot read.
const QByteArray NotAList("\x00", 1);

// Hands the type number and its arguments to a helper instantiated over the message classes. A
// type used in a row that ends up here needs its class in this list. refusedSets calls it
// directly, and reading passes it on as a callback.
QString textOf(int type, const ArgList &args)
{
    return protocol_test::fromArgsText<
        BasicGlobalPermissionsRequest, BasicGlobalPermissionsResponse, SetBasicGlobalPermissionsRequest,
        SetBasicGlobalPermissionsResponse, BasicGlobalPermissionsChangedEvent, BasicPublicRoomPermissionsRequest,
        BasicPublicRoomPermissionsResponse, SetBasicPublicRoomPermissionsRequest, SetBasicPublicRoomPermissionsResponse,
        BasicPublicRoomPermissionsChangedEvent, SetSpecificRoomPermissionsRequest, SetSpecificRoomPermissionsResponse,
        SetPersonalGlobalPermissionsRequest, SetPersonalGlobalPermissionsResponse, SetPersonalRoomPermissionsRequest,
        SetPersonalRoomPermissionsResponse, BasicPrivateRoomPermissionsRequest, BasicPrivateRoomPermissionsResponse,
        SetBasicPrivateRoomPermissionsRequest, SetBasicPrivateRoomPermissionsResponse,
        BasicPrivateRoomPermissionsChangedEvent>(type, args);
}

// Both golden data slots take their payloads from here, so the full and the shortened rows stem
// from the same messages.
QList<protocol_golden::GoldenPayload> golden()
{
    return protocol_golden::permissionGoldenPayloads();
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data is called first to
// fill the rows of the slot named without that suffix. The two names of a pair must therefore
// change together.
class PermissionMessagesTest : public QObject {
    Q_OBJECT

private slots:
    // Global sets are all granted and room sets all denied in these rows. The plain requests and
    // the responses print their request id, whereas the Set requests and the changed events print
    // only the values they carry.
    void goldenPayloads_data()
    {
        const auto row = protocol_test::goldenRowsOf(golden());
        const QString global = GlobalPermissions::allGranted().toString();
        const QString room = RoomPermissions::allDenied().toString();
        row("basic_global_permissions_request", "BasicGlobalPermissionsRequest[requestId()=101]");
        row("basic_global_permissions_response", "BasicGlobalPermissionsResponse[requestId()=101, error()=" + NoError
                                                     + ", m_basicGlobalPermissions=" + global + "]");
        row("set_basic_global_permissions_request",
            "SetBasicGlobalPermissionsRequest[m_basicGlobalPermissions=" + global + "]");
        // This response and the personal room one expect the access-denied error and the other
        // responses expect none, so a reader that lost the error of a Set response would fail
        // here.
        row("set_basic_global_permissions_response",
            "SetBasicGlobalPermissionsResponse[requestId()=102, error()=" + Denied + "]");
        row("basic_global_permissions_changed_event",
            "BasicGlobalPermissionsChangedEvent[m_basicGlobalPermissions=" + global + "]");
        row("basic_public_room_permissions_request", "BasicPublicRoomPermissionsRequest[requestId()=103]");
        row("basic_public_room_permissions_response", "BasicPublicRoomPermissionsResponse[requestId()=103, error()="
                                                          + NoError + ", m_basicPublicRoomPermissions=" + room + "]");
        row("set_basic_public_room_permissions_request",
            "SetBasicPublicRoomPermissionsRequest[m_basicPublicRoomPermissions=" + room + "]");
        row("set_basic_public_room_permissions_response",
            "SetBasicPublicRoomPermissionsResponse[requestId()=104, error()=" + NoError + "]");
        row("basic_public_room_permissions_changed_event",
            "BasicPublicRoomPermissionsChangedEvent[m_basicPublicRoomPermissions=" + room + "]");
        row("set_specific_room_permissions_request",
            "SetSpecificRoomPermissionsRequest[m_roomId=12, m_specificRoomPermissions=" + room + "]");
        row("set_specific_room_permissions_response",
            "SetSpecificRoomPermissionsResponse[requestId()=105, error()=" + NoError + "]");
        row("set_personal_global_permissions_request",
            "SetPersonalGlobalPermissionsRequest[m_userId=41, m_personalGlobalPermissions=" + global + "]");
        row("set_personal_global_permissions_response",
            "SetPersonalGlobalPermissionsResponse[requestId()=106, error()=" + NoError + "]");
        // The text prints the room before the user although the elements arrive with the user
        // first, as personalRoomPermissionsKeepWireOrder shows.
        row("set_personal_room_permissions_request",
            "SetPersonalRoomPermissionsRequest[m_roomId=9, m_userId=7, m_personalRoomPermissions=" + room + "]");
        row("set_personal_room_permissions_response",
            "SetPersonalRoomPermissionsResponse[requestId()=4, error()=" + Denied + "]");
        row("basic_private_room_permissions_request", "BasicPrivateRoomPermissionsRequest[requestId()=107]");
        row("basic_private_room_permissions_response", "BasicPrivateRoomPermissionsResponse[requestId()=107, error()="
                                                           + NoError + ", m_basicPrivateRoomPermissions=" + room + "]");
        row("set_basic_private_room_permissions_request",
            "SetBasicPrivateRoomPermissionsRequest[m_basicPrivateRoomPermissions=" + room + "]");
        row("set_basic_private_room_permissions_response",
            "SetBasicPrivateRoomPermissionsResponse[requestId()=108, error()=" + NoError + "]");
        row("basic_private_room_permissions_changed_event",
            "BasicPrivateRoomPermissionsChangedEvent[m_basicPrivateRoomPermissions=" + room + "]");
    }
    void goldenPayloads() { protocol_test::checkGoldenRow(); }

    void oneElementShort_data()
    {
        // The three names are the responses that print a permission set beside the error, spelled
        // as in goldenPayloads_data.
        protocol_test::addShortRows(golden(), {},
                                    {"basic_global_permissions_response", "basic_public_room_permissions_response",
                                     "basic_private_room_permissions_response"});
    }
    void oneElementShort() { protocol_test::checkShortRow(); }

    // Unreadable set bytes: the set's own line, then "Wrong args:"; a null
    // event prints the default set.
    void refusedSets_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<QString>("text");
        // Default-built sets, unlike the granted and denied ones of the golden rows, because an
        // event that could not read its set falls back to this text.
        const QString global = GlobalPermissions().toString();
        const QString room = RoomPermissions().toString();
        // The conversion to QByteArray is spelled out because a row value must have exactly the
        // column's type, and streaming the builder itself would offer the builder's type.
        QTest::newRow("240") << 240 << QByteArray(Elements().bytes(NotAList))
                             << "BasicGlobalPermissionsChangedEvent[m_basicGlobalPermissions=" + global + "]";
        QTest::newRow("297") << 297 << QByteArray(Elements().bytes(NotAList))
                             << "BasicPublicRoomPermissionsChangedEvent[m_basicPublicRoomPermissions=" + room + "]";
        QTest::newRow("310") << 310 << QByteArray(Elements().bytes(NotAList))
                             << "BasicPrivateRoomPermissionsChangedEvent[m_basicPrivateRoomPermissions=" + room + "]";
        // The request id is valid here, as are all three ids in the next row, which leaves the set
        // as the sole cause of the refusal.
        QTest::newRow("237") << 237 << QByteArray(Elements().int32(1).bytes(NotAList))
                             << "BasicGlobalPermissionsResponse[Null]";
        QTest::newRow("302") << 302 << QByteArray(Elements().int32(4).int64(7).int64(9).bytes(NotAList))
                             << "SetPersonalRoomPermissionsRequest[Null]";
    }
    void refusedSets()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, elements);
        QFETCH(QString, text);
        // The capture has to exist before the read that follows, or its log lines would be missed.
        test_support::LogCapture capture;
        QCOMPARE(textOf(type, protocol_test::args(elements)), text);
        // One record comes from the set and one from the message that refuses the whole list.
        // Fixing the count first ensures that last() and first() below look at two different
        // records.
        QCOMPARE(capture.records().size(), 2);
        QCOMPARE(capture.messages().last(), protocol_test::wrongArgs(elements));
        // The first line must be logged outside any fromArgs, which shows that the set reports its
        // own bytes. On failure the logging function's name is printed.
        QVERIFY2(!capture.records().first().function.contains(QLatin1String("::fromArgs")),
                 qPrintable(capture.records().first().function));
    }

    void reading_data()
    {
        protocol_test::addReadingColumns();
        const QByteArray onlyId = Elements().int32(104);
        // The id is fine but the set is absent. With no set bytes to complain about, a single line
        // is expected, against two in refusedSets.
        QTest::newRow("295 request id alone") << 295 << onlyId << "SetBasicPublicRoomPermissionsRequest[Null]"
                                              << QStringList {protocol_test::wrongArgs(onlyId)};
        // The value would fit an Int32, yet an Int64 tag on the request id is refused and not
        // narrowed.
        const QByteArray int64Id = Elements().int64(107);
        QTest::newRow("306 Int64 request id") << 306 << int64Id << "BasicPrivateRoomPermissionsRequest[Null]"
                                              << QStringList {protocol_test::wrongArgs(int64Id)};
    }
    void reading() { protocol_test::checkReadingRow(textOf); }

    // Both ids are Int64, so swapping them would pass every tag check; the distinct values 7 and 9
    // reveal it. Writing back must give identical bytes, so reader and writer have to agree on
    // request id, user, room, set.
    void personalRoomPermissionsKeepWireOrder()
    {
        const QByteArray room = RoomPermissions::allDenied().toByteArray();
        const ArgList args = Elements().int32(4).int64(7).int64(9).bytes(room).list();
        const SetPersonalRoomPermissionsRequest request = SetPersonalRoomPermissionsRequest::fromArgs(args);
        QCOMPARE(request.userId(), qint64(7));
        QCOMPARE(request.roomId(), qint64(9));
        QCOMPARE(request.toArgs().toByteArray(), args.toByteArray());
        QCOMPARE(SetPersonalRoomPermissionsRequest().toString(),
                 QStringLiteral("SetPersonalRoomPermissionsRequest[Null]"));
    }

    void layerResponsesCarryNoError()
    {
        // The two elements are the request id and the set's bytes, which leaves no place for an
        // error. Reading them back therefore yields the no-error text.
        const BasicGlobalPermissionsResponse response(5, GlobalPermissions::allDenied());
        const ArgList args = response.toArgs();
        QCOMPARE(args.count(), 2);
        QCOMPARE(args.toByteArray(),
                 QByteArray(Elements().int32(5).bytes(GlobalPermissions::allDenied().toByteArray())));
        const BasicGlobalPermissionsResponse back = BasicGlobalPermissionsResponse::fromArgs(args);
        QCOMPARE(back.requestId(), 5);
        QCOMPARE(back.basicGlobalPermissions().toString(), GlobalPermissions::allDenied().toString());
        QCOMPARE(back.error().toString(), NoError);
        // Building the response from an error adds no element either: the count is still two.
        QCOMPARE(BasicPrivateRoomPermissionsResponse(5, ResponseError(QStringLiteral("x"))).toArgs().count(), 2);
    }

    void errorResponses()
    {
        const ResponseError error(QStringLiteral("Access denied"));
        // A plain array is used because unique_ptr cannot be copied, which filling a container
        // from a braced list would require.
        const std::unique_ptr<Request> covered[] = {
            std::make_unique<SetBasicGlobalPermissionsRequest>(5, GlobalPermissions()),
            std::make_unique<SetBasicPublicRoomPermissionsRequest>(5, RoomPermissions()),
            std::make_unique<SetSpecificRoomPermissionsRequest>(5, 1, RoomPermissions()),
            std::make_unique<SetPersonalGlobalPermissionsRequest>(5, 1, GlobalPermissions()),
            std::make_unique<SetPersonalRoomPermissionsRequest>(5, 1, 2, RoomPermissions()),
            std::make_unique<SetBasicPrivateRoomPermissionsRequest>(5, RoomPermissions())};
        protocol_test::checkErrorResponses(covered, error);
        // Requests that merely ask for a basic set get no error response, so the factory must
        // return an empty result for these three.
        QVERIFY(!NetworkMessage::createErrorResponse(BasicGlobalPermissionsRequest(5), error));
        QVERIFY(!NetworkMessage::createErrorResponse(BasicPublicRoomPermissionsRequest(5), error));
        QVERIFY(!NetworkMessage::createErrorResponse(BasicPrivateRoomPermissionsRequest(5), error));
    }
};

// The .moc include that follows is required because a Q_OBJECT class declared in a .cpp file gets
// its meta-object code there. It needs the complete class, so it must stay below it.
TOLVAR_TEST_CLASS(PermissionMessagesTest)
#include "tst_permission_messages.moc"
