/*
 * Pins how messages about rooms and about synchronising texts, attachments and charts are read,
 * printed and written. Most cases are rows of one table: reading() sends the elements of a row
 * through the message factory and checks either the resulting message and its encoding or the
 * exact log of a refusal. The remaining tests build messages directly, to cover error responses,
 * null messages and values that change when written and read back.
 */
#include "client_server_protocol/add_user_to_public_room_request.h"
#include "client_server_protocol/attachment_summary_checksums_response.h"
#include "client_server_protocol/clone_public_room_response.h"
#include "client_server_protocol/create_private_room_request.h"
#include "client_server_protocol/create_public_room_response.h"
#include "client_server_protocol/delete_room_request.h"
#include "client_server_protocol/remove_user_from_public_room_request.h"
#include "client_server_protocol/rename_public_room_request.h"
#include "client_server_protocol/rooms_by_room_ids_response.h"
#include "client_server_protocol/set_public_room_moderator_request.h"
#include "client_server_protocol/set_room_archived_request.h"
#include "client_server_protocol/set_room_pinned_request.h"
#include "client_server_protocol/text_message_id_to_last_modified_response.h"
#include "client_server_protocol/text_message_pages_request.h"
#include "client_server_protocol/users_to_rooms_chart_request.h"
#include "element_rows.h"
#include "entity_samples.h"
#include "golden_payloads.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <memory>

using namespace client_server_protocol;
using protocol_test::Elements;
namespace samples = protocol_samples;

namespace {

const QString NoError = QStringLiteral("ResponseError[m_errorCode.name()=NoError, m_errorText=]");
// The length is needed: without it the constructor stops at the zero byte and gives an empty
// array, which nested readers accept as an empty list or map.
const QByteArray NotAList("\x00", 1);

// Builds the line that a message class logs for a refused list, from the same bytes that the row
// sends.
QString wrongArgs(const QByteArray &elements)
{
    return QStringLiteral("Wrong args: \"%1\"").arg(protocol_test::args(elements).toString());
}

// One row of the reading table: the elements of a payload of the type, and
// either the text and the encoding of the message built from them or, for a
// refused list, the source file that logs "Wrong args:". `before` holds the
// lines that a nested reader logs first.
void addRow(const QString &name, int type, const QByteArray &elements, const QString &text,
            const QByteArray &encoded = QByteArray(), const QStringList &before = QStringList())
{
    // Without a separate encoding the message is expected to write back the very bytes it was read
    // from. A row passes one where elements are added or dropped on the way.
    QTest::newRow(qPrintable(name)) << type << elements << text << (encoded.isEmpty() ? elements : encoded) << QString()
                                    << before;
}

// The text stays empty, and that is how reading() tells a row that must be refused.
void addRefusedRow(const QString &name, int type, const QByteArray &elements, const QString &source,
                   const QStringList &before = QStringList())
{
    QTest::newRow(qPrintable(name)) << type << elements << QString() << QByteArray() << source << before;
}

} // namespace

class RoomAndSynchronisationMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void reading_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("before");

        // The flag of 188 and 210 is read from exactly three elements.
        struct FlagRequest {
            int type;
            const char *name;
            const char *flag;
            const char *source;
        };
        for (const FlagRequest &r :
             {FlagRequest {188, "SetRoomArchivedRequest", "m_isRoomArchived", "set_room_archived_request.cpp"},
              FlagRequest {210, "SetRoomPinnedRequest", "m_isRoomPinned", "set_room_pinned_request.cpp"}}) {
            // The two-argument arg() fills %1 and %2 together and leaves %3, so the flag's value
            // can be put in for each row.
            const QString text =
                QStringLiteral("%1[m_roomId=12, %2=%3]").arg(QLatin1String(r.name), QLatin1String(r.flag));
            const QByteArray writtenFalse = Elements().int32(3).int64(12).boolean(false);
            // Without the flag the request counts as false, and it is written back with the flag
            // as a third element.
            addRow(QStringLiteral("%1: two elements").arg(r.type), r.type, Elements().int32(3).int64(12),
                   text.arg(QLatin1String("false")), writtenFalse);
            addRow(QStringLiteral("%1: three, Bool true").arg(r.type), r.type,
                   Elements().int32(3).int64(12).boolean(true), text.arg(QLatin1String("true")));
            // With a fourth element the flag isn't read even though it is there: true is sent, and
            // the message holds and writes false.
            addRow(QStringLiteral("%1: four, Bool true").arg(r.type), r.type,
                   Elements().int32(3).int64(12).boolean(true).int32(0), text.arg(QLatin1String("false")),
                   writtenFalse);
            // With exactly three elements the last must be a Bool; an Int8 1 isn't converted.
            addRefusedRow(QStringLiteral("%1: three, Int8").arg(r.type), r.type, Elements().int32(3).int64(12).int8(1),
                          QLatin1String(r.source));
        }
        // An empty name is no reason for the reader to refuse the request.
        addRow("184: empty name", 184, Elements().int32(5).int64(12).string(QString()),
               "RenamePublicRoomRequest[m_roomId=12, m_roomName=]");
        addRow("182", 182, Elements().int32(5).int64(12), "DeleteRoomRequest[m_roomId=12]");
        addRow("186", 186, Elements().int32(5).int64(41), "CreatePrivateRoomRequest[m_userId=41]");
        // The empty ByteArray in second place is the error and is read as NoError.
        addRow("181", 181, Elements().int32(5).bytes(QByteArray()).int64(12),
               "CreatePublicRoomResponse[requestId()=5, error()=" + NoError + ", m_createdRoomId=12]");
        // The room id is required even when the error element is there.
        addRefusedRow("181: two elements", 181, Elements().int32(5).bytes(QByteArray()),
                      "create_public_room_response.cpp");
        addRefusedRow("371: two elements", 371, Elements().int32(5).bytes(QByteArray()),
                      "clone_public_room_response.cpp");

        // The expected bytes come from the sample forms, while the expected text comes from the
        // lists' own toString().
        const RoomList rooms({samples::room(3)});
        const UserToRoomRelationList relations({samples::relation(41, 3)});
        const QByteArray roomsForm = samples::listForm({samples::roomForm(samples::room(3))});
        addRow("97", 97,
               Elements().int32(5).bytes(roomsForm).bytes(samples::listForm({samples::relationForm(relations.at(0))})),
               "RoomsByRoomIdsResponse[requestId()=5, error()=" + NoError + ", m_rooms=" + rooms.toString()
                   + ", m_userToRoomRelations=" + relations.toString() + "]");
        // The nested list is refused first and logs its line, then the message refuses its own
        // elements and logs another.
        addRefusedRow("97: relations not a list", 97, Elements().int32(5).bytes(roomsForm).bytes(NotAList),
                      "rooms_by_room_ids_response.cpp", {"Cannot create args"});

        // The moderator flag is required, unlike the flag of 188 and 210.
        addRefusedRow("194: three elements", 194, Elements().int32(5).int64(12).int64(41),
                      "set_public_room_moderator_request.cpp");
        addRefusedRow("194: Int8 flag", 194, Elements().int32(5).int64(12).int64(41).int8(1),
                      "set_public_room_moderator_request.cpp");
        // Extra elements don't disturb the flag here: it is still read as true, and the message is
        // written back with four elements.
        addRow("194: a fifth element is ignored", 194, Elements().int32(5).int64(12).int64(41).boolean(true).int8(0),
               "SetPublicRoomModeratorRequest[requestId()=5, m_roomId=12, m_targetUserId=41, m_isModerator=true]",
               Elements().int32(5).int64(12).int64(41).boolean(true));
        // Two different ids show which one is the user and which the room; equal ones would hide a
        // swap.
        addRow("225: user 7, room 9", 225, Elements().int32(5).int64(7).int64(9),
               "AddUserToPublicRoomRequest[m_userId=7, m_roomId=9]");
        addRow("227: user 7, room 9", 227, Elements().int32(5).int64(7).int64(9),
               "RemoveUserFromPublicRoomRequest[m_userId=7, m_roomId=9]");

        // The responses that carry only the request id and the error log from
        // their request's file; a third element of any tag is ignored.
        struct PlainResponse {
            int type;
            const char *name;
            const char *source;
        };
        // One sample element for each of five types, to be put in third place.
        const QList<QByteArray> thirds = {Elements().int8(1), Elements().string(QStringLiteral("x")),
                                          Elements().boolean(true), Elements().bytes("x"), Elements().int64(1)};
        // Runs through the five samples in turn, so 183 gets the Int8, 185 the String, and the
        // sixth response, 195, the Int8 again.
        int third = 0;
        for (const PlainResponse &r :
             {PlainResponse {183, "DeleteRoomResponse", "delete_room_request.cpp"},
              PlainResponse {185, "RenamePublicRoomResponse", "rename_public_room_request.cpp"},
              PlainResponse {187, "CreatePrivateRoomResponse", "create_private_room_request.cpp"},
              PlainResponse {189, "SetRoomArchivedResponse", "set_room_archived_request.cpp"},
              PlainResponse {211, "SetRoomPinnedResponse", "set_room_pinned_request.cpp"},
              PlainResponse {195, "SetPublicRoomModeratorResponse", "set_public_room_moderator_request.cpp"},
              PlainResponse {226, "AddUserToPublicRoomResponse", "add_user_to_public_room_request.cpp"},
              PlainResponse {228, "RemoveUserFromPublicRoomResponse", "remove_user_from_public_room_request.cpp"}}) {
            const QByteArray two = Elements().int32(5).bytes(QByteArray());
            // Encoded elements can simply be joined end to end to make a longer list. The third
            // one isn't kept, so two elements are written back.
            addRow(QStringLiteral("%1: third element").arg(r.type), r.type, two + thirds.at(third++ % thirds.size()),
                   QLatin1String(r.name) + "[requestId()=5, error()=" + NoError + "]", two);
            // The error element is required, even where there is no error to report.
            addRefusedRow(QStringLiteral("%1: request id alone").arg(r.type), r.type, Elements().int32(5),
                          QLatin1String(r.source));
        }

        const QString pagesRequest = QStringLiteral(
            "TextMessagePagesRequest[isNull()=false, requestId()=66, m_roomId=7, m_textMessagesPerPage=%1]");
        // A request that was read without a page size is written with the size 10 it was given.
        const QByteArray tenPerPage = Elements().int32(66).int64(7).int32(10);
        addRow("57: [id, room]", 57, Elements().int32(66).int64(7), pagesRequest.arg(10), tenPerPage);
        addRow("57: [id, room, 25]", 57, Elements().int32(66).int64(7).int32(25), pagesRequest.arg(25));
        // The page size is read from exactly three elements. With a fourth the 25 is passed over
        // and the size is 10, as if it hadn't been sent.
        addRow("57: [id, room, 25, x]", 57, Elements().int32(66).int64(7).int32(25).string(QStringLiteral("x")),
               pagesRequest.arg(10), tenPerPage);
        // With three elements the size must be an Int32; the text "25" isn't converted.
        addRefusedRow("57: String page size", 57, Elements().int32(66).int64(7).string(QStringLiteral("25")),
                      "text_message_pages_request.cpp");

        const QString picturesText = "UserPicturesChecksumResponse[requestId()=63, error()=" + NoError
                                     + ", m_byMutualRoomsUserPicturesChecksum=0102, m_allUserPicturesChecksum=%1]";
        // An absent second checksum is read as empty and written back as an empty ByteArray, so
        // two elements become three.
        addRow("18: two elements", 18, Elements().int32(63).bytes(QByteArray::fromHex("0102")), picturesText.arg(""),
               Elements().int32(63).bytes(QByteArray::fromHex("0102")).bytes(QByteArray()));
        addRow("18: three elements", 18,
               Elements().int32(63).bytes(QByteArray::fromHex("0102")).bytes(QByteArray::fromHex("ff")),
               picturesText.arg("ff"));
        addRefusedRow("18: Int32 third element", 18, Elements().int32(63).bytes(QByteArray::fromHex("0102")).int32(1),
                      "user_pictures_checksum_response.cpp");

        addRow("56: empty map", 56, Elements().int32(64).bytes(QByteArray()),
               "TextMessageSummaryChecksumsResponse[m_requestId=64, m_error=" + NoError + ", m_roomIdToChecksumMap{}]");
        // The map is a flat list in which a room id is followed by its checksum: 3, aa, 7, bb
        // gives two entries.
        const QByteArray map =
            Elements().int64(3).bytes(QByteArray::fromHex("aa")).int64(7).bytes(QByteArray::fromHex("bb"));
        addRow("62: two rooms", 62, Elements().int32(65).bytes(map),
               "AttachmentSummaryChecksumsResponse[m_requestId=65, m_error=" + NoError
                   + ", m_roomIdToChecksumMap{3:aa, 7:bb}]");
        // A room id without a checksum after it. The map reader refuses it and logs its own
        // elements before the message logs the outer ones.
        const QByteArray oddMap = Elements().int64(3);
        addRefusedRow("56: odd map", 56, Elements().int32(64).bytes(oddMap),
                      "text_message_summary_checksums_response.cpp", {wrongArgs(oddMap)});

        // A range whose first id is above its last is taken as it is; the reader neither swaps nor
        // refuses the two.
        addRow("60: range 10..5", 60, Elements().int32(68).int64(7).int64(10).int64(5).bytes(QByteArray()),
               "TextMessageIdToLastModifiedResponse[requestId()=68, error()=" + NoError
                   + ", m_roomId=7, m_requestedTextMessageIdRange=EntityIdRange[10..5], "
                     "m_textMessageIdToLastModifiedMap=EntityIdToLastModifiedMap[]]");
        // An entry takes 16 bytes, an id and a time of 8 bytes each, so 24 bytes would be one and
        // a half entries.
        addRefusedRow("66: 24-byte map", 66, Elements().int32(69).int64(7).int64(1).int64(9).bytes(QByteArray(24, 'x')),
                      "attachment_id_to_last_modified_response.cpp", {"Invalid byteArray.length(): 24"});

        const QByteArray pages = samples::listForm({samples::pageForm(1, 10, QByteArray::fromHex("ab"))});
        addRow("58", 58, Elements().int32(66).int64(7).bytes(pages),
               "TextMessagePagesResponse[requestId()=66, error()=" + NoError
                   + ", m_roomId=7, m_textMessagePages=EntityPageList[{1-10:ab}]]");
        // A ByteArray stands where the room id, an Int64, is expected.
        addRefusedRow("58: ByteArray room", 58, Elements().int32(66).bytes(QByteArray()).bytes(pages),
                      "text_message_pages_response.cpp");
        addRefusedRow("64: refused pages", 64, Elements().int32(67).int64(7).bytes(NotAList),
                      "attachment_pages_response.cpp", {"Cannot create args"});

        addRow("92", 92, Elements().int32(62).bytes(QByteArray::fromHex("0a0b")),
               "UsersToRoomsChartRequest[requestId()=62, m_slaveChartChecksum=0a0b]");
    }
    void reading()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, elements);
        QFETCH(QString, text);
        QFETCH(QByteArray, encoded);
        QFETCH(QString, source);
        QFETCH(QStringList, before);
        test_support::LogCapture capture;
        const std::unique_ptr<NetworkMessage> message(
            NetworkMessage::createFromByteArray(protocol_test::payload(quint16(type), elements)));
        // A text marks a row that must give a message. Its log has to equal the row's list of
        // earlier lines, which is empty for these rows.
        if (!text.isEmpty()) {
            QVERIFY(message);
            QCOMPARE(message->toString(), text);
            QCOMPARE(message->toArgs().toByteArray(), encoded);
            QCOMPARE(capture.messages(), before);
            return;
        }
        QVERIFY(!message);
        const QString name = NetworkMessageType::fromInt16Value(qint16(type)).name();
        // The order is part of the check: first the lines of nested readers, then the message
        // class with the refused elements, and last the factory with the name of the type.
        QCOMPARE(capture.messages(), QStringList(before) << wrongArgs(
                                         elements) << QStringLiteral("Cannot create %1 from QByteArray").arg(name));
        // Skips the nested readers' lines to reach the "Wrong args:" record. The comparison above
        // has already shown that it exists.
        const test_support::CapturedLog record = capture.records().at(before.size());
        QCOMPARE(record.type, QtCriticalMsg);
        // The file is the one where fromArgs() is written, which for the plain responses is that
        // of their request.
        QVERIFY2(record.file.endsWith(QLatin1String("client_server_protocol/") + source), qPrintable(record.file));
        QVERIFY2(record.function.contains(name + QStringLiteral("::fromArgs")), qPrintable(record.function));
    }

    void createdRoomIdIsMinusOneUnlessSet()
    {
        const ResponseError error(QStringLiteral("Room not found"));
        // A response that carries an error still writes the room id as its third element, with -1
        // for no room.
        const QByteArray errorForm = Elements().int32(5).bytes(error.toByteArray()).int64(-1);
        QCOMPARE(CreatePublicRoomResponse(5, error).toArgs().toByteArray(), errorForm);
        QCOMPARE(ClonePublicRoomResponse(5, error).toArgs().toByteArray(), errorForm);
        // The type of the second argument chooses the constructor: a number is the created room's
        // id, a ResponseError the failure.
        QCOMPARE(CreatePublicRoomResponse(5, 12).toString(),
                 "CreatePublicRoomResponse[requestId()=5, error()=" + NoError + ", m_createdRoomId=12]");
        QCOMPARE(ClonePublicRoomResponse(5, 13).toString(),
                 "ClonePublicRoomResponse[requestId()=5, error()=" + NoError + ", m_createdRoomId=13]");

        test_support::LogCapture capture;
        const ArgList two = Elements().int32(5).bytes(QByteArray()).list();
        // Calling fromArgs() directly gives a null message for a list that is too short. The
        // factory isn't involved, so each call logs one line and not two.
        const CreatePublicRoomResponse created = CreatePublicRoomResponse::fromArgs(two);
        const ClonePublicRoomResponse cloned = ClonePublicRoomResponse::fromArgs(two);
        QVERIFY(created.isNull() && cloned.isNull());
        QCOMPARE(created.createdRoomId(), qint64(-1));
        QCOMPARE(cloned.createdRoomId(), qint64(-1));
        QCOMPARE(created.toString(), QStringLiteral("CreatePublicRoomResponse[Null]"));
        QCOMPARE(capture.messages().size(), 2);
    }

    void errorResponsesOfTheRequests()
    {
        const ResponseError error(QStringLiteral("Access denied"));
        const QByteArray errorForm = Elements().int32(5).bytes(error.toByteArray());
        // Owned through their base class, so one loop can check requests of different types.
        const std::unique_ptr<Request> requests[] = {
            std::make_unique<DeleteRoomRequest>(5, 12),
            std::make_unique<RenamePublicRoomRequest>(5, 12, QStringLiteral("n")),
            std::make_unique<CreatePrivateRoomRequest>(5, 41),
            std::make_unique<SetRoomArchivedRequest>(5, 12, true),
            std::make_unique<SetRoomPinnedRequest>(5, 12, true),
            std::make_unique<SetPublicRoomModeratorRequest>(5, 12, 41, true),
            std::make_unique<AddUserToPublicRoomRequest>(5, 41, 12),
            std::make_unique<RemoveUserFromPublicRoomRequest>(5, 41, 12)};
        for (const std::unique_ptr<Request> &request : requests) {
            // The factory picks the response from the request's type and takes over its id: the
            // request 182 with id 5 gives the response 183 with id 5 and the error.
            const QSharedPointer<NetworkMessage> response = NetworkMessage::createErrorResponse(*request, error);
            QVERIFY2(response, qPrintable(request->toString()));
            QCOMPARE(response->type().value(), qint16(request->type().value() + 1));
            QCOMPARE(response->toArgs().toByteArray(), errorForm);
        }
        // Answered only through their own fields.
        QVERIFY(!NetworkMessage::createErrorResponse(TextMessagePagesRequest(), error));
        QVERIFY(!NetworkMessage::createErrorResponse(UsersToRoomsChartRequest(5, QByteArray()), error));
    }

    // Null messages don't share one text form: two of these print [Null], while the pages request
    // prints its fields. Its page size is 0 then, not the 10 that reading uses for an absent size.
    void nullForms()
    {
        QCOMPARE(AttachmentSummaryChecksumsResponse().toString(),
                 QStringLiteral("AttachmentSummaryChecksumsResponse[Null]"));
        QCOMPARE(TextMessagePagesRequest().toString(),
                 QStringLiteral(
                     "TextMessagePagesRequest[isNull()=true, requestId()=0, m_roomId=0, m_textMessagesPerPage=0]"));
        QCOMPARE(TextMessageIdToLastModifiedResponse().toString(),
                 QStringLiteral("TextMessageIdToLastModifiedResponse[Null]"));
        // A null message can still be written; it gives request id 0 and two empty lists.
        QCOMPARE(RoomsByRoomIdsResponse().toArgs().toByteArray(),
                 QByteArray(Elements().int32(0).bytes(QByteArray()).bytes(QByteArray())));
    }

    // The null flag of a range does not travel: a null range goes as 0 and 0
    // and comes back as the range 0..0.
    void nullRangeTravelsAsZeros()
    {
        const EntityIdToLastModifiedMap entries({{100, 1767225600000}});
        const TextMessageIdToLastModifiedResponse response(68, 7, EntityIdRange(), entries);
        const ArgList args = response.toArgs();
        // The map is one ByteArray holding two 64-bit numbers, lowest byte first: the id 100 is 64
        // followed by seven zero bytes, and the time follows in the next eight.
        QCOMPARE(args.toByteArray(), QByteArray(Elements().int32(68).int64(7).int64(0).int64(0).bytes(
                                         QByteArray::fromHex("6400000000000000"
                                                             "00a8da769b010000"))));
        const TextMessageIdToLastModifiedResponse back = TextMessageIdToLastModifiedResponse::fromArgs(args);
        QVERIFY(!back.isNull());
        // The reader gets 0 and 0 and can't know that the range was null, so code that depends on
        // isNull() sees a different answer after the trip.
        QVERIFY(!back.requestedTextMessageIdRange().isNull());
        QCOMPARE(back.requestedTextMessageIdRange().toString(), QStringLiteral("EntityIdRange[0..0]"));
        QCOMPARE(back.textMessageIdToLastModifiedMap().toString(), entries.toString());
    }
};

TOLVAR_TEST_CLASS(RoomAndSynchronisationMessagesTest)
#include "tst_room_and_synchronisation_messages.moc"
