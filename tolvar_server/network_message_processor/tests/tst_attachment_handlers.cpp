/*
 * Tests the attachment handlers against a running server: upload, chunk reads, state changes,
 * renaming, deletion, thumbnails and progress messages. A test opens its own World, sends requests
 * through a loopback client and compares the replies as texts with responses it builds itself;
 * then it looks at the engine and the attachment store to see what really changed. Marker
 * exchanges bound what belongs to a request, which also lets a test show that no answer came. Some
 * handlers are called directly, where the client cannot decode the answer or the permission rules
 * would stop the request first.
 */
#include "client_server_protocol/append_attachment_chunk_request.h"
#include "client_server_protocol/append_attachment_chunk_response.h"
#include "client_server_protocol/attachment_checksum_calculation_progress_broadcast.h"
#include "client_server_protocol/attachment_chunk_request.h"
#include "client_server_protocol/attachment_chunk_response.h"
#include "client_server_protocol/attachment_file_info_request.h"
#include "client_server_protocol/attachment_file_info_response.h"
#include "client_server_protocol/attachment_thumbnail_request.h"
#include "client_server_protocol/attachment_thumbnail_response.h"
#include "client_server_protocol/attachment_upload_progress_event.h"
#include "client_server_protocol/attachments_request.h"
#include "client_server_protocol/attachments_response.h"
#include "client_server_protocol/create_attachment_request.h"
#include "client_server_protocol/create_attachment_response.h"
#include "client_server_protocol/delete_attachment_request.h"
#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/rename_attachment_request.h"
#include "client_server_protocol/set_attachment_file_checksum_request.h"
#include "client_server_protocol/set_attachment_thumbnail_request.h"
#include "client_server_protocol/update_attachment_state_request.h"
#include "engine/attachment_engine.h"
#include "engine/engine_util.h"
#include "engine/text_message_engine.h"
#include "network_message_processor/impl/attachment_handlers.h"
#include "processor_fixture.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/attachment_storage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTest>

using namespace client_server_protocol;
using namespace network_message_processor_impl;
using namespace processor_test;

namespace {

// Must stay an id that no test gives to a message or an attachment; an expected log text below
// spells it out as 99.
constexpr qint64 Unknown = 99;

// Users 1 to 3 (2 an administrator) in room 1. User 1 wrote message 1
// ("text 1") and message 2 without text, user 3 message 3. Client 1 is user
// 1's, client 3 user 3's.
struct World {
    // Owns the clients, so the client pointers below are valid only as long as the World lives.
    ProcessorFixture fixture;
    LoopbackProtocolClient *client1 = nullptr;
    LoopbackProtocolClient *client3 = nullptr;
    UserSession *session1 = nullptr;
    Connection *connection1 = nullptr;

    // The room and its messages are made before the logins, so the clients start on finished data.
    // False when the database or a login failed; a test must not go on then.
    bool open()
    {
        if (!fixture.open(3))
            return false;
        fixture.sessions().addRoom(1, {1, 2, 3});
        TextMessageEngine *textMessages = fixture.engine()->textMessageEngine();
        textMessages->createTextMessage(storage_test::makeTextMessage(1, 1));
        // Message 2 copies a made message but gets a null text, so that nothing but its
        // attachments gives it content. The deletion tests depend on this.
        const TextMessage message = storage_test::makeTextMessage(2, 1);
        textMessages->createTextMessage(TextMessage(2, 1, 1, 0, message.textMessageType(), message.textMarkupType(),
                                                    QString(), message.properties(), message.createdUtcMillis(),
                                                    message.lastModifiedUtcMillis()));
        textMessages->createTextMessage(storage_test::makeTextMessage(3, 1, 3));
        client1 = fixture.logIn(1, &session1, &connection1);
        client3 = fixture.logIn(3);
        if (client1 == nullptr || client3 == nullptr)
            return false;
        // Events reach only clients that shook hands: client 3 watches the
        // room, client 1's replies stay among themselves.
        shakeHands(client3);
        return true;
    }
    static void shakeHands(LoopbackProtocolClient *client)
    {
        // The exchange waits for the marker's reply, so what a test sends next comes after the
        // handshake.
        ProcessorFixture::exchange(client, HandshakeRequest(1, 21, HostPort()));
    }
    AttachmentEngine *attachments() const { return fixture.engine()->attachmentEngine(); }
    Attachment attachment(qint64 attachmentId) const
    {
        // Asks the engine anew at each call, so a test sees the stored state and not an older
        // copy. The result is null once the attachment is deleted.
        return attachments()->findAttachmentByAttachmentId(attachmentId);
    }
    AttachmentStorage *storage() { return fixture.sessions().attachmentStorage(); }

    // A new attachment of message 1 by user 1, its checksum set: open for
    // upload. 0 when a step failed.
    qint64 openUpload(qint64 fileSize, const QByteArray &checksum)
    {
        // Uses the request ids 1 and 2 on client 1; the tests that call this go on with 3.
        const QList<Message> created =
            ProcessorFixture::exchange(client1, CreateAttachmentRequest(1, 1, 1, QStringLiteral("a.bin"), fileSize));
        if (created.size() != 1 || created.first()->type() != NetworkMessageType::CreateAttachmentResponse)
            return 0;
        // The static_cast checks nothing at run time; the comparison of the type above is what
        // makes it valid.
        const qint64 attachmentId =
            static_cast<const CreateAttachmentResponse &>(*created.first()).attachment().attachmentId();
        const QStringList checksumSet =
            ProcessorFixture::exchangeTexts(client1, SetAttachmentFileChecksumRequest(2, attachmentId, checksum));
        // An error in the reply changes its text, so this one comparison covers a missing reply
        // and a refusal alike.
        if (checksumSet != QStringList {SetAttachmentFileChecksumResponse(2, ResponseError()).toString()})
            return 0;
        return attachmentId;
    }
};

// No error for an empty text.
ResponseError errorOf(const QString &text)
{
    return text.isEmpty() ? ResponseError() : ResponseError(text);
}

// The expected reply to a chunk. Without an error text it is the success reply.
QString appended(qint32 requestId, qint64 attachmentId, const QString &errorText = QString())
{
    return AppendAttachmentChunkResponse(requestId, errorOf(errorText), attachmentId).toString();
}

// The raw digest, not its hexadecimal form. The server's verification accepts it for matching
// content, as the first row of uploadRoad shows.
QByteArray sha1(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

// The messages of the type, as texts.
QStringList textsOfType(const QList<Message> &messages, NetworkMessageType type)
{
    // Keeps the order of arrival; messages of other types are passed over, so announcements do not
    // disturb a comparison.
    QStringList texts;
    for (const Message &message : messages) {
        if (message->type() == type)
            texts << message->toString();
    }
    return texts;
}

QStringList progressTexts(const QList<Message> &messages)
{
    return textsOfType(messages, NetworkMessageType::AttachmentUploadProgressEvent);
}

QStringList broadcastTexts(const QList<Message> &messages)
{
    return textsOfType(messages, NetworkMessageType::AttachmentChecksumCalculationProgressBroadcast);
}

} // namespace

// Qt Test runs a slot once for each row that its _data partner adds. The slots open a World of
// their own, so no row sees what another one left behind.
class AttachmentHandlersTest : public QObject {
    Q_OBJECT

private slots:
    // Created, checksum set, uploaded in two chunks, verified; the room sees
    // the progress, and the file information tells where to resume.
    void uploadRoad_data()
    {
        QTest::addColumn<bool>("matching");
        // The state travels as int, a type that QFETCH can handle without registration.
        QTest::addColumn<int>("finalState");
        QTest::newRow("match") << true << int(AttachmentState::ReadyForDownloadFromServerToClient);
        QTest::newRow("mismatch") << false << int(AttachmentState::ChecksumVerificationOnServerSideMismatch);
    }
    void uploadRoad()
    {
        QFETCH(bool, matching);
        QFETCH(int, finalState);
        World world;
        QVERIFY(world.open());
        const QByteArray content("0123456789");
        const QList<Message> created = ProcessorFixture::exchange(
            world.client1, CreateAttachmentRequest(1, 1, 1, QStringLiteral("a.bin"), content.size()));
        QCOMPARE(created.size(), 1);
        const Attachment attachment = static_cast<const CreateAttachmentResponse &>(*created.first()).attachment();
        // The expected reply is built from the engine's own copy, so this also proves that the
        // attachment sent to the client is the stored one.
        QCOMPARE(created.first()->toString(),
                 CreateAttachmentResponse(1, ResponseError(), world.attachment(attachment.attachmentId())).toString());
        QCOMPARE(attachment.attachmentState(), AttachmentState(AttachmentState::Initial));
        QCOMPARE(attachment.textMessageId(), qint64(1));
        const qint64 id = attachment.attachmentId();
        // The message counts as modified, read by the requester alone.
        const TextMessage message = world.fixture.engine()->textMessageEngine()->findTextMessageByTextMessageId(1);
        // The bound is the one deleteAttachment computes as 100 * id + 1, here 100 * 1 + 1 = 101:
        // the stamp must have moved beyond it.
        QVERIFY(message.lastModifiedUtcMillis() > 101);
        QCOMPARE(message.properties().textMessageReadTimestamps().keys(), QList<qint64> {1});

        // The mismatching value is a digest of the right length, so it is accepted now and fails
        // only at the verification after the last chunk.
        const QByteArray checksum = matching ? sha1(content) : sha1("other");
        QCOMPARE(ProcessorFixture::exchangeTexts(world.client1, SetAttachmentFileChecksumRequest(2, id, checksum)),
                 QStringList {SetAttachmentFileChecksumResponse(2, ResponseError()).toString()});
        // Setting the checksum is what opens the upload: the state goes from Initial to in
        // progress without a further request.
        QCOMPARE(world.attachment(id).attachmentState(),
                 AttachmentState(AttachmentState::UploadFromClientToServerInProgress));
        // The very same checksum is sent again and still refused: what counts is that one is set,
        // not whether it differs.
        QCOMPARE(ProcessorFixture::exchangeTexts(world.client1, SetAttachmentFileChecksumRequest(3, id, checksum)),
                 QStringList {SetAttachmentFileChecksumResponse(
                                  3, ResponseError(QStringLiteral("Attachment already has checksum")))
                                  .toString()});

        // Clears what client 3 got so far, so the list read at the end begins with the first
        // chunk's progress.
        world.client3->takeMessages();
        QCOMPARE(
            texts(ProcessorFixture::exchange(world.client1, AppendAttachmentChunkRequest(4, id, 0, content.left(4)))),
            QStringList {appended(4, id)});
        // The file exists with 4 bytes, so the next chunk has to start at offset 4.
        QCOMPARE(ProcessorFixture::exchangeTexts(world.client1, AttachmentFileInfoRequest(5, id)),
                 QStringList {AttachmentFileInfoResponse(5, id, true, 4).toString()});
        // 4 of the 10 declared bytes are there; the state must not move before the declared size
        // is reached.
        QCOMPARE(world.attachment(id).attachmentState(),
                 AttachmentState(AttachmentState::UploadFromClientToServerInProgress));

        // The upload resumes where the file information says.
        const QList<Message> last =
            ProcessorFixture::exchange(world.client1, AppendAttachmentChunkRequest(6, id, 4, content.mid(4)));
        // The append succeeds in the mismatch row too: this reply speaks of the stored bytes, and
        // the verdict on the checksum shows in the state alone.
        QCOMPARE(texts(last), QStringList {appended(6, id)});
        // The verdict may come after the chunk's reply, so the state is polled while the event
        // loop keeps running.
        QTRY_COMPARE(int(world.attachment(id).attachmentState().value()), finalState);
        // Joins what client 3 already holds with what is still on its way to it up to the marker.
        const QStringList seenByRoom =
            progressTexts(world.client3->takeMessages() + ProcessorFixture::untilMarker(world.client3));
        // The event carries the total stored so far, not the size of the chunk: 4 after the first,
        // 4 + 6 = 10 after the second.
        QVERIFY(seenByRoom.contains(AttachmentUploadProgressEvent(id, 4).toString()));
        QVERIFY(seenByRoom.contains(AttachmentUploadProgressEvent(id, 10).toString()));
        QByteArray stored;
        // Asks for 100 bytes and gets the 10 there are. The content is expected in both rows, so a
        // mismatch does not remove the file.
        QVERIFY(world.storage()->attachmentChunk(id, 0, 100, &stored));
        QCOMPARE(stored, content);
    }

    // A refused chunk fails the upload; later chunks get no answer until the
    // state is 8 again.
    void refusedChunk_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QByteArray>("chunk");
        // Nothing is stored yet, so a chunk at offset 3 would leave a gap of three bytes.
        QTest::newRow("wrong offset") << qint64(3) << QByteArray("abc");
        // 11 bytes at offset 0 exceed the declared size of 10.
        QTest::newRow("overlong") << qint64(0) << QByteArray("0123456789x");
    }
    void refusedChunk()
    {
        QFETCH(qint64, offset);
        QFETCH(QByteArray, chunk);
        World world;
        QVERIFY(world.open());
        const qint64 id = world.openUpload(10, sha1("0123456789"));
        QVERIFY(id != 0);
        const QList<Message> refused =
            ProcessorFixture::exchange(world.client1, AppendAttachmentChunkRequest(3, id, offset, chunk));
        // Checked first because an empty text would turn the expected reply below into a success.
        QVERIFY(!world.storage()->lastErrorText().isEmpty());
        QCOMPARE(texts(refused), QStringList {appended(3, id, world.storage()->lastErrorText())});
        // One refused chunk is enough to leave the in-progress state, and that state is the
        // condition for accepting chunks.
        QCOMPARE(world.attachment(id).attachmentState(),
                 AttachmentState(AttachmentState::UploadFromClientToServerFailed));
        // This chunk would fit by offset and size; it is the failed state that keeps it from being
        // answered.
        QCOMPARE(ProcessorFixture::exchangeTexts(world.client1, AppendAttachmentChunkRequest(4, id, 0, "0123")),
                 QStringList());

        // Called directly because the client cannot decode this response. It puts the state back
        // to in progress, which reopens the upload.
        QCOMPARE(UpdateAttachmentStateRequestHandler::answer(
                     UpdateAttachmentStateRequest(5, id, AttachmentState::UploadFromClientToServerInProgress),
                     world.fixture.server())
                     .toString(),
                 UpdateAttachmentStateResponse(5, ResponseError()).toString());
        // Offset 0 is accepted again, so the refused chunk left no bytes in the file: had any been
        // stored, the upload would have to continue after them.
        QCOMPARE(
            texts(ProcessorFixture::exchange(world.client1, AppendAttachmentChunkRequest(6, id, 0, "0123"))).first(),
            appended(6, id));
    }

    // Empty chunks, and chunks before the checksum opened the upload, get
    // no answer and change nothing: a declared size of 0 never completes.
    void ignoredChunks()
    {
        World world;
        QVERIFY(world.open());
        // The checksum is that of no data, so it would match; what is missing is a chunk that
        // could trigger the verification.
        const qint64 empty = world.openUpload(0, sha1(QByteArray()));
        QVERIFY(empty != 0);
        QCOMPARE(
            ProcessorFixture::exchangeTexts(world.client1, AppendAttachmentChunkRequest(3, empty, 0, QByteArray())),
            QStringList());
        // 0 of 0 bytes does not count as complete: the upload stays open.
        QCOMPARE(world.attachment(empty).attachmentState(),
                 AttachmentState(AttachmentState::UploadFromClientToServerInProgress));
        // False and 0: the empty chunk did not even create a file.
        QCOMPARE(ProcessorFixture::exchangeTexts(world.client1, AttachmentFileInfoRequest(4, empty)),
                 QStringList {AttachmentFileInfoResponse(4, empty, false, 0).toString()});

        const QList<Message> created =
            ProcessorFixture::exchange(world.client1, CreateAttachmentRequest(5, 1, 1, QStringLiteral("b.bin"), 4));
        // Only created, with no checksum set, so this attachment is still in its initial state
        // when the chunk arrives.
        const qint64 initial =
            static_cast<const CreateAttachmentResponse &>(*created.first()).attachment().attachmentId();
        QCOMPARE(ProcessorFixture::exchangeTexts(world.client1, AppendAttachmentChunkRequest(6, initial, 0, "0123")),
                 QStringList());
        QCOMPARE(world.attachment(initial).attachmentState(), AttachmentState(AttachmentState::Initial));
        // The chunk was dropped before it reached the disk, not written and then disregarded.
        QCOMPARE(world.storage()->attachmentFilePathName(initial).exists(), false);
    }

    // The rows read from a file of MaxAttachmentChunkLength + 10 bytes, a little more than one
    // reply may carry.
    void chunkReads_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("expectedLength");
        QTest::addColumn<QString>("errorText");
        const QString invalid = QStringLiteral("Invalid data chunk offset or length");
        // A negative offset or length is an error, unlike a range that merely holds no data.
        QTest::newRow("offset -1") << qint64(-1) << 10 << 0 << invalid;
        QTest::newRow("length -1") << qint64(0) << -1 << 0 << invalid;
        // Asking for nothing is valid and gives empty data without an error.
        QTest::newRow("length 0") << qint64(0) << 0 << 0 << QString();
        QTest::newRow("4 MiB") << qint64(0) << MaxAttachmentChunkLength << MaxAttachmentChunkLength << QString();
        // One byte more than the limit is cut to the limit and not refused; a client has to look
        // at the length it got.
        QTest::newRow("4 MiB + 1") << qint64(0) << MaxAttachmentChunkLength + 1 << MaxAttachmentChunkLength
                                   << QString();
        // 100 bytes are asked for, but only the last 10 remain behind this offset.
        QTest::newRow("at the end") << qint64(MaxAttachmentChunkLength) << 100 << 10 << QString();
        // The offset equals the file's size, the first position without a byte: empty data, no
        // error.
        QTest::newRow("past the end") << qint64(MaxAttachmentChunkLength + 10) << 100 << 0 << QString();
    }
    void chunkReads()
    {
        QFETCH(qint64, offset);
        QFETCH(int, length);
        QFETCH(int, expectedLength);
        QFETCH(QString, errorText);
        World world;
        QVERIFY(world.open());
        // Made through the engine and filled through the store, which spares this test the
        // checksum and the upload in chunks.
        const Attachment attachment =
            world.attachments()->createAttachment(1, QStringLiteral("big.bin"), MaxAttachmentChunkLength + 10);
        QByteArray content(MaxAttachmentChunkLength + 10, Qt::Uninitialized);
        // Neighbouring bytes differ and the pattern repeats only after 256 of them, so a slice
        // shifted by a few bytes is noticed. Index 37 gives 259, stored as the byte 3.
        for (int i = 0; i < content.size(); ++i)
            content[i] = char(i * 7);
        QVERIFY(world.storage()->appendAttachmentChunk(attachment.attachmentId(), 0, content, content.size()));
        const QList<Message> replies = ProcessorFixture::exchange(
            world.client1, AttachmentChunkRequest(8, attachment.attachmentId(), offset, length));
        QCOMPARE(replies.size(), 1);
        // The empty case is kept apart because an offset of -1 is no position in the content.
        const QByteArray expected = expectedLength == 0 ? QByteArray() : content.mid(int(offset), expectedLength);
        QCOMPARE(
            replies.first()->toString(),
            AttachmentChunkResponse(8, errorOf(errorText), attachment.attachmentId(), offset, expected).toString());
        // The bytes are compared themselves, so the test does not depend on how much of them the
        // reply's text shows.
        QVERIFY(static_cast<const AttachmentChunkResponse &>(*replies.first()).data() == expected);
    }

    // The numbers in the row names are those of the target states.
    void stateRequests_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("errorText");
        // The text expected for the three targets that a client may not choose: verification in
        // progress, mismatch and ready.
        const QString serverOnly = QStringLiteral("AttachmentState can be set by the server only.");
        const int uploading = AttachmentState::UploadFromClientToServerInProgress;
        QTest::newRow("12") << uploading << int(AttachmentState::ChecksumVerificationOnServerSideInProgress)
                            << serverOnly;
        QTest::newRow("13") << uploading << int(AttachmentState::ChecksumVerificationOnServerSideMismatch)
                            << serverOnly;
        QTest::newRow("15") << uploading << int(AttachmentState::ReadyForDownloadFromServerToClient) << serverOnly;
        // Also a state of the server's verification, yet a client may set it; it is not among the
        // reserved three.
        QTest::newRow("14") << uploading << int(AttachmentState::ChecksumVerificationOnServerSideFailed) << QString();
        QTest::newRow("5") << uploading << int(AttachmentState::ChecksumCalculationOnClientSideInProgress) << QString();
        // No order of states is enforced here: an upload in progress may go back to the start.
        QTest::newRow("backwards to 1") << uploading << int(AttachmentState::Initial) << QString();
        // Ready is final, so even a target that is allowed from elsewhere is refused.
        QTest::newRow("ready") << int(AttachmentState::ReadyForDownloadFromServerToClient)
                               << int(AttachmentState::ChecksumCalculationOnClientSideInProgress)
                               << QStringLiteral("AttachmentState is in it's final state.");
        // Both refusals would apply to this row. The expected text is that of the final state, so
        // that check has to come before the one for reserved targets.
        QTest::newRow("ready, to 15") << int(AttachmentState::ReadyForDownloadFromServerToClient)
                                      << int(AttachmentState::ReadyForDownloadFromServerToClient)
                                      << QStringLiteral("AttachmentState is in it's final state.");
    }
    void stateRequests()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, errorText);
        World world;
        QVERIFY(world.open());
        const qint64 id = world.attachments()->createAttachment(1, QStringLiteral("a.bin"), 4).attachmentId();
        // Set through the engine, past the handler's rules: no request could bring the attachment
        // to ready.
        world.attachments()->setAttachmentState(id, AttachmentState::fromInt(from));
        const Attachment before = world.attachment(id);
        // The client has no class of the answer; the handler's own shows
        // the text, and one over the wire that the frame comes.
        QCOMPARE(UpdateAttachmentStateRequestHandler::answer(
                     UpdateAttachmentStateRequest(3, id, AttachmentState::fromInt(to)), world.fixture.server())
                     .toString(),
                 UpdateAttachmentStateResponse(3, errorOf(errorText)).toString());
        // Taken before the request because the answer shows up only as a frame the client could
        // not decode.
        const qint64 undecoded = world.client1->undecodedFrameCount();
        // Asks for the same change a second time. A granted change has been made by now, so this
        // request goes from the target state to itself.
        QCOMPARE(ProcessorFixture::exchangeTexts(world.client1,
                                                 UpdateAttachmentStateRequest(4, id, AttachmentState::fromInt(to))),
                 QStringList());
        // Exactly one more frame: the request was answered once.
        QCOMPARE(world.client1->undecodedFrameCount(), undecoded + 1);
        const Attachment after = world.attachment(id);
        QCOMPARE(int(after.attachmentState().value()), errorText.isEmpty() ? to : from);
        // A refusal must leave the whole attachment as it was, not just its state.
        if (!errorText.isEmpty())
            QCOMPARE(after.toString(), before.toString());
    }

    void rename_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("errorText");
        // Blanks and tabs at the ends go, the blank inside the name stays.
        QTest::newRow("trimmed") << QStringLiteral("  report 2.pdf \t") << QStringLiteral("report 2.pdf") << QString();
        // The name is judged after trimming, so one made of blanks counts as empty and the old
        // name is kept.
        QTest::newRow("blanks") << QStringLiteral(" \t ") << QStringLiteral("a.bin")
                                << QStringLiteral("Attachment filename cannot be empty");
        QTest::newRow("empty") << QString() << QStringLiteral("a.bin")
                               << QStringLiteral("Attachment filename cannot be empty");
    }
    void rename()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QFETCH(QString, errorText);
        World world;
        QVERIFY(world.open());
        const qint64 id = world.attachments()->createAttachment(1, QStringLiteral("a.bin"), 4).attachmentId();
        QCOMPARE(ProcessorFixture::exchangeTexts(world.client1, RenameAttachmentRequest(3, id, name)),
                 QStringList {RenameAttachmentResponse(3, errorOf(errorText)).toString()});
        // Read from the engine, because the reply holds no name that would show what was stored.
        QCOMPARE(world.attachment(id).fileName(), stored);
    }

    // The last attachment of a message without text takes the message with
    // it when the requester may delete the message; otherwise the message
    // only counts as modified. The rules let no requester delete an
    // attachment but not its message (user 3 may do neither): the handler,
    // called straight, keeps its own check.
    void deleteAttachment_data()
    {
        // The outcome depends on three things together: whether the message has text, whether
        // other attachments remain, and who asks.
        QTest::addColumn<qint64>("textMessageId");
        QTest::addColumn<int>("attachmentCount");
        QTest::addColumn<qint64>("requester");
        QTest::addColumn<bool>("messageDeleted");
        QTest::newRow("last of an empty message") << qint64(2) << 1 << qint64(1) << true;
        QTest::newRow("one of two") << qint64(2) << 2 << qint64(1) << false;
        QTest::newRow("message with text") << qint64(1) << 1 << qint64(1) << false;
        QTest::newRow("requester may not delete it") << qint64(2) << 1 << qint64(3) << false;
    }
    void deleteAttachment()
    {
        QFETCH(qint64, textMessageId);
        QFETCH(int, attachmentCount);
        QFETCH(qint64, requester);
        QFETCH(bool, messageDeleted);
        World world;
        QVERIFY(world.open());
        qint64 id = 0;
        // The id of the last attachment made is the one deleted; with a count of 2 the first one
        // stays on the message.
        for (int i = 0; i < attachmentCount; ++i)
            id = world.attachments()->createAttachment(textMessageId, QStringLiteral("a.bin"), 4).attachmentId();
        // The same success is expected in all rows: the reply does not tell whether the message
        // went too.
        const QString success = DeleteAttachmentResponse(3, ResponseError()).toString();
        // User 1 may delete and goes over the wire. User 3 would be stopped by the permission
        // rules, so the handler is called with that requester directly.
        if (requester == 1)
            QCOMPARE(ProcessorFixture::exchangeTexts(world.client1, DeleteAttachmentRequest(3, id)),
                     QStringList {success});
        else
            QCOMPARE(DeleteAttachmentRequestHandler::handle(DeleteAttachmentRequest(3, id), requester,
                                                            world.fixture.server())
                         .toString(),
                     success);
        // The attachment is gone in all rows, also where the message has to stay.
        QVERIFY(world.attachment(id).isNull());
        const TextMessage message =
            world.fixture.engine()->textMessageEngine()->findTextMessageByTextMessageId(textMessageId);
        QCOMPARE(message.isNull(), messageDeleted);
        if (!messageDeleted) {
            // The bound follows the message's id: 101 for message 1, 201 for message 2.
            QVERIFY(message.lastModifiedUtcMillis() > 100 * textMessageId + 1);
            // The change resets who has read the message: only the requester is left, as the one
            // who knows of it.
            QCOMPARE(message.properties().textMessageReadTimestamps().keys(), QList<qint64> {requester});
        }
    }

    // With -1 the requester's own newest message of the room, although
    // another user wrote a newer one.
    void createForNewestMessage()
    {
        World world;
        QVERIFY(world.open());
        const QList<Message> replies =
            ProcessorFixture::exchange(world.client1, CreateAttachmentRequest(3, 1, -1, QStringLiteral("c.bin"), 4));
        QCOMPARE(replies.size(), 1);
        const Attachment attachment = static_cast<const CreateAttachmentResponse &>(*replies.first()).attachment();
        // User 1 wrote messages 1 and 2 and user 3 wrote 3, so the newest of the requester's own
        // is 2.
        QCOMPARE(attachment.textMessageId(), qint64(2));
        QCOMPARE(attachment.fileName(), QStringLiteral("c.bin"));
        QCOMPARE(attachment.fileSize(), qint64(4));
    }

    void listAndThumbnails()
    {
        // The steps build on one another: the thumbnail is asked for while there is none, then
        // set, then read back.
        World world;
        QVERIFY(world.open());
        const Attachment first = world.attachments()->createAttachment(1, QStringLiteral("a.bin"), 4);
        const Attachment second = world.attachments()->createAttachment(2, QStringLiteral("b.bin"), 4);
        // Asks for attachments of two different messages in one request. Only their number is
        // checked, so the test fixes no order for the reply.
        const QList<Message> listed = ProcessorFixture::exchange(
            world.client1, AttachmentsRequest(3, {second.attachmentId(), first.attachmentId()}));
        QCOMPARE(listed.size(), 1);
        const AttachmentList attachments = static_cast<const AttachmentsResponse &>(*listed.first()).attachments();
        QCOMPARE(attachments.size(), 2);

        const qint64 id = first.attachmentId();
        const QList<Message> missing = ProcessorFixture::exchange(world.client1, AttachmentThumbnailRequest(4, id));
        QCOMPARE(missing.size(), 1);
        // Without this check an empty store text would make the comparison below expect a success.
        QVERIFY(!static_cast<const AttachmentThumbnailResponse &>(*missing.first()).error().errorText().isEmpty());
        QCOMPARE(missing.first()->toString(),
                 AttachmentThumbnailResponse(4, ResponseError(world.storage()->lastErrorText()), id, QByteArray())
                     .toString());

        // Not a complete image, just bytes to carry. The first one, 0x89, lies outside ASCII, so a
        // conversion to text on the way would show.
        const QByteArray image("\x89PNG thumbnail");
        QCOMPARE(ProcessorFixture::exchangeTexts(world.client1, SetAttachmentThumbnailRequest(5, id, image)),
                 QStringList {SetAttachmentThumbnailResponse(5, ResponseError()).toString()});
        // Storing the image also sets a flag in the attachment's properties, which tells that
        // there is a thumbnail to ask for.
        QVERIFY(world.attachment(id).properties().hasThumbnail());
        const QList<Message> got = ProcessorFixture::exchange(world.client1, AttachmentThumbnailRequest(6, id));
        QCOMPARE(got.first()->toString(), AttachmentThumbnailResponse(6, ResponseError(), id, image).toString());
        QVERIFY(static_cast<const AttachmentThumbnailResponse &>(*got.first()).thumbnailImageData() == image);

        // A write that fails is answered with the store's text, not as a
        // success, and the attachment keeps no thumbnail.
        QVERIFY(QDir().mkpath(world.storage()->attachmentThumbnailFilePathName(second.attachmentId()).filePath()));
        // A directory now stands where the thumbnail file should go, so the store cannot open that
        // path for writing.
        const QList<Message> failed =
            ProcessorFixture::exchange(world.client1, SetAttachmentThumbnailRequest(7, second.attachmentId(), image));
        QVERIFY(!world.storage()->lastErrorText().isEmpty());
        QCOMPARE(texts(failed),
                 QStringList {
                     SetAttachmentThumbnailResponse(7, ResponseError(world.storage()->lastErrorText())).toString()});
        // The flag may be set only after the write succeeded; otherwise clients would ask for an
        // image that is not there.
        QVERIFY(!world.attachment(second.attachmentId()).properties().hasThumbnail());
    }

    // The client's own checksum progress goes to the whole room, the sender
    // included.
    void checksumProgressBroadcast()
    {
        World world;
        QVERIFY(world.open());
        const qint64 id = world.attachments()->createAttachment(1, QStringLiteral("a.bin"), 4).attachmentId();
        // World::open does the handshake for client 3 alone; without one of its own, client 1
        // would not get its broadcast back.
        World::shakeHands(world.client1);
        const AttachmentChecksumCalculationProgressBroadcast broadcast(id, 3);
        // What came before the broadcast is dropped, so the list compared below holds nothing
        // older.
        world.client3->takeMessages();
        // Since its handshake client 1 also receives other events, hence the filter by type. The
        // message comes back unchanged, with the same text as the one sent.
        QCOMPARE(broadcastTexts(ProcessorFixture::exchange(world.client1, broadcast)),
                 QStringList {broadcast.toString()});
        QCOMPARE(broadcastTexts(world.client3->takeMessages() + ProcessorFixture::untilMarker(world.client3)),
                 QStringList {broadcast.toString()});
    }

    // The handlers' own answers for an attachment that the permission rules
    // let through and that is gone by then.
    void unknownAttachment()
    {
        World world;
        QVERIFY(world.open());
        // Has to exist before the handlers run, as it is asked below for what they logged.
        test_support::LogCapture log;
        // For handlers that send their reply over the connection instead of returning it: clears
        // the client, runs the handler and collects what arrives before the marker's reply.
        const auto answers = [&world](const std::function<void()> &handle) {
            world.client1->takeMessages();
            handle();
            return texts(ProcessorFixture::untilMarker(world.client1));
        };
        TolvarServer *server = world.fixture.server();
        // This fixed text names no id. Other handlers answer with attachmentNotFoundText, which is
        // given the id, so the two must not be mixed up.
        const QString noId = QStringLiteral("Attachment not found by attachmentId.");
        QCOMPARE(UpdateAttachmentStateRequestHandler::answer(
                     UpdateAttachmentStateRequest(1, Unknown, AttachmentState::Initial), server)
                     .toString(),
                 UpdateAttachmentStateResponse(1, ResponseError(noId)).toString());
        // A handler called this way is given the session and connection of client 1, so its reply
        // arrives at that client.
        QCOMPARE(answers([&] {
                     SetAttachmentFileChecksumRequestHandler::handle(SetAttachmentFileChecksumRequest(2, Unknown, "x"),
                                                                     server, world.session1, world.connection1);
                 }),
                 QStringList {SetAttachmentFileChecksumResponse(2, ResponseError(noId)).toString()});
        QCOMPARE(
            answers([&] {
                SetAttachmentThumbnailRequestHandler::handle(SetAttachmentThumbnailRequest(3, Unknown, "x"), server,
                                                             world.session1, world.connection1);
            }),
            QStringList {SetAttachmentThumbnailResponse(3, ResponseError(attachmentNotFoundText(Unknown))).toString()});
        // Neither of these two messages gets a reply for an unknown attachment, so both run in one
        // step and the client must receive nothing.
        QCOMPARE(answers([&] {
                     AttachmentFileInfoRequestHandler::handle(AttachmentFileInfoRequest(4, Unknown), server,
                                                              world.session1, world.connection1);
                     AttachmentChecksumCalculationProgressBroadcastHandler::handle(
                         AttachmentChecksumCalculationProgressBroadcast(Unknown, 1), server, world.session1,
                         world.connection1);
                 }),
                 QStringList());
        // The count is of whole messages, so the text has to equal the logged one letter for
        // letter.
        QCOMPARE(log.messages(QtCriticalMsg).count(QStringLiteral("Attachment not fount by attachmentId=99")), 2);
        // Rename, delete and create return their response, so no client is needed to read it. The
        // second argument is the requester.
        QCOMPARE(RenameAttachmentRequestHandler::handle(RenameAttachmentRequest(5, Unknown, "n"), 1, server).toString(),
                 RenameAttachmentResponse(5, ResponseError(attachmentNotFoundText(Unknown))).toString());
        QCOMPARE(DeleteAttachmentRequestHandler::handle(DeleteAttachmentRequest(6, Unknown), 1, server).toString(),
                 DeleteAttachmentResponse(6, ResponseError(attachmentNotFoundText(Unknown))).toString());
        // Here the unknown id is that of the message. The response carries no error but a null
        // attachment, so success has to be judged by the attachment.
        QCOMPARE(CreateAttachmentRequestHandler::handle(CreateAttachmentRequest(7, 1, Unknown, "n", 1), 1, server)
                     .toString(),
                 CreateAttachmentResponse(7, ResponseError(), Attachment()).toString());
        // As the response names no error, the log is where the reason can be found.
        QVERIFY(log.messages(QtCriticalMsg)
                    .contains(QStringLiteral("Attempt to create attachments for non-existent TextMessage.")));
    }

private:
    // A plain private function and not a slot, so Qt Test does not run it as a test.
    static QStringList texts(const QList<Message> &messages)
    {
        QStringList result;
        for (const Message &message : messages)
            result << message->toString();
        return result;
    }
};

// The class has Q_OBJECT inside a source file, so moc's output is included at the very end, where
// the class is already defined.
TOLVAR_TEST_CLASS(AttachmentHandlersTest)
#include "tst_attachment_handlers.moc"
