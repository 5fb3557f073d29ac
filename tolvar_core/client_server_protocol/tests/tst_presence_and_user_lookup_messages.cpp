/*
 * Checks how the presence, idle state, user picture, thumbnail and user lookup messages are read
 * from argument lists, printed as text and written back. The reading rows pair a message type
 * number and raw payload with the expected text and expected log messages; textOf turns the number
 * into a message class and checkReadingRow judges the result. The other tests build messages
 * directly and compare their elements or bytes, for points a printed text can't show, such as
 * element order, duplicate ids and the emptied password hash. Error replies and golden payloads go
 * through shared helpers, fed by their own _data tables.
 */
#include "client_server_protocol/presence_status_changed_event.h"
#include "client_server_protocol/presence_statuses_request.h"
#include "client_server_protocol/presence_statuses_response.h"
#include "client_server_protocol/search_user_request.h"
#include "client_server_protocol/search_user_response.h"
#include "client_server_protocol/set_idle_state_request.h"
#include "client_server_protocol/set_presence_status_request.h"
#include "client_server_protocol/user_picture_changed_event.h"
#include "client_server_protocol/user_picture_request.h"
#include "client_server_protocol/user_picture_response.h"
#include "client_server_protocol/user_thumbnails_request.h"
#include "client_server_protocol/user_thumbnails_response.h"
#include "client_server_protocol/users_by_user_ids_request.h"
#include "client_server_protocol/users_by_user_ids_response.h"
#include "entity_samples.h"
#include "golden_payloads.h"
#include "message_rows.h"
#include "secret_check.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <memory>

using namespace client_server_protocol;
using protocol_test::Elements;
using protocol_test::wrongArgs;
namespace samples = protocol_samples;

namespace {

// Two texts for the same empty error: most responses here print it under error(), while
// PresenceStatusesResponse prints it under m_error.
const QString NoError = QStringLiteral("error()=ResponseError[m_errorCode.name()=NoError, m_errorText=]");
const QString NoErrorPair = QStringLiteral("m_error=ResponseError[m_errorCode.name()=NoError, m_errorText=]");

// A reading row carries only a type number, so the class for that number has to be in this list
// before a row can use it.
QString textOf(int type, const ArgList &args)
{
    return protocol_test::fromArgsText<
        PresenceStatusesRequest, PresenceStatusesResponse, PresenceStatusChangedEvent, SetPresenceStatusRequest,
        SetPresenceStatusResponse, SetIdleStateRequest, SetIdleStateResponse, UserPictureRequest, UserPictureResponse,
        UsersByUserIdsRequest, UsersByUserIdsResponse, SearchUserRequest, SearchUserResponse, UserThumbnailsRequest,
        UserThumbnailsResponse, UserPictureChangedEvent>(type, args);
}

// One 9-byte presence record: the user id, little-endian, and the status byte.
QByteArray presenceRecord(qint64 userId, char status)
{
    // The buffer may start uninitialized because qToLittleEndian fills all 8 bytes. User 12 with
    // status 3 becomes 0C, seven zero bytes, then 03.
    QByteArray record(8, Qt::Uninitialized);
    qToLittleEndian<qint64>(userId, record.data());
    return record + status;
}

// QVERIFY expands to a plain return and can't be used in a function that returns a value, so a
// wrong element type ends the whole test program through qFatal instead of failing one test.
QByteArray element(const ArgList &args, int index)
{
    QByteArray bytes;
    if (!args.getByteArray(index, &bytes))
        qFatal("no ByteArray element");
    return bytes;
}

} // namespace

class PresenceAndUserLookupMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void reading_data()
    {
        protocol_test::addReadingColumns();
        // These bytes serve two rows with opposite results: a request id is all that type 14
        // needs, while type 15 also needs its presence records and becomes Null with one logged
        // line.
        const QByteArray idAlone = Elements().int32(5);
        QTest::newRow("14") << 14 << idAlone << "PresenceStatusesRequest[requestId()=5]" << QStringList();
        QTest::newRow("15: one element") << 15 << idAlone << "PresenceStatusesResponse[Null]"
                                         << QStringList {wrongArgs(idAlone)};
        // Elements after the expected ones are ignored without a log line, so a longer list still
        // gives a usable message.
        QTest::newRow("15: a third element")
            << 15 << QByteArray(Elements().int32(5).bytes(presenceRecord(12, 3)).string(QStringLiteral("x")))
            << "PresenceStatusesResponse[m_requestId=5, " + NoErrorPair + ", m_onlineStatuses={12:Away}]"
            << QStringList();
        // An element with no bytes means zero records. That is a valid, empty map and must not be
        // confused with a missing element, which makes the message Null.
        QTest::newRow("15: empty map") << 15 << QByteArray(Elements().int32(5).bytes(QByteArray()))
                                       << "PresenceStatusesResponse[m_requestId=5, " + NoErrorPair
                                              + ", m_onlineStatuses={}]"
                                       << QStringList();
        // User 40 is sent before user 12 but printed after it, because the QMap orders its entries
        // by user id and not by arrival.
        QTest::newRow("15: ascending user ids")
            << 15 << QByteArray(Elements().int32(5).bytes(presenceRecord(40, 3) + presenceRecord(12, 2)))
            << "PresenceStatusesResponse[m_requestId=5, " + NoErrorPair + ", m_onlineStatuses={12:Available, 40:Away}]"
            << QStringList();
        QTest::newRow("16: empty map") << 16 << QByteArray(Elements().bytes(QByteArray()))
                                       << "PresenceStatusChangedEvent[m_presenceStatuses={}]" << QStringList();
        // With no element at all the event is Null and the list is logged; the row above has an
        // element of zero bytes and gives a real event with an empty map.
        QTest::newRow("16: no element") << 16 << QByteArray() << "PresenceStatusChangedEvent[Null]"
                                        << QStringList {wrongArgs(QByteArray())};
        // An unknown status does not refuse the request: it becomes Undefined and the raw number
        // is logged. The value 4 lies between the valid 3 (Away) and 7 (BusyMeeting), so a simple
        // range check would wrongly let it pass. The -1 travels as byte FF and has to come back
        // signed for the log text to match.
        for (const int status : {4, 8, -1}) {
            QTest::newRow(qPrintable(QStringLiteral("270: status %1").arg(status)))
                << 270 << QByteArray(Elements().int32(5).int8(qint8(status)))
                << "SetPresenceStatusRequest[requestId()=5, m_presenceStatus.name()=Undefined]"
                << QStringList {QStringLiteral("Unexpected intValue: %1").arg(status)};
        }
        QTest::newRow("270: BusyMeeting")
            << 270 << QByteArray(Elements().int32(9).int8(7))
            << "SetPresenceStatusRequest[requestId()=9, m_presenceStatus.name()=BusyMeeting]" << QStringList();
        // An Int32 of 1 is not converted to a boolean. The element type has to match exactly,
        // otherwise the whole request is Null.
        const QByteArray int32Idle = Elements().int32(5).int32(1);
        QTest::newRow("268: Int32 element 1")
            << 268 << int32Idle << "SetIdleStateRequest[Null]" << QStringList {wrongArgs(int32Idle)};
        QTest::newRow("268") << 268 << QByteArray(Elements().int32(5).boolean(true))
                             << "SetIdleStateRequest[requestId()=5, m_isIdleState=true]" << QStringList();

        // User lookup.
        const UserPicture picture = samples::userPicture();
        // The picture supplies both the bytes sent and, through its toString(), the expected text,
        // so these rows do not depend on how a picture prints its fields.
        const QByteArray pictureForm = samples::userPictureForm(picture);
        QTest::newRow("19") << 19 << QByteArray(Elements().int32(5).int64(41).int64(1400000000000))
                            << "UserPictureRequest[requestId()=5, m_userId=41, "
                               "m_userPictureLastModifiedUtcMillis=1400000000000]"
                            << QStringList();
        // An unknown picture status falls back to StatusNotModified and is logged, while the user
        // id and the picture after it are still read.
        for (const int status : {3, -1}) {
            QTest::newRow(qPrintable(QStringLiteral("20: status %1").arg(status)))
                << 20 << QByteArray(Elements().int32(5).int8(qint8(status)).int64(41).bytes(pictureForm))
                << "UserPictureResponse[requestId()=5, " + NoError
                       + ", displayName(m_status)=StatusNotModified, m_userId=41, m_userPicture=" + picture.toString()
                       + "]"
                << QStringList {QStringLiteral("Unexpected statusValue: %1").arg(status)};
        }
        // Here the picture bytes are a list that starts with a String where a qint64 is needed. A
        // picture that can't be read refuses the whole response, unlike a bad status. The two
        // expected lines are the picture's own complaint, then the response's; status 3 is not
        // reported.
        const QByteArray refusedPicture = Elements().int32(5).int8(3).int64(41).bytes(Elements().string("x"));
        QTest::newRow("20: status 3, refused picture")
            << 20 << refusedPicture << "UserPictureResponse[Null]"
            << QStringList {"Cannot read qint64 by index 0", wrongArgs(refusedPicture)};
        // Zero picture bytes are not a read failure: they give the same picture as a default
        // UserPicture, and nothing is logged.
        QTest::newRow("20: not found") << 20 << QByteArray(Elements().int32(5).int8(0).int64(41).bytes(QByteArray()))
                                       << "UserPictureResponse[requestId()=5, " + NoError
                                              + ", displayName(m_status)=StatusNotFound, m_userId=41, m_userPicture="
                                              + UserPicture().toString() + "]"
                                       << QStringList();

        // A count of zero or less means no pairs follow. Both give an empty map and a valid
        // response, without a log line.
        for (const int count : {0, -5}) {
            QTest::newRow(qPrintable(QStringLiteral("209: count %1").arg(count)))
                << 209 << QByteArray(Elements().int32(5).int32(count))
                << "UserThumbnailsResponse[requestId()=5, " + NoError + ", m_userThumbnails.count()=0]"
                << QStringList();
        }
        // The count promises two pairs but only the one for user 7 is there. The response is
        // refused as a whole, so no partial map reaches the caller.
        const QByteArray pairMissing = Elements().int32(5).int32(2).int64(7).bytes("A");
        QTest::newRow("209: a pair missing")
            << 209 << pairMissing << "UserThumbnailsResponse[Null]" << QStringList {wrongArgs(pairMissing)};
        // The largest 32-bit count with one pair present. Two elements per pair would make
        // 4294967294, which overflows an int, so a length check done in 32 bits or memory reserved
        // from the count would go wrong on this row.
        const QByteArray hugeCount = Elements().int32(5).int32(2147483647).int64(7).bytes("A");
        QTest::newRow("209: count 2147483647")
            << 209 << hugeCount << "UserThumbnailsResponse[Null]" << QStringList {wrongArgs(hugeCount)};
        const QByteArray noElement;
        QTest::newRow("132: no element") << 132 << noElement << "UserPictureChangedEvent[Null]"
                                         << QStringList {wrongArgs(noElement)};
        // An element of zero bytes reports a deleted picture: the event stands and holds a default
        // UserPicture. The row above, with no element, gives a Null event instead.
        QTest::newRow("132: deleted") << 132 << QByteArray(Elements().bytes(QByteArray()))
                                      << "UserPictureChangedEvent[m_userPicture=" + UserPicture().toString() + "]"
                                      << QStringList();
        // The text leaves out the request id, so the 5 sent here does not appear in it. The
        // surplus Int64 is ignored.
        QTest::newRow("206: a third element")
            << 206 << QByteArray(Elements().int32(5).string(QStringLiteral("ine")).int64(1))
            << "SearchUserRequest[m_searchPhrase=ine]" << QStringList();
        // The argument of samples::user is the password hash, left null here. The user travels as
        // a list of its own inside the list of users, which is why userForm is wrapped in
        // listForm.
        const UserList users({samples::user(QString())});
        QTest::newRow("100")
            << 100 << QByteArray(Elements().int32(5).bytes(samples::listForm({samples::userForm(users.at(0))})))
            << "UsersByUserIdsResponse[requestId()=5, " + NoError + ", m_users=" + users.toString() + "]"
            << QStringList();
        // A search without matches sends an empty list, not zero elements, and reads as a valid
        // response with an empty UserList.
        QTest::newRow("207: none found") << 207 << QByteArray(Elements().int32(5).bytes(samples::listForm({})))
                                         << "SearchUserResponse[requestId()=5, " + NoError
                                                + ", m_foundUsers=" + UserList().toString() + "]"
                                         << QStringList();
    }
    void reading() { protocol_test::checkReadingRow(&textOf); }

    // The lookup request prints its ids, the thumbnails request only how many there are. Changing
    // either text breaks these comparisons even though the bytes sent stay the same.
    void idListTexts()
    {
        const QVector<qint64> ids {1, 2, 3};
        QCOMPARE(UsersByUserIdsRequest(5, ids).toString(),
                 QStringLiteral("UsersByUserIdsRequest[requestId()=5, m_userIds={1,2,3}]"));
        QCOMPARE(UserThumbnailsRequest(5, ids).toString(), QStringLiteral("UserThumbnailsRequest[m_userIds.size()=3]"));
        // Ids keep their order and their duplicates: {3, 3, 1} is neither sorted nor reduced to
        // {1, 3}, and writing the request back gives identical bytes.
        ArgList duplicates;
        duplicates.appendInt32(5);
        duplicates.appendInt64Vector({3, 3, 1});
        QCOMPARE(UserThumbnailsRequest::fromArgs(duplicates).userIds(), (QVector<qint64> {3, 3, 1}));
        QCOMPARE(UsersByUserIdsRequest::fromArgs(duplicates).toArgs().toByteArray(), duplicates.toByteArray());
    }

    void presenceTexts()
    {
        QMap<qint64, PresenceStatus> statuses;
        statuses.insert(40, PresenceStatus::Away);
        statuses.insert(12, PresenceStatus::Available);
        QCOMPARE(PresenceStatusesResponse(5, statuses).toString(), "PresenceStatusesResponse[m_requestId=5, "
                                                                       + NoErrorPair
                                                                       + ", m_onlineStatuses={12:Available, 40:Away}]");
        QMap<qint64, PresenceStatus> away;
        away.insert(12, PresenceStatus::Away);
        const PresenceStatusChangedEvent event(away);
        QCOMPARE(event.toString(), QStringLiteral("PresenceStatusChangedEvent[m_presenceStatuses={12:Away}]"));
        // One entry is written as exactly one 9-byte record, with no count in front of it.
        QCOMPARE(element(event.toArgs(), 0), presenceRecord(12, 3));
        QCOMPARE(PresenceStatusChangedEvent().toString(), QStringLiteral("PresenceStatusChangedEvent[Null]"));
        QCOMPARE(PresenceStatusesResponse().toString(), QStringLiteral("PresenceStatusesResponse[Null]"));
        // Comparing texts covers the request id, the error and the map in one step after a full
        // write and read.
        QCOMPARE(PresenceStatusesResponse::fromArgs(PresenceStatusesResponse(5, statuses).toArgs()).toString(),
                 PresenceStatusesResponse(5, statuses).toString());
    }

    void thumbnailMap()
    {
        // The layout is request id, pair count, then id and bytes for each pair. User 7 comes
        // twice here, and the later bytes "B" replace "A".
        ArgList twice;
        twice.appendInt32(5);
        twice.appendInt32(2);
        twice.appendInt64(7);
        twice.appendByteArray("A");
        twice.appendInt64(7);
        twice.appendByteArray("B");
        test_support::LogCapture capture;
        const UserThumbnailsResponse read = UserThumbnailsResponse::fromArgs(twice);
        QCOMPARE(read.userThumbnails(), (QMap<qint64, QByteArray> {{7, "B"}}));
        // The count written is the size of the map, not the count that was read: two pairs came in
        // for user 7, so one goes out.
        ArgList once;
        once.appendInt32(5);
        once.appendInt32(1);
        once.appendInt64(7);
        once.appendByteArray("B");
        QCOMPARE(read.toArgs().toByteArray(), once.toByteArray());

        // Built in the order 9, 3, 5 but written as 3, 5, 9. User 5 has no thumbnail bytes and
        // still keeps its pair, so the count stays 3.
        const UserThumbnailsResponse built(6, {{9, "nine"}, {3, "three"}, {5, QByteArray()}});
        ArgList ascending;
        ascending.appendInt32(6);
        ascending.appendInt32(3);
        for (const auto &pair : {qMakePair(qint64(3), QByteArray("three")), qMakePair(qint64(5), QByteArray()),
                                 qMakePair(qint64(9), QByteArray("nine"))}) {
            ascending.appendInt64(pair.first);
            ascending.appendByteArray(pair.second);
        }
        QCOMPARE(built.toArgs().toByteArray(), ascending.toByteArray());
        QCOMPARE(built.toString(),
                 "UserThumbnailsResponse[requestId()=6, " + NoError + ", m_userThumbnails.count()=3]");
        // The capture has been open since before the first read, so this also shows that a
        // repeated id is accepted silently.
        QCOMPARE(capture.records().size(), 0);
    }

    // These responses print an error but do not send one. The picture response has four elements
    // (request id, status, user id, picture) and the lookup response two, so adding an error
    // element would shift the positions that readers rely on.
    void responsesWithoutErrorElement()
    {
        const UserPictureResponse picture(5, UserPictureResponse::CreatedOrUpdated, 41, samples::userPicture());
        const ArgList pictureArgs = picture.toArgs();
        QCOMPARE(pictureArgs.count(), 4);
        QCOMPARE(element(pictureArgs, 3), samples::userPictureForm(samples::userPicture()));
        // The default status is the same value that an unknown status falls back to when read.
        QCOMPARE(UserPictureResponse().status(), UserPictureResponse::StatusNotModified);
        QCOMPARE(UsersByUserIdsResponse(5, UserList({samples::user(QString())})).toArgs().count(), 2);
        // A value outside the enum is shown as its number, so displayName gives usable text for it
        // as well.
        QCOMPARE(UserPictureResponse::displayName(UserPictureResponse::Status(9)), QStringLiteral("9"));
    }

    // Users leave with their password hash emptied, whatever the record holds.
    void usersTravelWithoutTheirHash()
    {
        // A distinctive marker stands in the hash, so a leak can be found by searching the raw
        // bytes and the text. Two users carry it, which catches a writer that clears only the
        // first.
        const QByteArray hashSentinel = QByteArrayLiteral("hash-SENTINEL-7c21");
        const UserList users(
            {samples::user(QString::fromUtf8(hashSentinel)), samples::user(QString::fromUtf8(hashSentinel))});
        const UsersByUserIdsResponse byIds(5, users);
        const SearchUserResponse found(6, users);
        // The casts give both pointers the same type, which the braced list needs, and let one
        // loop check both responses through their base class.
        for (const NetworkMessage *message :
             {static_cast<const NetworkMessage *>(&byIds), static_cast<const NetworkMessage *>(&found)}) {
            UserList written;
            QVERIFY(
                client_server_protocol_impl::UserSerializer::fromByteArray(element(message->toArgs(), 1), &written));
            QCOMPARE(written.size(), 2);
            // The serializer could hide what was really sent, so the raw elements are read too.
            // Element 2 of a user must still be there as a String, only empty; dropping it would
            // move the elements behind it.
            const ArgList list = protocol_test::args(element(message->toArgs(), 1));
            for (int i = 0; i < list.count(); ++i) {
                QString hash;
                QVERIFY(protocol_test::args(element(list, i)).getString(2, &hash));
                QCOMPARE(hash, QString());
            }
            // The whole message is searched for the marker as plain bytes and as hex, in case it
            // turns up outside the hash element.
            const QByteArray bytes = message->toByteArray();
            QVERIFY(!bytes.contains(hashSentinel));
            QVERIFY(!bytes.contains(hashSentinel.toHex()));
            const QString leak = protocol_test::leakIn(message->toString(), hashSentinel);
            QVERIFY2(leak.isEmpty(), qPrintable(leak));
        }
    }

    void errorOnlyResponses_data()
    {
        QTest::addColumn<int>("requestType");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("responseType");
        QTest::addColumn<QString>("source");
        // Each row sends a request and expects the response type one higher, 268 to 269 and 270 to
        // 271. The source is the request's .cpp file, although the row is about the response.
        QTest::newRow("269") << 268 << QByteArray(Elements().int32(3).boolean(true)) << 269
                             << "set_idle_state_request.cpp";
        QTest::newRow("271") << 270 << QByteArray(Elements().int32(3).int8(2)) << 271
                             << "set_presence_status_request.cpp";
    }
    void errorOnlyResponses()
    {
        QFETCH(int, requestType);
        QFETCH(QByteArray, request);
        QFETCH(int, responseType);
        QFETCH(QString, source);
        protocol_test::checkErrorOnlyResponse(requestType, request, responseType, source,
                                              ResponseError(QStringLiteral("No session")));
        // With a PresenceStatusesRequest and a default error, createErrorResponse hands back
        // nothing, so callers have to check the result before using it.
        QVERIFY(!NetworkMessage::createErrorResponse(PresenceStatusesRequest(3), ResponseError()));
    }

    void goldenPayloadsRoundTripThroughTheFactory_data()
    {
        QTest::addColumn<QByteArray>("payload");
        // The rows come from the two golden lists joined together, so a payload added to either
        // one is tested without a change here.
        for (const protocol_golden::GoldenPayload &golden :
             protocol_golden::presenceGoldenPayloads() + protocol_golden::userLookupGoldenPayloads())
            QTest::newRow(qPrintable(golden.name)) << golden.payload;
    }
    void goldenPayloadsRoundTripThroughTheFactory()
    {
        QFETCH(QByteArray, payload);
        protocol_test::checkGoldenPayload(payload);
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output has to be included below, after the
// class is complete.
TOLVAR_TEST_CLASS(PresenceAndUserLookupMessagesTest)
#include "tst_presence_and_user_lookup_messages.moc"
