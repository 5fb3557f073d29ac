/*
 * Checks how the messages about changed text messages, typing, nudges, read timestamps, broadcasts
 * and history clearing are read from argument lists, written back and turned into text. Slots
 * ending in _data supply rows to the slot of the same name, and the golden rows tie a payload name
 * to the exact toString() it must give. The remaining slots build messages directly, through a
 * constructor or fromArgs(), and compare bytes, getters and captured log lines. A LogCapture has
 * to exist before the call it watches, since most checks also fix which lines are logged, or that
 * none are.
 */
#include "client_server_protocol/broadcast_text_message_request.h"
#include "client_server_protocol/clear_chat_history_request.h"
#include "client_server_protocol/create_text_message_response.h"
#include "client_server_protocol/nudge_event.h"
#include "client_server_protocol/send_nudge_request.h"
#include "client_server_protocol/set_text_messages_read_timestamps_request.h"
#include "client_server_protocol/text_message_created_event.h"
#include "client_server_protocol/text_message_deleted_event.h"
#include "client_server_protocol/text_message_updated_event.h"
#include "client_server_protocol/typing_state_broadcast.h"
#include "client_server_protocol/update_text_message_request.h"
#include "element_rows.h"
#include "golden_rows.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QDateTime>
#include <QTest>

#include <limits>

using namespace client_server_protocol;
using protocol_test::Elements;
namespace samples = protocol_samples;

namespace {

// The text a successful response prints for its error. Rows splice it into the expected strings,
// and createResponseFromAnError compares it with the error() of a response built from an id alone.
const QString NoError = protocol_test::noErrorText();

// Given to checkReadingRow as the callback that turns a row's type number and argument list into
// text. The template list names the message classes it may choose from, so a reading row for
// another message also needs its class added here.
QString textOf(int type, const ArgList &args)
{
    return protocol_test::fromArgsText<
        TextMessageDeletedEvent, TypingStateBroadcast, TextMessageCreatedEvent, TextMessageUpdatedEvent,
        CreateTextMessageResponse, UpdateTextMessageRequest, SendNudgeRequest, SendNudgeResponse, NudgeEvent,
        SetTextMessagesReadTimestampsRequest, SetTextMessagesReadTimestampsResponse, BroadcastTextMessageRequest,
        BroadcastTextMessageResponse, ClearChatHistoryRequest, ClearChatHistoryResponse>(type, args);
}

QList<protocol_golden::GoldenPayload> golden()
{
    return protocol_golden::textMessageChangeGoldenPayloads();
}

} // namespace

class TextMessageChangeMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void goldenPayloads_data()
    {
        // The returned callable is used once per payload, with its name and the text expected
        // after reading it.
        const auto row = protocol_test::goldenRowsOf(golden());
        // The recipients are an argument list nested inside the request as bytes. The same four
        // elements are rebuilt here so that the expected text comes from the recipients' own
        // toString() and not from a copied literal.
        const QByteArray recipients = Elements().int64Vector({41, 42}).boolean(false).int64Vector({}).boolean(true);
        row("text_message_deleted_event", "TextMessageDeletedEvent[m_textMessageId=5]");
        // The edited message id of -1 means that no message is being edited; see
        // typingWithoutEditedMessageWritesThreeElements for the bytes that go with it.
        row("typing_state_broadcast",
            "TypingStateBroadcast[m_userId=41, m_roomId=7, m_isTyping=true, m_editingTextMessageId=-1]");
        row("text_message_created_event",
            "TextMessageCreatedEvent[m_textMessage=" + samples::textMessage(5).toString() + "]");
        row("text_message_updated_event", "TextMessageUpdatedEvent[m_textMessage="
                                              + samples::textMessage(6, QStringLiteral("edited")).toString() + "]");
        row("create_text_message_response",
            "CreateTextMessageResponse[requestId()=31, error()=" + NoError + ", m_createdTextMessageId=102]");
        row("update_text_message_request",
            "UpdateTextMessageRequest[requestId()=35, m_textMessageId=5, m_textMessageType.name()=Issue, "
            "m_textMarkupType.name()=TextMarkdown, m_text=Fix *now*, m_properties.size()=3]");
        row("send_nudge_request", "SendNudgeRequest[requestId()=36, m_roomId=7, m_userIds={41, 42}]");
        row("send_nudge_response", "SendNudgeResponse[requestId()=36, error()=" + NoError + "]");
        row("nudge_event", "NudgeEvent[m_roomId=7, m_senderUserId=41]");
        row("set_text_messages_read_timestamps_request",
            "SetTextMessagesReadTimestampsRequest[requestId()=37, m_textMessageIds.size()=2, "
            "m_readTimestamps.size()=2]");
        // The one response row here that carries a real error, so it proves that code and text
        // survive reading instead of falling back to NoError.
        row("set_text_messages_read_timestamps_response",
            "SetTextMessagesReadTimestampsResponse[requestId()=37, error()=ResponseError[m_errorCode.name()="
            "CommonError, m_errorText=Access denied]]");
        row("broadcast_text_message_request",
            "BroadcastTextMessageRequest[requestId()=38, m_recipients="
                + TextMessageBroadcastRecipients::fromByteArray(recipients).toString()
                + ", m_textMessageType.name()=Regular, m_textMarkupType.name()=TextPlain, m_text=Office closed, "
                  "m_properties.length()=0]");
        row("broadcast_text_message_response", "BroadcastTextMessageResponse[requestId()=38, error()=" + NoError + "]");
        // The text shows the room and the range but no request id, although the request does carry
        // one as its first element (39 in the slots below).
        row("clear_chat_history_request", "ClearChatHistoryRequest[m_roomId=7, m_topLevelTextMessageCreatedTimeRange="
                                              + TimeRange(100, 200).toString() + "]");
        row("clear_chat_history_response", "ClearChatHistoryResponse[requestId()=39, error()=" + NoError + "]");
    }
    void goldenPayloads() { protocol_test::checkGoldenRow(); }

    // The first list names messages that stay readable when their last element is missing. Two of
    // them are shown in detail elsewhere: createdEventHasReservedElement reads an updated event
    // from one element, and the "232 no times" row reads ids without timestamps.
    void oneElementShort_data()
    {
        protocol_test::addShortRows(
            golden(),
            {"text_message_created_event", "text_message_updated_event", "set_text_messages_read_timestamps_request"},
            {"create_text_message_response"});
    }
    void oneElementShort() { protocol_test::checkShortRow(); }

    // Each row gives a type number, the elements, the expected text and the exact log lines. An
    // empty line list therefore demands that reading is silent.
    void reading_data()
    {
        protocol_test::addReadingColumns();
        const QString typing =
            QStringLiteral("TypingStateBroadcast[m_userId=41, m_roomId=7, m_isTyping=true, m_editingTextMessageId=%1]");
        // The fourth element is optional: three elements read as if -1 had been sent, without a
        // log line.
        const QByteArray three = Elements().int64(41).int64(7).boolean(true);
        QTest::newRow("52 three elements") << 52 << three << typing.arg(-1) << QStringList();
        QTest::newRow("52 edited message")
            << 52 << QByteArray(Elements().int64(41).int64(7).boolean(true).int64(5)) << typing.arg(5) << QStringList();
        // Optional does not mean lenient. A fourth element of the wrong type makes the whole
        // message null instead of counting as absent.
        const QByteArray boolFourth = Elements().int64(41).int64(7).boolean(true).boolean(false);
        QTest::newRow("52 Bool fourth") << 52 << boolFourth << "TypingStateBroadcast[Null]"
                                        << QStringList {protocol_test::wrongArgs(boolFourth)};

        // Timestamps may be absent or empty, and both give size 0. A vector that is not empty must
        // match the ids one to one, so three times for two ids are refused with a message of its
        // own.
        const QString read = QStringLiteral("SetTextMessagesReadTimestampsRequest[requestId()=37, "
                                            "m_textMessageIds.size()=2, m_readTimestamps.size()=%1]");
        QTest::newRow("232 no times") << 232 << QByteArray(Elements().int32(37).int64Vector({5, 6})) << read.arg(0)
                                      << QStringList();
        QTest::newRow("232 empty times") << 232 << QByteArray(Elements().int32(37).int64Vector({5, 6}).int64Vector({}))
                                         << read.arg(0) << QStringList();
        QTest::newRow("232 three times for two ids")
            << 232 << QByteArray(Elements().int32(37).int64Vector({5, 6}).int64Vector({1, 2, 3}))
            << "SetTextMessagesReadTimestampsRequest[Null]" << QStringList {"Wrong readTimestamps size"};
        // A wrong element type is reported with the general line about wrong arguments, not with
        // the one about the size.
        const QByteArray stringTimes = Elements().int32(37).int64Vector({5, 6}).string(QStringLiteral("1"));
        QTest::newRow("232 String times") << 232 << stringTimes << "SetTextMessagesReadTimestampsRequest[Null]"
                                          << QStringList {protocol_test::wrongArgs(stringTimes)};

        // Unreadable text-message bytes: the serializer's line first.
        const QByteArray notAList = Elements().bytes(QByteArray("\x00", 1));
        // The explicit length 1 above keeps the zero byte; built from the bare literal, the array
        // would end at the terminator and be empty.
        QTest::newRow("119 bytes not a list")
            << 119 << notAList << "TextMessageCreatedEvent[Null]"
            << QStringList {"Cannot create ArgList from QByteArray", protocol_test::wrongArgs(notAList)};
        // Here the element is not a byte array at all, so the serializer has nothing to parse and
        // only the line about wrong arguments appears.
        QTest::newRow("122 Int64") << 122 << QByteArray(Elements().int64(1)) << "TextMessageUpdatedEvent[Null]"
                                   << QStringList {protocol_test::wrongArgs(Elements().int64(1))};

        // With an age of 3600000 the range elements 100 and 200 are dropped while reading, and the
        // request holds a null range. That keeps a request read from the wire from having two
        // sources for its range.
        QTest::newRow("360 an age hides the range")
            << 360 << QByteArray(Elements().int32(39).int64(7).int64(3600000).int64(100).int64(200))
            << "ClearChatHistoryRequest[m_roomId=7, m_topLevelTextMessageCreatedTimeRange=" + TimeRange().toString()
                   + "]"
            << QStringList();
    }
    void reading() { protocol_test::checkReadingRow(textOf); }

    // Unreadable recipients are logged by their reader and mean nobody.
    void unreadableRecipientsAreNobody()
    {
        test_support::LogCapture capture;
        // Unlike an unreadable text message, which makes its event null, unreadable recipients
        // leave the request valid and are replaced by a default object.
        const BroadcastTextMessageRequest request = BroadcastTextMessageRequest::fromArgs(
            Elements().int32(38).bytes("\x01").int16(0).int8(1).string("x").bytes("").list());
        QVERIFY(!request.isNull());
        QCOMPARE(request.recipients().toString(), TextMessageBroadcastRecipients().toString());
        // The captured text includes literal quotation marks here, while the row for unreadable
        // message bytes expects the same words without them.
        QCOMPARE(capture.messages(), QStringList {"\"Cannot create ArgList from QByteArray\""});
    }

    // Only -1 leaves out the fourth element. An edited id of 0 is written as a normal Int64, so
    // the writer must compare with -1 and not test for a positive id.
    void typingWithoutEditedMessageWritesThreeElements()
    {
        QCOMPARE(TypingStateBroadcast(41, 7, true, -1).toArgs().toByteArray(),
                 QByteArray(Elements().int64(41).int64(7).boolean(true)));
        QCOMPARE(TypingStateBroadcast(41, 7, false, 0).toArgs().toByteArray(),
                 QByteArray(Elements().int64(41).int64(7).boolean(false).int64(0)));
        QCOMPARE(TypingStateBroadcast().toString(), QStringLiteral("TypingStateBroadcast[Null]"));
        // A null message reports 0 here, not the -1 that stands for no edited message, so the
        // getter alone cannot tell the two apart.
        QCOMPARE(TypingStateBroadcast().editingTextMessageId(), qint64(0));
    }

    void createdEventHasReservedElement()
    {
        const TextMessageCreatedEvent event(samples::textMessage(5));
        // The event always writes an empty byte array after the message, so its form has two
        // elements even though it holds one value.
        QCOMPARE(event.toArgs().toByteArray(),
                 QByteArray(Elements().bytes(samples::textMessageForm(samples::textMessage(5))).bytes(QByteArray())));
        test_support::LogCapture capture;
        const TextMessageUpdatedEvent oneElement = TextMessageUpdatedEvent::fromArgs(
            Elements().bytes(samples::textMessageForm(samples::textMessage(5))).list());
        QVERIFY(!oneElement.isNull());
        QCOMPARE(oneElement.textMessage().toString(), samples::textMessage(5).toString());
        QCOMPARE(capture.records().size(), 0);
    }

    // A response built from an error has no created message, and the id becomes -1 both in the
    // getter and in the bytes. The third element is still written, so the layout is the same for
    // success and failure.
    void createResponseFromAnError()
    {
        const ResponseError error(QStringLiteral("Room not found"));
        const CreateTextMessageResponse response(31, error);
        QCOMPARE(response.createdTextMessageId(), qint64(-1));
        QCOMPARE(response.toArgs().toByteArray(),
                 QByteArray(Elements().int32(31).bytes(error.toByteArray()).int64(-1)));
        QCOMPARE(CreateTextMessageResponse().createdTextMessageId(), qint64(-1));
        QCOMPARE(CreateTextMessageResponse(31, 102).error().toString(), NoError);
        // Requests that can be answered with an error response; they are passed as base pointers,
        // so the response has to be chosen from the dynamic type.
        const std::unique_ptr<Request> requests[] = {std::make_unique<SendNudgeRequest>(5, 7, QVector<qint64>()),
                                                     std::make_unique<SetTextMessagesReadTimestampsRequest>()};
        protocol_test::checkErrorResponses(requests, error);
        // For these two requests createErrorResponse() gives a null pointer, so a caller has to
        // test the result before sending it.
        QVERIFY(!NetworkMessage::createErrorResponse(ClearChatHistoryRequest(), error));
        QVERIFY(!NetworkMessage::createErrorResponse(BroadcastTextMessageRequest(), error));
    }

    // The from and to columns are sent as the range elements and are also the expected result.
    void clearedRange_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::newRow("age -1, range 100..200") << qint64(-1) << qint64(100) << qint64(200);
        // A range of 0 to 0 is a real range when the age is -1. A null range is written as two
        // zeros as well, so the age decides how the zeros are read.
        QTest::newRow("age -1, range 0..0") << qint64(-1) << qint64(0) << qint64(0);
        // The end of a range made from an age is the current time minus that age. For -max this
        // would be the current time plus max, which does not fit into qint64, and the minimum is
        // one step further. The end must stay at max instead of wrapping to a negative time.
        const qint64 max = std::numeric_limits<qint64>::max();
        QTest::newRow("age -max ends at max") << -max << qint64(0) << max;
        QTest::newRow("age min ends at max") << std::numeric_limits<qint64>::min() << qint64(0) << max;
    }
    void clearedRange()
    {
        QFETCH(qint64, age);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        test_support::LogCapture capture;
        const ClearChatHistoryRequest request =
            ClearChatHistoryRequest::fromArgs(Elements().int32(39).int64(7).int64(age).int64(from).int64(to).list());
        QCOMPARE(request.toLocalTimeTopLevelTextMessageCreatedTimeRange().toString(), TimeRange(from, to).toString());
        QVERIFY(!request.toLocalTimeTopLevelTextMessageCreatedTimeRange().isNull());
        QCOMPARE(capture.records().size(), 0);
    }

    // An age stands for everything up to that long ago: the range starts at 0 and ends at the
    // current time minus the age. The elements 5 and 9 have no effect.
    void clearedRangeOfAnAge()
    {
        const ClearChatHistoryRequest request =
            ClearChatHistoryRequest::fromArgs(Elements().int32(39).int64(7).int64(3600000).int64(5).int64(9).list());
        // The conversion reads the clock itself, so its result is bracketed by two readings. With
        // before = 10000000 and after = 10000002, an end from 6400000 to 6400002 is accepted.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const TimeRange range = request.toLocalTimeTopLevelTextMessageCreatedTimeRange();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(!range.isNull());
        QCOMPARE(range.fromUtcMillis(), qint64(0));
        QVERIFY(range.toUtcMillis() >= before - 3600000 && range.toUtcMillis() <= after - 3600000);
        // Writing keeps the relative age and not the computed end, and the dropped range goes out
        // as 0 and 0.
        QCOMPARE(request.toArgs().toByteArray(),
                 QByteArray(Elements().int32(39).int64(7).int64(3600000).int64(0).int64(0)));
    }

    // A valid request has exactly one source for the range: an age other than -1 or a range that
    // is not null. Having neither or both gives a null range and a critical log line.
    void clearedRangeWithoutOneSource_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("hasRange");
        QTest::addColumn<QString>("line");
        QTest::newRow("neither") << qint64(-1) << false << "No source of truth";
        QTest::newRow("both") << qint64(10) << true << "Two different sources of truth";
    }
    void clearedRangeWithoutOneSource()
    {
        QFETCH(qint64, age);
        QFETCH(bool, hasRange);
        QFETCH(QString, line);
        // The constructor is used because fromArgs() drops the range once an age is given, so the
        // "both" case could not be reached by reading.
        const ClearChatHistoryRequest request(39, 7, age, hasRange ? TimeRange(1, 2) : TimeRange());
        test_support::LogCapture capture;
        QVERIFY(request.toLocalTimeTopLevelTextMessageCreatedTimeRange().isNull());
        QCOMPARE(capture.messages(), QStringList {line});
        QCOMPARE(capture.records().first().type, QtCriticalMsg);
        capture.clear();
        // A null request also gives a null range but logs nothing, because it is not treated as a
        // contradiction.
        QVERIFY(ClearChatHistoryRequest().toLocalTimeTopLevelTextMessageCreatedTimeRange().isNull());
        QCOMPARE(capture.records().size(), 0);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file;
// without it the class would have no meta-object code, and Qt Test finds the slots through that.
TOLVAR_TEST_CLASS(TextMessageChangeMessagesTest)
#include "tst_text_message_change_messages.moc"
