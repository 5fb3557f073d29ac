/*
 * Checks ten attachment messages, the requests and events by which attachments are announced,
 * listed and transferred, against exact bytes, texts and log lines. Golden rows start from whole
 * payloads and go through the message factory, while reading rows start from a bare element list
 * and go through textOf to the matching class's fromArgs. The remaining tests call the classes
 * directly for what one row cannot show: a default that appears on writing, id packing, and a
 * buffer shared between clones.
 */
#include "client_server_protocol/append_attachment_chunk_request.h"
#include "client_server_protocol/attachment_checksum_calculation_progress_broadcast.h"
#include "client_server_protocol/attachment_chunk_request.h"
#include "client_server_protocol/attachment_created_event.h"
#include "client_server_protocol/attachment_deleted_event.h"
#include "client_server_protocol/attachment_file_info_request.h"
#include "client_server_protocol/attachment_thumbnail_request.h"
#include "client_server_protocol/attachment_updated_event.h"
#include "client_server_protocol/attachment_upload_progress_event.h"
#include "client_server_protocol/attachments_request.h"
#include "element_rows.h"
#include "golden_rows.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <memory>

using namespace client_server_protocol;
using protocol_test::Elements;
namespace samples = protocol_samples;

namespace {

// Serves as the callback for checkReadingRow. A class has to be in this list before a reading row
// can use its type number; otherwise the text comes back empty and the row's comparison fails.
QString textOf(int type, const ArgList &args)
{
    return protocol_test::fromArgsText<
        AttachmentDeletedEvent, AppendAttachmentChunkRequest, AttachmentUploadProgressEvent, AttachmentChunkRequest,
        AttachmentChecksumCalculationProgressBroadcast, AttachmentFileInfoRequest, AttachmentThumbnailRequest,
        AttachmentsRequest, AttachmentCreatedEvent, AttachmentUpdatedEvent>(type, args);
}

QList<protocol_golden::GoldenPayload> golden()
{
    return protocol_golden::attachmentChangeGoldenPayloads();
}

} // namespace

class AttachmentChangeMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void goldenPayloads_data()
    {
        // Each name must match a golden payload, since the check also opens the fuzz corpus seed
        // of that name. Renaming a row therefore means renaming both of those too.
        const auto row = protocol_test::goldenRowsOf(golden());
        row("attachment_deleted_event", "AttachmentDeletedEvent[m_attachmentId=9]");
        row("append_attachment_chunk_request", "AppendAttachmentChunkRequest[requestId()=131, m_attachmentId=9, "
                                               "m_chunkOffset=4096, m_chunkData.size()=5]");
        row("attachment_upload_progress_event",
            "AttachmentUploadProgressEvent[m_attachmentId=9, m_numberOfBytesDone=8192]");
        row("attachment_chunk_request",
            "AttachmentChunkRequest[requestId()=132, m_attachmentId=9, m_dataChunkOffset=0, m_dataChunkLength=4096]");
        row("attachment_checksum_calculation_progress_broadcast",
            "AttachmentChecksumCalculationProgressBroadcast[m_attachmentId=9, m_numberOfBytesDone=2048]");
        row("attachment_file_info_request", "AttachmentFileInfoRequest[requestId()=133, m_attachmentId=9]");
        row("attachment_thumbnail_request", "AttachmentThumbnailRequest[requestId()=134, m_attachmentId=9]");
        row("attachments_request", "AttachmentsRequest[requestId()=135, m_attachmentIds.size()=2]");
        row("attachment_created_event",
            "AttachmentCreatedEvent[m_attachment=" + samples::attachment(9, 101).toString() + "]");
        row("attachment_updated_event",
            "AttachmentUpdatedEvent[m_attachment=" + samples::attachment(10, 101).toString() + "]");
    }
    void goldenPayloads() { protocol_test::checkGoldenRow(); }

    // The named payload is the chunk request, whose list still reads with its fourth element gone:
    // the length then becomes 1024000, as the first reading row shows.
    void oneElementShort_data() { protocol_test::addShortRows(golden(), {"attachment_chunk_request"}); }
    void oneElementShort() { protocol_test::checkShortRow(); }

    void reading_data()
    {
        protocol_test::addReadingColumns();
        // The placeholder is the chunk length, the one field that differs between the two accepted
        // rows below.
        const QString chunk = QStringLiteral(
            "AttachmentChunkRequest[requestId()=4, m_attachmentId=17, m_dataChunkOffset=0, m_dataChunkLength=%1]");
        QTest::newRow("42 three elements")
            << 42 << QByteArray(Elements().int32(4).int64(17).int64(0)) << chunk.arg(1024000) << QStringList();
        // Elements past the fourth are skipped without a log line, so a longer list still reads
        // and keeps its length of 4096.
        QTest::newRow("42 fifth element ignored")
            << 42 << QByteArray(Elements().int32(4).int64(17).int64(0).int32(4096).int64(1)) << chunk.arg(4096)
            << QStringList();
        // A missing length gets a default, but one of the wrong type does not: Int64 4096 is
        // refused although the value would fit an Int32.
        const QByteArray int64Length = Elements().int32(4).int64(17).int64(0).int64(4096);
        QTest::newRow("42 Int64 length") << 42 << int64Length << "AttachmentChunkRequest[Null]"
                                         << QStringList {protocol_test::wrongArgs(int64Length)};
        // Ids take eight bytes each, so 20 bytes give two ids and the four left over are dropped
        // silently.
        QTest::newRow("114 20 bytes") << 114 << QByteArray(Elements().int32(1).bytes(QByteArray(20, '\x01')))
                                      << "AttachmentsRequest[requestId()=1, m_attachmentIds.size()=2]" << QStringList();
        // Empty bytes count as a default Attachment, not as a refused one, so no line is logged.
        QTest::newRow("116 empty bytes") << 116 << QByteArray(Elements().bytes(QByteArray()))
                                         << "AttachmentCreatedEvent[m_attachment=" + Attachment().toString() + "]"
                                         << QStringList();
        // The strictness works the other way as well: the byte count has to be Int64, and an Int32
        // 5 is not widened.
        const QByteArray int32Done = Elements().int64(8).int32(5);
        QTest::newRow("41 Int32 bytes done") << 41 << int32Done << "AttachmentUploadProgressEvent[Null]"
                                             << QStringList {protocol_test::wrongArgs(int32Done)};
    }
    void reading() { protocol_test::checkReadingRow(textOf); }

    void refusedAttachmentLogsTwice()
    {
        // Two bytes that do not parse as an attachment. Each event logs one line for the
        // attachment and then one for its own argument list, which makes four records for the two
        // events; index 1 is the first event's own line.
        const QByteArray elements = Elements().bytes("\x01\x02");
        test_support::LogCapture capture;
        QCOMPARE(AttachmentCreatedEvent::fromArgs(protocol_test::args(elements)).toString(),
                 QStringLiteral("AttachmentCreatedEvent[Null]"));
        QCOMPARE(AttachmentUpdatedEvent::fromArgs(protocol_test::args(elements)).toString(),
                 QStringLiteral("AttachmentUpdatedEvent[Null]"));
        QCOMPARE(capture.records().size(), 4);
        QCOMPARE(capture.messages().at(1), protocol_test::wrongArgs(elements));
        QCOMPARE(capture.records().first().type, QtCriticalMsg);
    }

    void defaultLengthIsWritten()
    {
        // Reading fills in the missing length and writing does not remember that it was missing:
        // three elements go in and four come out, so this list does not round-trip byte for byte.
        const AttachmentChunkRequest request =
            AttachmentChunkRequest::fromArgs(Elements().int32(4).int64(17).int64(0).list());
        QCOMPARE(request.dataChunkLength(), 1024000);
        QCOMPARE(request.toArgs().toByteArray(), QByteArray(Elements().int32(4).int64(17).int64(0).int32(1024000)));
    }

    void idsArePacked()
    {
        // Ids are little-endian: 01 00 .. gives 1, and 02 01 00 .. gives 0x0102, which is 258. The
        // trailing ffffffff is half an id and is dropped, so writing back yields 16 bytes rather
        // than 20.
        const AttachmentsRequest twenty = AttachmentsRequest::fromArgs(Elements()
                                                                           .int32(1)
                                                                           .bytes(QByteArray::fromHex("0100000000000000"
                                                                                                      "0201000000000000"
                                                                                                      "ffffffff"))
                                                                           .list());
        QCOMPARE(twenty.attachmentIds(), QVector<qint64>({1, 258}));
        QCOMPARE(twenty.toArgs().toByteArray(),
                 QByteArray(Elements().int32(1).bytes(QByteArray::fromHex("0100000000000000"
                                                                          "0201000000000000"))));
        QVERIFY(AttachmentsRequest::fromArgs(Elements().int32(1).bytes(QByteArray()).list()).attachmentIds().isEmpty());
    }

    void chunksAreShared()
    {
        // Equal addresses prove that clone() shares the 4096 bytes through QByteArray's implicit
        // sharing instead of copying them. constData() matters here, because a non-const data()
        // call could detach the buffer and change the address.
        const AppendAttachmentChunkRequest request(5, 9, 0, QByteArray(4096, 'c'));
        const std::unique_ptr<NetworkMessage> copy(request.clone());
        QCOMPARE(static_cast<const AppendAttachmentChunkRequest &>(*copy).chunkData().constData(),
                 request.chunkData().constData());
    }
};

// Q_OBJECT sits in a .cpp file, so the moc output has to be included below, after the class
// definition it refers to.
TOLVAR_TEST_CLASS(AttachmentChangeMessagesTest)
#include "tst_attachment_change_messages.moc"
