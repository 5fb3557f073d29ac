#include "client_server_protocol/attachment_id_to_last_modified_request.h"
#include "client_server_protocol/attachment_pages_request.h"
#include "client_server_protocol/attachment_summary_checksums_request.h"
#include "client_server_protocol/data_sync_required_event.h"
#include "client_server_protocol/text_message_id_to_last_modified_request.h"
#include "client_server_protocol/text_message_summary_checksums_request.h"
#include "client_server_protocol/user_pictures_checksum_request.h"
#include "client_server_protocol/users_to_rooms_chart_response.h"
#include "element_rows.h"
#include "golden_rows.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

using namespace client_server_protocol;
using protocol_test::Elements;

namespace {

const QString NoError = protocol_test::noErrorText();

QString textOf(int type, const ArgList &args)
{
    return protocol_test::fromArgsText<UserPicturesChecksumRequest, TextMessageSummaryChecksumsRequest,
                                       AttachmentSummaryChecksumsRequest, AttachmentPagesRequest,
                                       TextMessageIdToLastModifiedRequest, AttachmentIdToLastModifiedRequest,
                                       DataSyncRequiredEvent, UsersToRoomsChartResponse>(type, args);
}

QList<protocol_golden::GoldenPayload> golden()
{
    return protocol_golden::synchronisationRequestGoldenPayloads();
}

} // namespace

class SynchronisationRequestMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void goldenPayloads_data()
    {
        const auto row = protocol_test::goldenRowsOf(golden());
        row("user_pictures_checksum_request", "UserPicturesChecksumRequest[requestId()=91]");
        row("text_message_summary_checksums_request",
            "TextMessageSummaryChecksumsRequest[isNull()=false, requestId()=92, m_textMessagesPerPage=25]");
        row("attachment_summary_checksums_request",
            "AttachmentSummaryChecksumsRequest[requestId()=93, m_attachmentsPerPage=10]");
        row("attachment_pages_request", "AttachmentPagesRequest[requestId()=94, m_roomId=7, m_attachmentsPerPage=20]");
        row("text_message_id_to_last_modified_request", "TextMessageIdToLastModifiedRequest[requestId()=95, "
                                                        "m_roomId=7, m_textMessageIdRange=EntityIdRange[100..200]]");
        row("attachment_id_to_last_modified_request",
            "AttachmentIdToLastModifiedRequest[requestId()=96, m_roomId=7, m_attachmentIdRange=EntityIdRange[50..20]]");
        row("data_sync_required_event", "DataSyncRequiredEvent[]");
        const UsersToRoomsChart chart(41, {{41, 1000}}, {}, UserToRoomRelationMap({protocol_samples::relation(41, 7)}));
        row("users_to_rooms_chart_response",
            "UsersToRoomsChartResponse[requestId()=97, error()=" + NoError + ", m_chart=" + chart.toString() + "]");
    }
    void goldenPayloads() { protocol_test::checkGoldenRow(); }

    void oneElementShort_data()
    {
        protocol_test::addShortRows(golden(),
                                    {"text_message_summary_checksums_request", "attachment_summary_checksums_request",
                                     "attachment_pages_request", "data_sync_required_event"},
                                    {"users_to_rooms_chart_response"});
    }
    void oneElementShort() { protocol_test::checkShortRow(); }

    void reading_data()
    {
        protocol_test::addReadingColumns();
        const QString perPage = QStringLiteral(
            "TextMessageSummaryChecksumsRequest[isNull()=false, requestId()=92, m_textMessagesPerPage=%1]");
        QTest::newRow("55 one element") << 55 << QByteArray(Elements().int32(92)) << perPage.arg(10) << QStringList();
        QTest::newRow("55 two elements") << 55 << QByteArray(Elements().int32(92).int32(25)) << perPage.arg(25)
                                         << QStringList();
        QTest::newRow("55 three elements")
            << 55 << QByteArray(Elements().int32(92).int32(25).int32(30)) << perPage.arg(10) << QStringList();
        const QByteArray int64Second = Elements().int32(92).int64(25);
        QTest::newRow("55 Int64 second")
            << 55 << int64Second
            << "TextMessageSummaryChecksumsRequest[isNull()=true, requestId()=0, m_textMessagesPerPage=0]"
            << QStringList {protocol_test::wrongArgs(int64Second)};
        const QString attachments =
            QStringLiteral("AttachmentSummaryChecksumsRequest[requestId()=93, m_attachmentsPerPage=%1]");
        QTest::newRow("61 one element") << 61 << QByteArray(Elements().int32(93)) << attachments.arg(10)
                                        << QStringList();
        QTest::newRow("61 three elements")
            << 61 << QByteArray(Elements().int32(93).int32(25).int32(1)) << attachments.arg(10) << QStringList();
        const QString pages =
            QStringLiteral("AttachmentPagesRequest[requestId()=94, m_roomId=7, m_attachmentsPerPage=%1]");
        QTest::newRow("63 two elements") << 63 << QByteArray(Elements().int32(94).int64(7)) << pages.arg(10)
                                         << QStringList();
        QTest::newRow("63 four elements")
            << 63 << QByteArray(Elements().int32(94).int64(7).int32(20).int32(30)) << pages.arg(10) << QStringList();
        const QByteArray stringThird = Elements().int32(94).int64(7).string("20");
        QTest::newRow("63 String third") << 63 << stringThird << "AttachmentPagesRequest[Null]"
                                         << QStringList {protocol_test::wrongArgs(stringThird)};
        QTest::newRow("69 any list") << 69 << QByteArray(Elements().int32(1).string("x")) << "DataSyncRequiredEvent[]"
                                     << QStringList();
        const QByteArray badChart = Elements().int32(97).bytes(QByteArray("\x00", 1));
        QTest::newRow("93 chart not a list") << 93 << badChart << "UsersToRoomsChartResponse[Null]"
                                             << QStringList {"Cannot create args", protocol_test::wrongArgs(badChart)};
    }
    void reading() { protocol_test::checkReadingRow(textOf); }

    void perPageIsAlwaysWritten()
    {
        const ArgList one = Elements().int32(92).list();
        QCOMPARE(TextMessageSummaryChecksumsRequest::fromArgs(one).toArgs().toByteArray(),
                 QByteArray(Elements().int32(92).int32(10)));
        QCOMPARE(AttachmentPagesRequest::fromArgs(Elements().int32(94).int64(7).list()).toArgs().toByteArray(),
                 QByteArray(Elements().int32(94).int64(7).int32(10)));
        QCOMPARE(TextMessageSummaryChecksumsRequest().toString(),
                 QStringLiteral(
                     "TextMessageSummaryChecksumsRequest[isNull()=true, requestId()=0, m_textMessagesPerPage=0]"));
        QCOMPARE(DataSyncRequiredEvent(false).toArgs().count(), 0);
        QCOMPARE(DataSyncRequiredEvent().toString(), QStringLiteral("DataSyncRequiredEvent[Null]"));
        const TextMessageIdToLastModifiedRequest range =
            TextMessageIdToLastModifiedRequest::fromArgs(Elements().int32(95).int64(7).int64(50).int64(20).list());
        QCOMPARE(range.textMessageIdRange().firstEntityId(), qint64(50));
        QCOMPARE(range.textMessageIdRange().lastEntityId(), qint64(20));
        QVERIFY(!NetworkMessage::createErrorResponse(TextMessageSummaryChecksumsRequest(), ResponseError()));
    }
};

TOLVAR_TEST_CLASS(SynchronisationRequestMessagesTest)
#include "tst_synchronisation_request_messages.moc"
