/*
 * Tests the requests that change an issue, a text message or a meeting, and their responses.
 * Golden rows fix the text and bytes of valid messages; the tables after them fix what each class
 * makes of short lists, wrong kinds and unknown enumeration numbers. The tables name a message by
 * its type number, and textOf turns that number and a list into the text of the class that reads
 * it. Much of the checking is done by shared functions in protocol_test, for which the _data slots
 * here prepare the rows. A wrong element kind resets the whole message, while an unknown number
 * resets just its own field.
 */
#include "client_server_protocol/set_issue_assignees_request.h"
#include "client_server_protocol/set_issue_status_request.h"
#include "client_server_protocol/set_issue_type_request.h"
#include "client_server_protocol/set_meeting_date_time_duration_request.h"
#include "client_server_protocol/set_text_message_priority_request.h"
#include "client_server_protocol/set_text_message_type_request.h"
#include "client_server_protocol/set_text_message_user_reaction_request.h"
#include "element_rows.h"
#include "golden_rows.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <memory>

using namespace client_server_protocol;
using protocol_test::Elements;

namespace {

// The text of a response error that holds no error, put into the expected text of the successful
// responses.
const QString NoError = protocol_test::noErrorText();

// The class is picked from this list by its type number. The list holds seven requests with their
// responses, and a message tested through the reading tables must be in it.
QString textOf(int type, const ArgList &args)
{
    return protocol_test::fromArgsText<
        SetIssueAssigneesRequest, SetIssueAssigneesResponse, SetTextMessageUserReactionRequest,
        SetTextMessageUserReactionResponse, SetTextMessageTypeRequest, SetTextMessageTypeResponse,
        SetTextMessagePriorityRequest, SetTextMessagePriorityResponse, SetIssueTypeRequest, SetIssueTypeResponse,
        SetIssueStatusRequest, SetIssueStatusResponse, SetMeetingDateTimeDurationRequest,
        SetMeetingDateTimeDurationResponse>(type, args);
}

// Only the issue group of the golden rows, not the whole set.
QList<protocol_golden::GoldenPayload> golden()
{
    return protocol_golden::issueGoldenPayloads();
}

} // namespace

// The golden, short and reading slots hand their rows to shared checks; the later slots check by
// themselves or pass objects on.
class IssueMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void goldenPayloads_data()
    {
        // The rows are found by name, so each name below must be one of the golden set.
        const auto row = protocol_test::goldenRowsOf(golden());
        // Builds the expected text of a response without an error:
        // response("set_issue_type_response", "SetIssueTypeResponse", 85) expects
        // SetIssueTypeResponse[requestId()=85, error()=...] with the text of NoError inside.
        const auto response = [&](const char *name, const char *className, int requestId) {
            row(name, QStringLiteral("%1[requestId()=%2, error()=%3]").arg(className).arg(requestId).arg(NoError));
        };
        row("set_issue_assignees_request",
            "SetIssueAssigneesRequest[requestId()=81, m_textMessageId=5, m_issueAssigneesUserIds={41, 42}]");
        response("set_issue_assignees_response", "SetIssueAssigneesResponse", 81);
        // This class prints m_requestId where the others print requestId(). The four bytes at the
        // end are one character in UTF-8.
        row("set_text_message_user_reaction_request",
            QString::fromUtf8("SetTextMessageUserReactionRequest[m_requestId=82, m_textMessageId=5, "
                              "m_reactionUnicodeText=\xf0\x9f\x91\x8d]"));
        response("set_text_message_user_reaction_response", "SetTextMessageUserReactionResponse", 82);
        row("set_text_message_type_request",
            "SetTextMessageTypeRequest[requestId()=83, m_textMessageId=5, m_textMessageType.name()=Meeting]");
        response("set_text_message_type_response", "SetTextMessageTypeResponse", 83);
        row("set_text_message_priority_request",
            "SetTextMessagePriorityRequest[requestId()=84, m_textMessageId=5, m_textMessagePriority.name()=Critical]");
        response("set_text_message_priority_response", "SetTextMessagePriorityResponse", 84);
        row("set_issue_type_request", "SetIssueTypeRequest[requestId()=85, m_textMessageId=5, m_issueType.name()=Bug]");
        response("set_issue_type_response", "SetIssueTypeResponse", 85);
        row("set_issue_status_request",
            "SetIssueStatusRequest[requestId()=86, m_textMessageId=5, m_issueStatus.name()=Declined]");
        // Written out in full, as this golden response carries an error and the lambda above
        // covers only the successful ones.
        row("set_issue_status_response",
            "SetIssueStatusResponse[requestId()=86, error()=ResponseError[m_errorCode.name()=CommonError, "
            "m_errorText=Access denied]]");
        // The time's text is taken from DateTimeDuration itself, so this row fixes the two values
        // and not the format.
        row("set_meeting_date_time_duration_request",
            "SetMeetingDateTimeDurationRequest[requestId()=87, m_textMessageId=5, "
            "m_meetingDateTimeDuration.toDebugString()="
                + DateTimeDuration(1767225600000, 1800000).toDebugString() + "]");
        response("set_meeting_date_time_duration_response", "SetMeetingDateTimeDurationResponse", 87);
    }
    void goldenPayloads() { protocol_test::checkGoldenRow(); }

    // The reaction request is named separately because it logs in its own way: for a short list it
    // reports the element it cannot read, as the reading rows below show.
    void oneElementShort_data() { protocol_test::addShortRows(golden(), {"set_text_message_user_reaction_request"}); }
    void oneElementShort() { protocol_test::checkShortRow(); }

    void reading_data()
    {
        // Sets up the columns that the rows below fill in this order: type number, encoded
        // elements, expected text and expected log lines.
        protocol_test::addReadingColumns();
        // The ids 82 and 5 are readable, but the failure at index 2 throws them away too. The
        // result has the default values 0 and -1.
        QTest::newRow("274 Int32 reaction")
            << 274 << QByteArray(Elements().int32(82).int64(5).int32(1))
            << "SetTextMessageUserReactionRequest[m_requestId=0, m_textMessageId=-1, m_reactionUnicodeText=]"
            << QStringList {"Cannot read QString by index 2"};
        // Elements are read in order and the first one that fails is reported, so index 1 is named
        // and index 2 is not.
        QTest::newRow("274 request id alone")
            << 274 << QByteArray(Elements().int32(82))
            << "SetTextMessageUserReactionRequest[m_requestId=0, m_textMessageId=-1, m_reactionUnicodeText=]"
            << QStringList {"Cannot read qint64 by index 1"};
        // Kept in a variable because the same bytes are the input and are also quoted in the
        // expected log line.
        const QByteArray emptyTime = Elements().int32(87).int64(5).bytes(QByteArray());
        QTest::newRow("284 empty bytes") << 284 << emptyTime
                                         << "SetMeetingDateTimeDurationRequest[requestId()=0, m_textMessageId=-1, "
                                            "m_meetingDateTimeDuration.toDebugString()="
                                                + DateTimeDuration().toDebugString() + "]"
                                         << QStringList {protocol_test::wrongArgs(emptyTime)};
        // Two bytes are too few for a duration. The inner class logs the length first, then the
        // request logs its list. The empty array above gives no length line.
        const QByteArray shortTime = Elements().int32(87).int64(5).bytes("\x01\x02");
        QTest::newRow("284 two bytes") << 284 << shortTime
                                       << "SetMeetingDateTimeDurationRequest[requestId()=0, m_textMessageId=-1, "
                                          "m_meetingDateTimeDuration.toDebugString()="
                                              + DateTimeDuration().toDebugString() + "]"
                                       << QStringList {"Wrong serializedForm.length() 2",
                                                       protocol_test::wrongArgs(shortTime)};
        // The type is read as an Int16. The value 256 would fit one, so it is the element's kind
        // that is refused, not its range.
        const QByteArray int32Type = Elements().int32(83).int64(5).int32(256);
        QTest::newRow("276 Int32 type") << 276 << int32Type
                                        << "SetTextMessageTypeRequest[requestId()=0, m_textMessageId=-1, "
                                           "m_textMessageType.name()=Regular]"
                                        << QStringList {protocol_test::wrongArgs(int32Type)};
    }
    void reading() { protocol_test::checkReadingRow(textOf); }

    // Each list has the right shape and only its last number is unknown. The ids must survive,
    // unlike in the reading rows, and the field takes its default: Backlog, Task, Normal or
    // Regular.
    void unknownNumbersFallBack_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<QString>("text");
        QTest::newRow("282 status 6") << 282 << QByteArray(Elements().int32(86).int64(5).int8(6))
                                      << "SetIssueStatusRequest[requestId()=86, m_textMessageId=5, "
                                         "m_issueStatus.name()=Backlog]";
        QTest::newRow("280 type 0")
            << 280 << QByteArray(Elements().int32(85).int64(5).int8(0))
            << "SetIssueTypeRequest[requestId()=85, m_textMessageId=5, m_issueType.name()=Task]";
        QTest::newRow("278 priority 9") << 278 << QByteArray(Elements().int32(84).int64(5).int8(9))
                                        << "SetTextMessagePriorityRequest[requestId()=84, m_textMessageId=5, "
                                           "m_textMessagePriority.name()=Normal]";
        // This number is an Int16, while the three rows above use an Int8. A wrong width would be
        // refused before the number is looked at.
        QTest::newRow("276 type 1") << 276 << QByteArray(Elements().int32(83).int64(5).int16(1))
                                    << "SetTextMessageTypeRequest[requestId()=83, m_textMessageId=5, "
                                       "m_textMessageType.name()=Regular]";
    }
    void unknownNumbersFallBack()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, elements);
        QFETCH(QString, text);
        test_support::LogCapture capture;
        QCOMPARE(textOf(type, protocol_test::args(elements)), text);
        // One line for one unknown number; the message itself must not complain as well.
        QCOMPARE(capture.records().size(), 1);
        QCOMPARE(capture.records().first().type, QtCriticalMsg); // the enumerations log at critical level
        // Only the start is compared, as the rest of the line differs between the enumerations.
        QVERIFY(capture.messages().first().startsWith(QLatin1String("Unexpected ")));
    }

    // These requests print their default fields even when made without arguments. The assignees
    // request at the end is different and prints Null.
    void nullRequestsPrintTheirFields()
    {
        QCOMPARE(SetTextMessageTypeRequest().toString(),
                 QStringLiteral(
                     "SetTextMessageTypeRequest[requestId()=0, m_textMessageId=-1, m_textMessageType.name()=Regular]"));
        // The defaults are the same values that unknown numbers fall back to.
        QCOMPARE(SetIssueStatusRequest().issueStatus(), IssueStatus(IssueStatus::Backlog));
        QCOMPARE(SetIssueTypeRequest().issueType(), IssueType(IssueType::Task));
        QCOMPARE(SetTextMessagePriorityRequest().textMessagePriority(),
                 TextMessagePriority(TextMessagePriority::Normal));
        QVERIFY(SetMeetingDateTimeDurationRequest().meetingDateTimeDuration().isNull());
        // Encoding such a request works and writes the empty duration as an empty byte array.
        // Reading refuses that form, so these bytes do not make a round trip.
        QCOMPARE(SetMeetingDateTimeDurationRequest().toArgs().toByteArray(),
                 QByteArray(Elements().int32(0).int64(-1).bytes(QByteArray())));
        QCOMPARE(SetIssueAssigneesRequest().toString(), QStringLiteral("SetIssueAssigneesRequest[Null]"));
    }

    void errorResponses()
    {
        // Made from a text alone, so no error code is given here.
        const ResponseError error(QStringLiteral("No such text message"));
        // All requests have the id 5 and the text message id 1. The array owns them through the
        // base class, so the shared check can go through seven different classes in one loop.
        const std::unique_ptr<Request> requests[] = {
            std::make_unique<SetIssueAssigneesRequest>(5, 1, QVector<qint64>()),
            std::make_unique<SetTextMessageUserReactionRequest>(5, 1, QString()),
            std::make_unique<SetTextMessageTypeRequest>(5, 1, TextMessageType()),
            std::make_unique<SetTextMessagePriorityRequest>(5, 1, TextMessagePriority()),
            std::make_unique<SetIssueTypeRequest>(5, 1, IssueType()),
            std::make_unique<SetIssueStatusRequest>(5, 1, IssueStatus()),
            std::make_unique<SetMeetingDateTimeDurationRequest>(5, 1, DateTimeDuration(1, 2))};
        // Gets the whole array at once. A new request class with an error response has to be added
        // to the array to be checked here.
        protocol_test::checkErrorResponses(requests, error);
    }
};

TOLVAR_TEST_CLASS(IssueMessagesTest)
#include "tst_issue_messages.moc"
