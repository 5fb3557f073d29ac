/*
 * Checks how requests and responses that create, fetch, update and delete text messages are read
 * and written, with most weight on replies that would grow too large. Small helpers build argument
 * lists by hand, pad messages to an exact byte size and take single elements out of a written
 * reply, so the slots can compare bytes and not just texts. The two list replies share the limit
 * MaxReplyListBytes and the same warning, but one keeps messages from the front of its list and
 * the other drops them there. The last slot sends whole golden payloads through the shared
 * round-trip check.
 */
#include "client_server_protocol/create_text_message_request.h"
#include "client_server_protocol/delete_text_message_request.h"
#include "client_server_protocol/latest_text_messages_in_room_request.h"
#include "client_server_protocol/latest_text_messages_in_room_response.h"
#include "client_server_protocol/text_messages_request.h"
#include "client_server_protocol/text_messages_response.h"
#include "client_server_protocol/update_text_message_response.h"
#include "entity_samples.h"
#include "golden_payloads.h"
#include "message_rows.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QSet>
#include <QTest>

#include <memory>

using namespace client_server_protocol;
namespace samples = protocol_samples;

namespace {

// Builds the seven elements of a create request in wire order. Type and markup are taken as plain
// numbers and not as enumerations, so that rows can put in values the reader does not know.
ArgList createArgs(qint16 type, qint8 markup)
{
    ArgList args;
    args.appendInt32(12);
    args.appendInt64(7);
    args.appendInt64(3);
    args.appendInt16(type);
    args.appendInt8(markup);
    args.appendString(QStringLiteral("Hi"));
    args.appendByteArray(QByteArray("props"));
    return args;
}

// A message whose entity form is `size` bytes long.
TextMessage messageOfSize(qint64 id, int size)
{
    // The overhead is measured with an empty text, and the rest is filled with characters that
    // take one byte each. If the base were 150 bytes, a size of 500 would add 350 characters. The
    // size must not be smaller than the base.
    const int base = samples::textMessageForm(samples::textMessage(id, QString())).size();
    return samples::textMessage(id, QString(size - base, QLatin1Char('m')));
}

// Ends the run with qFatal on bad bytes, because QVERIFY expands to a plain return and cannot be
// used in a function that returns a value.
ArgList argsOf(const QByteArray &bytes)
{
    ArgList args;
    if (!ArgList::fromByteArray(bytes, &args))
        qFatal("not an ArgList");
    return args;
}

// Fetches one nested byte array from a written message, with the same hard stop as argsOf when the
// index or the type is wrong.
QByteArray element(const ArgList &args, int index)
{
    QByteArray bytes;
    if (!args.getByteArray(index, &bytes))
        qFatal("no ByteArray element");
    return bytes;
}

// The placeholder takes the number of messages left out, not the number kept.
const QString CutWarning = QStringLiteral("%1 TextMessages were not serialized due to buffer overflow.");

} // namespace

class TextMessageMessagesTest : public QObject {
    Q_OBJECT

private slots:
    // An unknown type or markup does not make the request null. Each falls back on its own, type
    // to Regular and markup to TextPlain, with one log line that names the value.
    void createRequestEnumerations_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("markup");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("markupName");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("issue, markdown") << 256 << 3 << "Issue"
                                         << "TextMarkdown" << QStringList();
        // Type 0 is the valid Regular, while markup 0 is unknown, so the single line about value 0
        // comes from the markup.
        QTest::newRow("markup 0") << 0 << 0 << "Regular"
                                  << "TextPlain" << QStringList {"Unexpected value: 0"};
        QTest::newRow("markup 6") << 512 << 6 << "Meeting"
                                  << "TextPlain" << QStringList {"Unexpected value: 6"};
        // Only the type falls back here; the known markup 5 is kept as TextLatex.
        QTest::newRow("type 1") << 1 << 5 << "Regular"
                                << "TextLatex" << QStringList {"Unexpected value: 1"};
    }
    void createRequestEnumerations()
    {
        QFETCH(int, type);
        QFETCH(int, markup);
        QFETCH(QString, typeName);
        QFETCH(QString, markupName);
        QFETCH(QStringList, lines);
        test_support::LogCapture capture;
        // The columns are int because QTest::addColumn needs one matching type for all rows; the
        // values are narrowed to their wire widths only here.
        const CreateTextMessageRequest request =
            CreateTextMessageRequest::fromArgs(createArgs(qint16(type), qint8(markup)));
        QVERIFY(!request.isNull());
        QCOMPARE(capture.messages(), lines);
        QCOMPARE(request.toString(),
                 QStringLiteral("CreateTextMessageRequest[requestId()=12, m_roomId=7, m_parentTextMessageId=3, "
                                "m_textMessageType.name()=%1, m_textMarkupType.name()=%2, m_text=Hi, "
                                "m_properties.length()=5]")
                     .arg(typeName, markupName));
        QCOMPARE(request.properties(), QByteArray("props"));
    }

    // Seven elements are the minimum: six are refused, while an eighth is tolerated and ignored.
    void createRequestElementCount()
    {
        test_support::LogCapture capture;
        ArgList six = createArgs(0, 1);
        six.removeLast();
        const CreateTextMessageRequest refused = CreateTextMessageRequest::fromArgs(six);
        QVERIFY(refused.isNull());
        QCOMPARE(refused.toString(), QStringLiteral("CreateTextMessageRequest[Null]"));
        // Getters of a refused request still return usable defaults, here plain text for the
        // markup.
        QCOMPARE(refused.textMarkupType(), TextMarkupType(TextMarkupType::TextPlain));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Wrong args: \"%1\"").arg(six.toString())});

        // Drops the line logged for the six elements. From here to the end of the slot nothing may
        // be logged, which the last check confirms for both later requests.
        capture.clear();
        ArgList eight = createArgs(0, 1);
        eight.appendInt32(99);
        const CreateTextMessageRequest request = CreateTextMessageRequest::fromArgs(eight);
        QVERIFY(!request.isNull());
        // The surplus 99 is not stored, so writing the request again gives the seven known
        // elements only.
        QCOMPARE(request.toArgs().toByteArray(), createArgs(0, 1).toByteArray());

        // The web API builds its requests from the fields; an empty text is valid.
        const CreateTextMessageRequest empty(5, 7, 0, TextMessageType::Regular, TextMarkupType::TextPlain, QString(),
                                             QByteArray());
        // Both the text and the properties are empty here, and the trip through the argument list
        // must not turn either into a refusal.
        const CreateTextMessageRequest back = CreateTextMessageRequest::fromArgs(empty.toArgs());
        QVERIFY(!back.isNull());
        QCOMPARE(back.toString(), empty.toString());
        QCOMPARE(capture.records().size(), 0);
    }

    // The ids travel as one packed byte array of eight bytes each, lowest byte first. Bytes at the
    // end that do not fill a whole id are ignored without a log line.
    void textMessagesRequestIds_data()
    {
        QTest::addColumn<QByteArray>("idBytes");
        QTest::addColumn<QVector<qint64>>("ids");
        // Twenty bytes hold two ids and four bytes left over: 01 followed by zeros is 1, fe
        // followed by ff bytes is -2, and aabbccdd is dropped.
        QTest::newRow("two and a remainder") << QByteArray::fromHex("0100000000000000"
                                                                    "feffffffffffffff"
                                                                    "aabbccdd")
                                             << QVector<qint64> {1, -2};
        QTest::newRow("seven bytes") << QByteArray(7, '\x01') << QVector<qint64>();
        QTest::newRow("empty") << QByteArray() << QVector<qint64>();
    }
    void textMessagesRequestIds()
    {
        QFETCH(QByteArray, idBytes);
        QFETCH(QVector<qint64>, ids);
        ArgList args;
        args.appendInt32(8);
        args.appendByteArray(idBytes);
        test_support::LogCapture capture;
        const TextMessagesRequest request = TextMessagesRequest::fromArgs(args);
        QVERIFY(!request.isNull());
        QCOMPARE(request.textMessageIds(), ids);
        QCOMPARE(request.toString(),
                 QStringLiteral("TextMessagesRequest[requestId()=8, m_textMessageIds.size()=%1]").arg(ids.size()));
        // Writing packs only the ids that were read, so the first row gives back 16 of its 20
        // bytes and the seven-byte row gives none.
        QCOMPARE(element(request.toArgs(), 1), idBytes.left(8 * ids.size()));
        QCOMPARE(capture.records().size(), 0);
    }

    // Every message in the list costs its own size plus 5 bytes, and the total may reach
    // MaxReplyListBytes but not pass it. The column kept counts messages from the front.
    void textMessagesResponseCut_data()
    {
        QTest::addColumn<QVector<int>>("sizes");
        QTest::addColumn<int>("kept");
        // At four bytes below the limit the message itself would fit, but with its 5 extra bytes
        // it is one byte over, so the reply carries no message at all.
        QTest::newRow("first alone too large") << QVector<int> {TextMessageSerializer::MaxReplyListBytes - 4, 200} << 0;
        // Two messages of 4,000,000 bytes need 8,000,010 and pass the limit. The cut ends the list
        // at the first message that does not fit, so the small third one is left out too and no
        // gap appears.
        QTest::newRow("4,000,000, 4,000,000, 1,000") << QVector<int> {4000000, 4000000, 1000} << 1;
        // Two entries add 10 bytes, so 4,000,000 + (limit - 4,000,010) + 10 is exactly the limit
        // and both messages stay.
        QTest::newRow("exactly the limit")
            << QVector<int> {4000000, TextMessageSerializer::MaxReplyListBytes - 4000000 - 10} << 2;
    }
    void textMessagesResponseCut()
    {
        QFETCH(QVector<int>, sizes);
        QFETCH(int, kept);
        TextMessageList messages;
        for (int i = 0; i < sizes.size(); ++i)
            messages.append(messageOfSize(i + 1, sizes.at(i)));
        const TextMessagesResponse response(4, messages);
        test_support::LogCapture capture;
        const ArgList args = response.toArgs();
        // The reply keeps all three elements even when no message fits, so it can still be read.
        QCOMPARE(args.count(), 3);
        const QByteArray list = element(args, 1);
        QVERIFY(list.size() <= TextMessageSerializer::MaxReplyListBytes);
        // Comparing with the serialized front part shows that the cut gives a well-formed list,
        // not a byte array broken off in the middle.
        QCOMPARE(list, TextMessageSerializer::toByteArray(TextMessageList(messages.mid(0, kept))));
        QCOMPARE(element(args, 2), QByteArray());
        const int leftOut = sizes.size() - kept;
        // One warning covers the whole cut, however many messages it leaves out, and a reply that
        // fits logs nothing.
        QCOMPARE(capture.messages(), leftOut ? QStringList {CutWarning.arg(leftOut)} : QStringList());
        if (leftOut)
            QCOMPARE(capture.records().first().type, QtWarningMsg);
        // The list limit leaves room for the type, the request id, the error and the element
        // overhead, so the complete payload stays below 8 MiB.
        QVERIFY(response.toByteArray().size() < 8 * 1024 * 1024);
        // The object keeps its whole list.
        QCOMPARE(response.toString(),
                 QStringLiteral("TextMessagesResponse[requestId()=4, error()=ResponseError[m_errorCode.name()=NoError, "
                                "m_errorText=], m_textMessages.size()=%1]")
                     .arg(sizes.size()));
    }

    void textMessagesResponseReading()
    {
        ArgList two;
        two.appendInt32(6);
        // The error element is missing here, and the reply is still accepted as a success with a
        // default error.
        two.appendByteArray(samples::listForm({samples::textMessageForm(samples::textMessage(1))}));
        test_support::LogCapture capture;
        const TextMessagesResponse response = TextMessagesResponse::fromArgs(two);
        QVERIFY(!response.isNull());
        QCOMPARE(response.textMessages().size(), 1);
        QCOMPARE(response.textMessages().first().toString(), samples::textMessage(1).toString());
        QCOMPARE(response.error(), ResponseError());

        ArgList bad;
        bad.appendInt32(6);
        bad.appendByteArray(QByteArray("\x00", 1));
        QVERIFY(TextMessagesResponse::fromArgs(bad).isNull());
        // The capture has been running since before the good reply was read, so this exact list
        // also proves that reading it logged nothing. The serializer reports first, and the reply
        // then refuses its arguments.
        QCOMPARE(capture.messages(), (QStringList {QStringLiteral("Cannot create ArgList from QByteArray"),
                                                   QStringLiteral("Wrong args: \"%1\"").arg(bad.toString())}));
    }

    // Five elements are needed and later ones are ignored. The reserved element at index 3 must be
    // present, but its type is not checked.
    void latestResponseReading_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("int32Reserved");
        QTest::addColumn<bool>("valid");
        QTest::newRow("four elements") << 4 << false << false;
        QTest::newRow("Int32 element 3") << 5 << true << true;
        QTest::newRow("six elements") << 6 << false << true;
    }
    void latestResponseReading()
    {
        QFETCH(int, count);
        QFETCH(bool, int32Reserved);
        QFETCH(bool, valid);
        ArgList args;
        args.appendInt32(9);
        args.appendInt64(7);
        args.appendByteArray(samples::listForm({samples::textMessageForm(samples::textMessage(1))}));
        // The same position gets either an Int32 or an empty byte array, and both must be
        // accepted.
        if (int32Reserved)
            args.appendInt32(77);
        else
            args.appendByteArray(QByteArray());
        if (count >= 5)
            args.appendByteArray(samples::listForm({samples::attachmentForm(samples::attachment(2, 1))}));
        if (count >= 6)
            args.appendString(QStringLiteral("later"));
        test_support::LogCapture capture;
        const LatestTextMessagesInRoomResponse response = LatestTextMessagesInRoomResponse::fromArgs(args);
        QCOMPARE(response.isNull(), !valid);
        if (!valid) {
            // A refused reply logs its arguments once, and the checks after this branch apply only
            // to a reply that was read.
            QCOMPARE(capture.messages(), QStringList {QStringLiteral("Wrong args: \"%1\"").arg(args.toString())});
            return;
        }
        QCOMPARE(capture.records().size(), 0);
        QCOMPARE(
            response.toString(),
            QStringLiteral("LatestTextMessagesInRoomResponse[requestId()=9, error()=ResponseError[m_errorCode.name()="
                           "NoError, m_errorText=], m_roomId=7, m_textMessages.size()=1, m_attachments.size()=1]"));
        QCOMPARE(response.attachments().first().toString(), samples::attachment(2, 1).toString());
        // Written back, the reserved element is an empty ByteArray again.
        QCOMPARE(element(response.toArgs(), 3), QByteArray());
    }

    void latestResponseThatFitsFollowsTheTable()
    {
        // The newer message comes first here, and the reply must keep the order in which it was
        // given.
        const TextMessageList messages({samples::textMessage(102), samples::textMessage(101)});
        // An attachment of a message that the reply does not hold goes along too.
        const AttachmentList attachments({samples::attachment(9, 101), samples::attachment(10, 55)});
        // The expected form is put together element by element without using the response class,
        // so a swapped or missing element shows up in the byte comparison.
        ArgList expected;
        expected.appendInt32(32);
        expected.appendInt64(7);
        expected.appendByteArray(
            samples::listForm({samples::textMessageForm(messages.at(0)), samples::textMessageForm(messages.at(1))}));
        expected.appendByteArray(QByteArray());
        expected.appendByteArray(samples::listForm(
            {samples::attachmentForm(attachments.at(0)), samples::attachmentForm(attachments.at(1))}));
        test_support::LogCapture capture;
        const LatestTextMessagesInRoomResponse response(32, 7, messages, attachments);
        QCOMPARE(response.toArgs().toByteArray(), expected.toByteArray());
        QCOMPARE(capture.records().size(), 0);
    }

    // Ascending ids: the cut drops the oldest messages and keeps the order.
    void latestResponseIsCutWithItsAttachments()
    {
        TextMessageList messages;
        AttachmentList attachments;
        // Each message takes 505 bytes in the list, so 20000 of them need 10,100,000 bytes even
        // without attachments. That is more than 8 MiB (8,388,608), so a cut is certain.
        for (qint64 id = 1; id <= 20000; ++id) {
            messages.append(messageOfSize(id, 500));
            // Attachments in another order than their messages.
            attachments.prepend(samples::attachment(100000 + id, id));
        }
        const LatestTextMessagesInRoomResponse response(3, 7, messages, attachments);
        test_support::LogCapture capture;
        const QByteArray payload = response.toByteArray();
        QVERIFY2(payload.size() <= 8 * 1024 * 1024, qPrintable(QString::number(payload.size())));
        // The first two bytes of a payload come before the argument list and must be skipped, or
        // the rest could not be parsed.
        const ArgList args = argsOf(payload.mid(2));
        TextMessageList keptMessages;
        AttachmentList keptAttachments;
        QVERIFY(TextMessageSerializer::fromByteArray(element(args, 2), &keptMessages));
        QVERIFY(AttachmentSerializer::fromByteArray(element(args, 4), &keptAttachments));
        QVERIFY(keptMessages.size() > 0 && keptMessages.size() < messages.size());
        // The index of the oldest message kept. If 15000 messages remained, it would be 5000, and
        // that message has the id 5001.
        const int firstKept = messages.size() - keptMessages.size();
        // The newest message must survive. This is the reverse of TextMessagesResponse, which
        // keeps the front of its list.
        QCOMPARE(keptMessages.last().textMessageId(), qint64(20000));
        QSet<qint64> keptIds;
        for (int i = 0; i < keptMessages.size(); ++i) {
            // Comparing position by position proves that the kept messages are one unbroken run up
            // to the end, with none skipped in between.
            QVERIFY(keptMessages.at(i) == messages.at(firstKept + i));
            keptIds.insert(keptMessages.at(i).textMessageId());
        }
        // Each message was given one attachment, so equal counts together with the id check below
        // mean that no kept message lost its own and none of a dropped message remained.
        QCOMPARE(keptAttachments.size(), keptMessages.size());
        for (int i = 0; i < keptAttachments.size(); ++i) {
            QVERIFY(keptIds.contains(keptAttachments.at(i).textMessageId()));
            // The attachments were prepended and so have falling ids. The cut must filter that
            // list without sorting it into message order.
            if (i > 0)
                QVERIFY(keptAttachments.at(i - 1).attachmentId() > keptAttachments.at(i).attachmentId());
        }
        // The budget holds the next older message with its attachment no more.
        const qint64 used = element(args, 2).size() + element(args, 4).size();
        // Messages and attachments share one budget, so it is the sum of both lists that has to
        // stay within the limit.
        QVERIFY(used <= TextMessageSerializer::MaxReplyListBytes);
        // The cost of one more message is its size and that of its attachment, plus 5 bytes for
        // each. The attachment at index 0 belongs to message 20000 and only lends its size. This
        // guards against a cut that drops more than it has to.
        const qint64 next = 5 + TextMessageSerializer::toByteArray(messages.at(firstKept - 1)).size() + 5
                            + AttachmentSerializer::toByteArray(attachments.at(0)).size();
        QVERIFY(used + next > TextMessageSerializer::MaxReplyListBytes);
        // The warning counts messages only; the attachments that go with them are not mentioned.
        QCOMPARE(capture.messages(), QStringList {CutWarning.arg(messages.size() - keptMessages.size())});
        QCOMPARE(
            response.toString(),
            QStringLiteral("LatestTextMessagesInRoomResponse[requestId()=3, error()=ResponseError[m_errorCode.name()="
                           "NoError, m_errorText=], m_roomId=7, m_textMessages.size()=20000, "
                           "m_attachments.size()=20000]"));
    }

    // All three elements are required when reading, and the updated id is -1 for a null response
    // as well as for one built from an error.
    void updateResponse()
    {
        ArgList two;
        two.appendInt32(5);
        two.appendByteArray(QByteArray());
        test_support::LogCapture capture;
        const UpdateTextMessageResponse refused = UpdateTextMessageResponse::fromArgs(two);
        QVERIFY(refused.isNull());
        QCOMPARE(refused.updatedTextMessageId(), qint64(-1));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Wrong args: \"%1\"").arg(two.toString())});

        const ResponseError error(QStringLiteral("Access denied"));
        const UpdateTextMessageResponse failed(5, error);
        ArgList expected;
        expected.appendInt32(5);
        expected.appendByteArray(error.toByteArray());
        // The id is written even on failure, because a response of two elements would be refused
        // by the reader as shown above.
        expected.appendInt64(-1);
        QCOMPARE(failed.toArgs().toByteArray(), expected.toByteArray());
        const UpdateTextMessageResponse done(6, qint64(88));
        QCOMPARE(done.error(), ResponseError());
        QCOMPARE(done.toString(),
                 QStringLiteral("UpdateTextMessageResponse[requestId()=6, error()=ResponseError[m_errorCode.name()="
                                "NoError, m_errorText=], m_updatedTextMessageId=88]"));
        // The trip back through fromArgs() must keep the id 88 and the absence of an error.
        QCOMPARE(UpdateTextMessageResponse::fromArgs(done.toArgs()).toString(), done.toString());
    }

    void deleteRequestTextHasNoRequestId()
    {
        const DeleteTextMessageRequest request(4711, 5);
        QCOMPARE(request.toString(), QStringLiteral("DeleteTextMessageRequest[m_textMessageId=5]"));
        // The request id is missing from the text but not from the bytes, so it is checked on a
        // request that has been written and read again.
        QCOMPARE(DeleteTextMessageRequest::fromArgs(request.toArgs()).requestId(), 4711);
        ArgList wrong;
        // The second element has the wrong type for a response, which provokes the log record
        // examined below.
        wrong.appendInt32(1);
        wrong.appendInt32(5);
        test_support::LogCapture capture;
        QVERIFY(DeleteTextMessageResponse::fromArgs(wrong).isNull());
        QCOMPARE(capture.records().size(), 1);
        // Only the end of the path is compared, because the part before it depends on where the
        // sources are built. The response class shares its source file with the request.
        QVERIFY2(capture.records().first().file.endsWith(
                     QLatin1String("client_server_protocol/delete_text_message_request.cpp")),
                 qPrintable(capture.records().first().file));
        // The record must name the response's own fromArgs, so a reader of the log can tell it
        // from the request, which has the same method in the same source file.
        QVERIFY(capture.records().first().function.contains(QLatin1String("DeleteTextMessageResponse::fromArgs")));
    }

    // A delete request is answered with type 203, holding its request id 3 and the error bytes.
    // For the two requests that fetch messages the factory gives a null pointer instead.
    void errorResponsesOfTheRequests()
    {
        const ResponseError error(QStringLiteral("Access denied"));
        const QSharedPointer<NetworkMessage> response =
            NetworkMessage::createErrorResponse(DeleteTextMessageRequest(3, 5), error);
        QVERIFY(response);
        QCOMPARE(response->toByteArray(),
                 samples::payload(203, protocol_golden::requestIdAndError(3, error.toByteArray())));
        QVERIFY(!NetworkMessage::createErrorResponse(TextMessagesRequest(), error));
        QVERIFY(!NetworkMessage::createErrorResponse(LatestTextMessagesInRoomRequest(), error));
    }

    // Covers the golden payloads of text messages and of calls in one table, using the payload
    // name as the row name so that a failure points to its message.
    void goldenPayloadsRoundTripThroughTheFactory_data()
    {
        QTest::addColumn<QByteArray>("payload");
        for (const protocol_golden::GoldenPayload &golden :
             protocol_golden::textMessageGoldenPayloads() + protocol_golden::callGoldenPayloads())
            QTest::newRow(qPrintable(golden.name)) << golden.payload;
    }
    void goldenPayloadsRoundTripThroughTheFactory()
    {
        QFETCH(QByteArray, payload);
        // Only the bytes are handed over. These rows have no expected text, unlike the golden rows
        // for the change messages.
        protocol_test::checkGoldenPayload(payload);
    }
};

// Registers the class with the test runner. The moc include has to come after the class
// definition, since the generated code refers to it.
TOLVAR_TEST_CLASS(TextMessageMessagesTest)
#include "tst_text_message_messages.moc"
