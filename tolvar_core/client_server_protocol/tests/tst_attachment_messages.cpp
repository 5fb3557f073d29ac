/*
 * Checks the attachment messages that create, list, rename, delete and transfer attachments, plus
 * the responses to them. Reading rows turn an element list into a message and compare its text and
 * log lines; writing rows pass the list through fromArgs and toArgs and compare bytes. Both pick
 * the class by type number from one shared class list. Responses that hold just an error are
 * produced from a request by the factory, golden payloads make the full trip through it, and one
 * test makes sure that chunk and thumbnail bytes are shared between copies and stay out of texts
 * and logs.
 */
#include "client_server_protocol/append_attachment_chunk_response.h"
#include "client_server_protocol/attachment_chunk_response.h"
#include "client_server_protocol/attachment_file_info_response.h"
#include "client_server_protocol/attachment_thumbnail_response.h"
#include "client_server_protocol/attachments_response.h"
#include "client_server_protocol/create_attachment_request.h"
#include "client_server_protocol/create_attachment_response.h"
#include "client_server_protocol/delete_attachment_request.h"
#include "client_server_protocol/rename_attachment_request.h"
#include "client_server_protocol/set_attachment_file_checksum_request.h"
#include "client_server_protocol/set_attachment_thumbnail_request.h"
#include "client_server_protocol/update_attachment_state_request.h"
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

// The text of a default ResponseError, which is also what an empty error element reads as. Rows
// splice it in wherever success is expected.
const QString NoError = QStringLiteral("error()=ResponseError[m_errorCode.name()=NoError, m_errorText=]");

// A macro because a bare list of types cannot be named by an alias, and textOf and writtenBack
// must expand the same one. Each class needs a default constructor, type(), a static fromArgs,
// toString() and toArgs().
#define ATTACHMENT_MESSAGE_CLASSES \
    CreateAttachmentRequest, CreateAttachmentResponse, AttachmentsResponse, AttachmentFileInfoResponse, \
        UpdateAttachmentStateRequest, SetAttachmentFileChecksumRequest, SetAttachmentFileChecksumResponse, \
        RenameAttachmentRequest, RenameAttachmentResponse, DeleteAttachmentRequest, DeleteAttachmentResponse, \
        AppendAttachmentChunkResponse, AttachmentChunkResponse, AttachmentThumbnailResponse, \
        SetAttachmentThumbnailRequest, SetAttachmentThumbnailResponse

// A type outside the list yields an empty text, which fails the row's comparison instead of
// passing unnoticed.
QString textOf(int type, const ArgList &args)
{
    return protocol_test::fromArgsText<ATTACHMENT_MESSAGE_CLASSES>(type, args);
}

// The elements that M::fromArgs and toArgs give back, for the M of the type.
template <typename... Ms>
QByteArray writtenBack(int type, const ArgList &args)
{
    // Stays empty when no class has the type, so a row with a wrong number fails against its
    // non-empty expected bytes.
    QByteArray bytes;
    // The && lets fromArgs run for the matching class alone, so no other class can log about these
    // arguments. The trailing true ends the fold at the first match, whatever bytes were assigned.
    const bool found =
        ((int(Ms().type().value()) == type && (bytes = Ms::fromArgs(args).toArgs().toByteArray(), true)) || ...);
    Q_UNUSED(found)
    return bytes;
}

// A Bool element whose byte is not 0 or 1.
QByteArray boolByte(char byte)
{
    // Gives two raw bytes to splice between runs of Elements, so '\x02' becomes 01 02. Splicing
    // works because a list is its elements' bytes laid end to end.
    return QByteArray("\x01", 1) + byte;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its rows, so the two names of a pair must change together.
class AttachmentMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void reading_data()
    {
        protocol_test::addReadingColumns();
        // The byte form of attachment 9, shared by the rows for 113 and 115, which expect it to
        // read back silently.
        const QByteArray attachment = samples::attachmentForm(samples::attachment(9, 101));

        // The elements carry the room before the text message, while the text prints the message
        // first: 7 is the room and -1 the message id, which is kept as it is.
        const QByteArray create = Elements().int32(5).int64(7).int64(-1).string(QStringLiteral("plan.pdf")).int64(4096);
        QTest::newRow("112: latest text message") << 112 << create
                                                  << "CreateAttachmentRequest[requestId()=5, m_textMessageId=-1, "
                                                     "m_roomId=7, m_fileName=plan.pdf, m_fileSize=4096]"
                                                  << QStringList();
        // The same list without the file size. That element has no default, so the whole request
        // is refused.
        const QByteArray four = Elements().int32(5).int64(7).int64(-1).string(QStringLiteral("plan.pdf"));
        QTest::newRow("112: four elements")
            << 112 << four << "CreateAttachmentRequest[Null]" << QStringList {wrongArgs(four)};

        // An error does not push out the attachment: both are read and both are printed. The error
        // is parsed from its bytes first so that the expected text can be taken from it.
        const ResponseError clientError = ResponseError::fromByteArray(protocol_golden::errorBytes(2, "x"));
        QTest::newRow("113: client error and an attachment")
            << 113 << QByteArray(Elements().int32(7).bytes(clientError.toByteArray()).bytes(attachment))
            << "CreateAttachmentResponse[requestId()=7, error()=" + clientError.toString()
                   + ", m_attachment=" + samples::attachment(9, 101).toString() + "]"
            << QStringList();
        // Two empty elements mean no error and a default Attachment. This is accepted without a
        // log line, unlike the single zero byte in the next row.
        QTest::newRow("113: none created")
            << 113 << QByteArray(Elements().int32(7).bytes(QByteArray()).bytes(QByteArray()))
            << "CreateAttachmentResponse[requestId()=7, " + NoError + ", m_attachment=" + Attachment().toString() + "]"
            << QStringList();
        // The explicit length of 1 keeps the zero byte; without it the C string would be empty and
        // this would be the row above. The failed ArgList is logged first and the response's own
        // line last, the order checkReadingRow relies on.
        const QByteArray noAttachment = Elements().int32(7).bytes(QByteArray()).bytes(QByteArray("\x00", 1));
        QTest::newRow("113: bytes that are no attachment")
            << 113 << noAttachment << "CreateAttachmentResponse[Null]"
            << QStringList {"Cannot create ArgList from QByteArray", wrongArgs(noAttachment)};

        // This response has no error element: the list follows the request id directly, and
        // error() still reads as NoError.
        QTest::newRow("115: empty list") << 115 << QByteArray(Elements().int32(5).bytes(samples::listForm({})))
                                         << "AttachmentsResponse[requestId()=5, " + NoError
                                                + ", m_attachments.size()=0]"
                                         << QStringList();
        // The same attachment twice counts as two, so entries are not merged by id.
        QTest::newRow("115: two") << 115
                                  << QByteArray(Elements().int32(5).bytes(samples::listForm({attachment, attachment})))
                                  << "AttachmentsResponse[requestId()=5, " + NoError + ", m_attachments.size()=2]"
                                  << QStringList();
        // A Bool byte other than 0 and 1 still reads as true and logs nothing. As with 115, the
        // elements hold no error and NoError is printed.
        QTest::newRow("77: byte 2 is true")
            << 77 << QByteArray(Elements().int32(5).int64(9)) + boolByte('\x02') + QByteArray(Elements().int64(2048))
            << "AttachmentFileInfoResponse[requestId()=5, " + NoError
                   + ", m_attachmentId=9, m_isFileExistOnServer=true, m_uploadedPartSize=2048]"
            << QStringList();

        // Unknown states do not refuse the request. The state falls back to Initial and the
        // enumeration logs the line, whose "Unexpected " prefix exempts it from checkReadingRow's
        // demand that the last line come from fromArgs.
        for (const int state : {3, -1}) {
            QTest::newRow(qPrintable(QStringLiteral("74: state %1").arg(state)))
                << 74 << QByteArray(Elements().int32(5).int64(9).int8(qint8(state)))
                << "UpdateAttachmentStateRequest[requestId()=5, m_attachmentId=9, m_attachmentState.name()=Initial]"
                << QStringList {QStringLiteral("Unexpected intValue: %1").arg(state)};
        }
        QTest::newRow("74: ready") << 74 << QByteArray(Elements().int32(5).int64(9).int8(15))
                                   << "UpdateAttachmentStateRequest[requestId()=5, m_attachmentId=9, "
                                      "m_attachmentState.name()=ReadyForDownloadFromServerToClient]"
                                   << QStringList();

        // The checksum travels as raw bytes and is printed as hex. Its leading zero byte shows
        // that the value is not cut short like a C string.
        QTest::newRow("266: checksum in hex")
            << 266 << QByteArray(Elements().int32(5).int64(9).bytes(QByteArray::fromHex("00ff10")))
            << "SetAttachmentFileChecksumRequest[isNull()=false, requestId()=5, m_attachmentId=9, "
               "m_attachmentFileChecksum=00ff10]"
            << QStringList();
        // A refused request of this class prints isNull()=true with its fields at their defaults,
        // not "[Null]"; even the request id 5, which was present, shows as 0. For type 192 below,
        // the same two elements are a complete list.
        const QByteArray two = Elements().int32(5).int64(9);
        QTest::newRow("266: two elements") << 266 << two
                                           << "SetAttachmentFileChecksumRequest[isNull()=true, requestId()=0, "
                                              "m_attachmentId=0, m_attachmentFileChecksum=]"
                                           << QStringList {wrongArgs(two)};

        // An empty file name is accepted on reading. The text of this request leaves out the
        // request id.
        QTest::newRow("190: empty name") << 190 << QByteArray(Elements().int32(5).int64(9).string(QString()))
                                         << "RenameAttachmentRequest[m_attachmentId=9, m_attachmentFileName=]"
                                         << QStringList();
        QTest::newRow("192") << 192 << two << "DeleteAttachmentRequest[m_attachmentId=9]" << QStringList();
        // An error-only response still needs its error element: empty bytes mean success, but a
        // missing element is refused.
        const QByteArray idAlone = Elements().int32(5);
        QTest::newRow("193: no error element")
            << 193 << idAlone << "DeleteAttachmentResponse[Null]" << QStringList {wrongArgs(idAlone)};

        // Transfer.
        QTest::newRow("43: empty data")
            << 43 << QByteArray(Elements().int32(5).bytes(QByteArray()).int64(9).int64(0).bytes(QByteArray()))
            << "AttachmentChunkResponse[requestId()=5, " + NoError + ", m_attachmentId=9, m_offset=0, m_data.size()=0]"
            << QStringList();
        // Data that is present but empty makes a valid chunk of size 0, as in the row above,
        // whereas a missing data element refuses the list.
        const QByteArray noData = Elements().int32(5).bytes(QByteArray()).int64(9).int64(0);
        QTest::newRow("43: four elements")
            << 43 << noData << "AttachmentChunkResponse[Null]" << QStringList {wrongArgs(noData)};
        QTest::newRow("40: no error") << 40 << QByteArray(Elements().int32(5).bytes(QByteArray()).int64(9))
                                      << "AppendAttachmentChunkResponse[requestId()=5, " + NoError
                                             + ", m_attachmentId=9]"
                                      << QStringList();
        const QByteArray commonError = protocol_golden::errorBytes(1, QStringLiteral("Disk full"));
        // Extra elements are ignored on reading; the "fourth left out" row of writingBack shows
        // that they are not kept either.
        QTest::newRow("40: a fourth element")
            << 40 << QByteArray(Elements().int32(5).bytes(commonError).int64(9).string(QStringLiteral("more")))
            << "AppendAttachmentChunkResponse[requestId()=5, error()=ResponseError[m_errorCode.name()=CommonError, "
               "m_errorText=Disk full], m_attachmentId=9]"
            << QStringList();
        // An empty image is a valid request with length 0. The refused request in the next row
        // also prints length 0, so isNull() is what tells the two apart.
        QTest::newRow("137: empty image") << 137 << QByteArray(Elements().int32(5).int64(9).bytes(QByteArray()))
                                          << "SetAttachmentThumbnailRequest[isNull()=false, requestId()=5, "
                                             "m_attachmentId=9, m_thumbnailImageData.length()=0]"
                                          << QStringList();
        // The image has to be a byte array; a String of the same content is not converted.
        const QByteArray stringImage = Elements().int32(5).int64(9).string(QStringLiteral("img"));
        QTest::newRow("137: String image") << 137 << stringImage
                                           << "SetAttachmentThumbnailRequest[isNull()=true, requestId()=0, "
                                              "m_attachmentId=0, m_thumbnailImageData.length()=0]"
                                           << QStringList {wrongArgs(stringImage)};
        // The text gives just the length, so even a large image adds a few characters to it.
        QTest::newRow("111: 4,096 bytes")
            << 111 << QByteArray(Elements().int32(5).bytes(QByteArray()).int64(9).bytes(QByteArray(4096, '\x7f')))
            << "AttachmentThumbnailResponse[requestId()=5, " + NoError
                   + ", m_attachmentId=9, m_thumbnailImageData.length()=4096]"
            << QStringList();
    }
    void reading() { protocol_test::checkReadingRow(&textOf); }

    void writingBack_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<QByteArray>("written");
        // -1 is written back unchanged; reading does not replace it with a real message id.
        const QByteArray create = Elements().int32(5).int64(7).int64(-1).string(QStringLiteral("a")).int64(1);
        QTest::newRow("112: -1 stays") << 112 << create << create;
        // Error and attachment are both written, even though the error is set.
        const QByteArray created = Elements()
                                       .int32(7)
                                       .bytes(protocol_golden::errorBytes(2, QStringLiteral("x")))
                                       .bytes(samples::attachmentForm(samples::attachment(9, 101)));
        QTest::newRow("113: three elements") << 113 << created << created;
        // Two elements in and two out: toArgs adds no error element to this response.
        const QByteArray empty = Elements().int32(5).bytes(samples::listForm({}));
        QTest::newRow("115: two elements") << 115 << empty << empty;
        const QByteArray appended =
            Elements().int32(5).bytes(protocol_golden::errorBytes(1, QStringLiteral("Disk full"))).int64(9);
        QTest::newRow("40: common error") << 40 << appended << appended;
        // Reading drops the added Bool, so what is written equals the three-element list and not
        // the input.
        QTest::newRow("40: fourth left out") << 40 << QByteArray(appended + Elements().boolean(true)) << appended;
        // The empty error element comes back empty, so NoError is written as no bytes. The nonzero
        // offset 512 would expose a chunk whose position was lost.
        const QByteArray chunk = Elements().int32(5).bytes(QByteArray()).int64(9).int64(512).bytes("chunk");
        QTest::newRow("43") << 43 << chunk << chunk;
    }
    void writingBack()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, elements);
        QFETCH(QByteArray, written);
        // Opened before the list is read, so that the count below covers reading and writing: each
        // row here must be a list its class accepts in silence.
        test_support::LogCapture capture;
        QCOMPARE(writtenBack<ATTACHMENT_MESSAGE_CLASSES>(type, protocol_test::args(elements)), written);
        QCOMPARE(capture.records().size(), 0);
    }

    // The error-only responses, from the error-response factory, and the
    // file that logs their refused lists.
    void errorOnlyResponses_data()
    {
        QTest::addColumn<int>("responseType");
        QTest::addColumn<int>("requestType");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("source");
        // The request id must be 3, the value checkErrorOnlyResponse expects in the response. The
        // list serves three requests: 266 and 137 read the empty bytes as checksum and image,
        // while the delete request needs the first two elements alone.
        const QByteArray idAndBytes = Elements().int32(3).int64(9).bytes(QByteArray());
        // With the empty source, the helper expects the factory to build nothing from the bytes of
        // 75. The state has to be one the enumeration knows, because a fallback line would break
        // the helper's check for an empty log.
        QTest::newRow("75") << 75 << 74 << QByteArray(Elements().int32(3).int64(9).int8(8)) << QString();
        // The source names the request's file, since that is where the response's fromArgs logs
        // from. Moving a response to a file of its own means changing its row.
        QTest::newRow("267") << 267 << 266 << idAndBytes << "set_attachment_file_checksum_request.cpp";
        QTest::newRow("191") << 191 << 190 << QByteArray(Elements().int32(3).int64(9).string(QStringLiteral("a")))
                             << "rename_attachment_request.cpp";
        QTest::newRow("193") << 193 << 192 << idAndBytes << "delete_attachment_request.cpp";
        QTest::newRow("138") << 138 << 137 << idAndBytes << "set_attachment_thumbnail_request.cpp";
    }
    void errorOnlyResponses()
    {
        QFETCH(int, responseType);
        QFETCH(int, requestType);
        QFETCH(QByteArray, request);
        QFETCH(QString, source);
        protocol_test::checkErrorOnlyResponse(requestType, request, responseType, source,
                                              ResponseError(QStringLiteral("Access denied")));
    }

    void chunkBytesAreSharedAndNeverShown()
    {
        // The sentinel replaces as many bytes as it has itself, so the size stays 1024000 as the
        // text below expects. The buffer must be finished before any message takes it, because a
        // later write would detach it and the addresses would differ.
        QByteArray data(1024000, '\x11');
        const QByteArray sentinel = QByteArrayLiteral("CHUNK-SENTINEL-9a4e");
        data.replace(4096, sentinel.size(), sentinel);
        const AttachmentChunkResponse response(5, ResponseError(), 9, 0, data);
        const AttachmentChunkResponse copy(response);
        const std::unique_ptr<NetworkMessage> clone(response.clone());
        // Equal addresses show that neither the copy constructor nor clone() duplicates the
        // megabyte. constData() reads the address without detaching.
        QCOMPARE(copy.data().constData(), data.constData());
        QCOMPARE(static_cast<const AttachmentChunkResponse &>(*clone).data().constData(), data.constData());
        QCOMPARE(response.toString(), "AttachmentChunkResponse[requestId()=5, " + NoError
                                          + ", m_attachmentId=9, m_offset=0, "
                                            "m_data.size()=1024000]");

        // Refused lists log the list's text, which abbreviates byte arrays.
        test_support::LogCapture capture;
        // Each list is refused for one String where an Int64 belongs, with the data left intact,
        // so the logged line is made from a list that really holds the sentinel.
        const QByteArray chunk =
            Elements().int32(5).bytes(QByteArray()).int64(9).string(QStringLiteral("0")).bytes(data);
        const QByteArray thumbnail = Elements().int32(5).bytes(QByteArray()).string(QStringLiteral("9")).bytes(data);
        const QByteArray setThumbnail = Elements().int32(5).string(QStringLiteral("9")).bytes(data);
        QVERIFY(AttachmentChunkResponse::fromArgs(protocol_test::args(chunk)).isNull());
        QVERIFY(AttachmentThumbnailResponse::fromArgs(protocol_test::args(thumbnail)).isNull());
        QVERIFY(SetAttachmentThumbnailRequest::fromArgs(protocol_test::args(setThumbnail)).isNull());
        // One line for each refused list. Checking the count first keeps the leak search from
        // passing on an empty log.
        QCOMPARE(capture.records().size(), 3);
        QString leak = protocol_test::leakIn(capture, sentinel);
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
        // The accepted messages are covered as well: both texts are joined so that a single search
        // finds the sentinel in either.
        const AttachmentThumbnailResponse shown(5, ResponseError(), 9, data);
        leak = protocol_test::leakIn(shown.toString() + SetAttachmentThumbnailRequest(5, 9, data).toString(), sentinel);
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
    }

    void goldenPayloadsRoundTripThroughTheFactory_data()
    {
        // There is no text column, because these rows check bytes alone; the expected texts are
        // covered by the reading rows. The row name must equal the corpus file's name, which is
        // looked up by the current data tag.
        QTest::addColumn<QByteArray>("payload");
        for (const protocol_golden::GoldenPayload &golden : protocol_golden::attachmentGoldenPayloads())
            QTest::newRow(qPrintable(golden.name)) << golden.payload;
    }
    void goldenPayloadsRoundTripThroughTheFactory()
    {
        QFETCH(QByteArray, payload);
        // Leaving out the text passes a null QString, which skips the comparison with a fixed text
        // but still compares the clone's text with the message's.
        protocol_test::checkGoldenPayload(payload);
    }
};

TOLVAR_TEST_CLASS(AttachmentMessagesTest)
#include "tst_attachment_messages.moc"
