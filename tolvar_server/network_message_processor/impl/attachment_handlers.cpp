/*
 * Answers the clients' requests about attachments: the records go through the AttachmentEngine,
 * the file bytes and thumbnails through the AttachmentStorage. Some handlers return their response
 * to the caller, the others send it over the connection themselves, and a few requests end without
 * an answer. An upload runs through several of them: the record is created, setting its checksum
 * puts it into the upload state, chunks are appended, and the chunk that reaches the declared size
 * starts the server's checksum verification. The attachment's stored state is what ties these
 * steps together, since each request looks the record up anew.
 */
#include "network_message_processor/impl/attachment_handlers.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>

#include "client_server_protocol/append_attachment_chunk_response.h"
#include "client_server_protocol/attachment_chunk_response.h"
#include "client_server_protocol/attachment_file_info_response.h"
#include "client_server_protocol/attachment_thumbnail_response.h"
#include "client_server_protocol/delete_text_message_request.h"
#include "engine/attachment_engine.h"
#include "engine/engine.h"
#include "engine/engine_util.h"
#include "engine/text_message_engine.h"
#include "network_message_processor/impl/permission_checker.h"
#include "permission_watchers/permission.h"
#include "tolvar_server_core/attachment_checksum_calculator.h"
#include "tolvar_server_core/attachment_storage.h"
#include "tolvar_server_core/attachment_upload_progress_event_sender.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_list.h"
#include "tolvar_server_core/connection_selector.h"
#include "tolvar_server_core/tolvar_server.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

// The state request's and the checksum request's text, without the id.
const char AttachmentNotFoundNoIdText[] = "Attachment not found by attachmentId.";

// The stored attachment with the given fields, modified now.
Attachment changed(const Attachment &stored, AttachmentState state, const QString &fileName,
                   const QByteArray &fileChecksum, const AttachmentProperties &properties)
{
    // Ids, room, file size and creation time are taken over from the stored record, so an update
    // made through this function cannot alter them. The caller passes the stored value for each
    // other field it wants to keep.
    return Attachment(stored.attachmentId(), stored.textMessageId(), stored.roomId(), state, fileName,
                      stored.fileSize(), fileChecksum, properties, stored.createdUtcMillis(),
                      QDateTime::currentMSecsSinceEpoch());
}

Attachment findAttachment(TolvarServer *server, qint64 attachmentId)
{
    return server->engine()->attachmentEngine()->findAttachmentByAttachmentId(attachmentId);
}

// Logs the unknown attachment of a request that gets no answer for it.
Attachment findAttachmentOrLog(TolvarServer *server, qint64 attachmentId)
{
    const Attachment attachment = findAttachment(server, attachmentId);
    if (attachment.isNull())
        qCritical().noquote() << QStringLiteral("Attachment not fount by attachmentId=%1").arg(attachmentId);
    return attachment;
}

// Takes the message by value: the mark is set on a copy, and only updateTextMessage() brings it
// into the engine.
void markModifiedBy(TextMessageEngine *textMessages, TextMessage textMessage, qint64 userId)
{
    textMessage.markModifiedBy(userId);
    textMessages->updateTextMessage(textMessage);
}

// The states that only the server's checksum verification sets: a client
// setting them would publish a file nobody verified.
bool isServerState(AttachmentState state)
{
    // A new state that only the server may set has to be added here, or
    // UpdateAttachmentStateRequestHandler will accept it from clients.
    return state == AttachmentState::ChecksumVerificationOnServerSideInProgress
           || state == AttachmentState::ChecksumVerificationOnServerSideMismatch
           || state == AttachmentState::ReadyForDownloadFromServerToClient;
}

} // namespace

// Attaches a file record to a text message that already exists; the file's bytes come later in
// chunks. When either the message or the new record is missing, the answer carries a null
// Attachment, and that is how the client can tell.
CreateAttachmentResponse CreateAttachmentRequestHandler::handle(const CreateAttachmentRequest &request, qint64 userId,
                                                                TolvarServer *server)
{
    Engine *engine = server->engine();
    TextMessageEngine *textMessages = engine->textMessageEngine();
    // An id of -1 stands for the user's own last message in the room, so a client can attach to a
    // message whose id it does not know yet. With any other id the request's room is not looked
    // at.
    const TextMessage textMessage = request.textMessageId() == -1
                                        ? textMessages->lastTextMessageByUserIdAndRoomId(userId, request.roomId())
                                        : textMessages->findTextMessageByTextMessageId(request.textMessageId());
    if (textMessage.isNull()) {
        qCritical() << "Attempt to create attachments for non-existent TextMessage.";
        return CreateAttachmentResponse(request.requestId(), ResponseError(), Attachment());
    }
    const Attachment attachment = engine->attachmentEngine()->createAttachment(textMessage.textMessageId(),
                                                                               request.fileName(), request.fileSize());
    if (attachment.isNull()) {
        qCritical() << "Cannot create Attachment.";
        return CreateAttachmentResponse(request.requestId(), ResponseError(), Attachment());
    }
    // Done only after the attachment exists, so a failed creation leaves the message unmodified.
    markModifiedBy(textMessages, textMessage, userId);
    return CreateAttachmentResponse(request.requestId(), ResponseError(), attachment);
}

RenameAttachmentResponse RenameAttachmentRequestHandler::handle(const RenameAttachmentRequest &request, qint64,
                                                                TolvarServer *server)
{
    const Attachment stored = findAttachment(server, request.attachmentId());
    if (stored.isNull())
        return RenameAttachmentResponse(request.requestId(),
                                        ResponseError(attachmentNotFoundText(request.attachmentId())));
    // Trimming comes before the test, so a name of blanks only is refused as empty, while " a.txt
    // " is stored as "a.txt".
    const QString fileName = request.attachmentFileName().trimmed();
    if (fileName.isEmpty())
        return RenameAttachmentResponse(request.requestId(),
                                        ResponseError(QStringLiteral("Attachment filename cannot be empty")));
    // Only the record's name changes. The storage is not involved, as it finds files by attachment
    // id.
    server->engine()->attachmentEngine()->updateAttachment(
        changed(stored, stored.attachmentState(), fileName, stored.fileChecksum(), stored.properties()));
    return RenameAttachmentResponse(request.requestId(), ResponseError());
}

// Deletes the attachment and then settles what becomes of its text message. For a message without
// text that has two attachments, deleting the first leaves one, so the message is only marked as
// modified; deleting the second leaves nothing, so the message goes too if the user may delete it.
DeleteAttachmentResponse DeleteAttachmentRequestHandler::handle(const DeleteAttachmentRequest &request, qint64 userId,
                                                                TolvarServer *server)
{
    const Attachment stored = findAttachment(server, request.attachmentId());
    if (stored.isNull())
        return DeleteAttachmentResponse(request.requestId(),
                                        ResponseError(attachmentNotFoundText(request.attachmentId())));
    Engine *engine = server->engine();
    TextMessageEngine *textMessages = engine->textMessageEngine();
    const TextMessage textMessage = textMessages->findTextMessageByTextMessageId(stored.textMessageId());
    // Has to come before the selection below, which would otherwise still find this attachment and
    // never see the message as empty.
    engine->attachmentEngine()->deleteAttachmentByAttachmentId(stored.attachmentId());
    // With no message left there is nothing to delete or mark, and the attachment itself is
    // already gone, so this counts as success.
    if (textMessage.isNull())
        return DeleteAttachmentResponse(request.requestId(), ResponseError());
    // The right to delete an attachment does not imply the right to delete the message, so the
    // checker is asked as if the user had sent a DeleteTextMessageRequest. That request is never
    // sent or answered; its request id of 0 is just a filler.
    const bool mayDeleteTextMessage = PermissionChecker(userId, engine)
                                          .checkPermission(DeleteTextMessageRequest(0, textMessage.textMessageId()))
                                          .isGranted();
    // A user without that permission leaves an empty message behind, marked as modified.
    if (textMessage.text().isEmpty()
        && engine->attachmentEngine()->selectAttachmentsByTextMessageId(textMessage.textMessageId()).isEmpty()
        && mayDeleteTextMessage)
        textMessages->deleteTextMessageByTextMessageId(textMessage.textMessageId());
    else
        markModifiedBy(textMessages, textMessage, userId);
    return DeleteAttachmentResponse(request.requestId(), ResponseError());
}

AttachmentsResponse AttachmentsRequestHandler::handle(const AttachmentsRequest &request, qint64, TolvarServer *server)
{
    return AttachmentsResponse(
        request.requestId(),
        server->engine()->attachmentEngine()->selectAttachmentsByAttachmentIds(request.attachmentIds()));
}

// Builds the answer without needing a connection; handle() only sends it. The order of the tests
// matters: the null test comes before the stored state is read, and an attachment that is ready
// for download refuses every change, whatever state is asked for. A failed upload matches none of
// the refusals, so a client can set it back to UploadFromClientToServerInProgress.
UpdateAttachmentStateResponse UpdateAttachmentStateRequestHandler::answer(const UpdateAttachmentStateRequest &request,
                                                                          TolvarServer *server)
{
    const Attachment stored = findAttachment(server, request.attachmentId());
    ResponseError error;
    if (stored.isNull())
        error = ResponseError(QString::fromLatin1(AttachmentNotFoundNoIdText));
    else if (stored.attachmentState() == AttachmentState::ReadyForDownloadFromServerToClient)
        error = ResponseError(QStringLiteral("AttachmentState is in it's final state."));
    else if (isServerState(request.attachmentState()))
        error = ResponseError(QStringLiteral("AttachmentState can be set by the server only."));
    else
        server->engine()->attachmentEngine()->updateAttachment(
            changed(stored, request.attachmentState(), stored.fileName(), stored.fileChecksum(), stored.properties()));
    return UpdateAttachmentStateResponse(request.requestId(), error);
}

void UpdateAttachmentStateRequestHandler::handle(const UpdateAttachmentStateRequest &request, TolvarServer *server,
                                                 UserSession *, Connection *connection)
{
    connection->sendToClient(answer(request, server));
}

// Stores the checksum the client claims for its file and moves the attachment to
// UploadFromClientToServerInProgress, the one state in which AppendAttachmentChunkRequestHandler
// takes chunks. A checksum that is already stored is not replaced, so the value to verify against
// stays the same during the upload.
void SetAttachmentFileChecksumRequestHandler::handle(const SetAttachmentFileChecksumRequest &request,
                                                     TolvarServer *server, UserSession *, Connection *connection)
{
    const Attachment stored = findAttachment(server, request.attachmentId());
    ResponseError error;
    if (stored.isNull())
        error = ResponseError(QString::fromLatin1(AttachmentNotFoundNoIdText));
    else if (!stored.fileChecksum().isEmpty())
        error = ResponseError(QStringLiteral("Attachment already has checksum"));
    else
        // Its form is not checked: the verification compares it with the
        // stored file's.
        server->engine()->attachmentEngine()->updateAttachment(
            changed(stored, AttachmentState::UploadFromClientToServerInProgress, stored.fileName(),
                    request.attachmentFileChecksum(), stored.properties()));
    connection->sendToClient(SetAttachmentFileChecksumResponse(request.requestId(), error));
}

// Appends one chunk, answers the client, and then moves the attachment on: to failed when the
// storage refused the chunk, or to verification when the file is complete.
void AppendAttachmentChunkRequestHandler::handle(const AppendAttachmentChunkRequest &request, TolvarServer *server,
                                                 UserSession *, Connection *connection)
{
    const Attachment attachment = findAttachment(server, request.attachmentId());
    // These requests are dropped without an answer, so a client must not wait for one. This also
    // catches the chunks still on their way after an upload has failed or been completed, as the
    // state has changed by then.
    if (attachment.isNull()
        || server->engine()->textMessageEngine()->findTextMessageByTextMessageId(attachment.textMessageId()).isNull()
        || attachment.attachmentState() != AttachmentState::UploadFromClientToServerInProgress
        || request.chunkData().isEmpty())
        return;
    AttachmentStorage *storage = server->attachmentStorage();
    const qint64 attachmentId = attachment.attachmentId();
    const bool appended =
        storage->appendAttachmentChunk(attachmentId, request.chunkOffset(), request.chunkData(), attachment.fileSize());
    // The client is answered before the state changes, so the answer is sent ahead of anything
    // that the new state or the verification sets off.
    connection->sendToClient(AppendAttachmentChunkResponse(
        request.requestId(), appended ? ResponseError() : ResponseError(storage->lastErrorText()), attachmentId));
    AttachmentEngine *attachments = server->engine()->attachmentEngine();
    if (!appended) {
        // Ends this upload: later chunks fail the state test above until the state is set back.
        attachments->setAttachmentState(attachmentId, AttachmentState::UploadFromClientToServerFailed);
        return;
    }
    // The end of this chunk is taken as the number of bytes stored so far. For a file of 100
    // bytes, a chunk of 40 at offset 60 gives 100 and completes it, while the same chunk at offset
    // 20 gives 60 and the upload goes on.
    const qint64 storedBytes = request.chunkOffset() + request.chunkData().size();
    if (storedBytes == attachment.fileSize()) {
        // Set before the calculator starts, so that no further chunk is accepted while the file is
        // being verified.
        attachments->setAttachmentState(attachmentId, AttachmentState::ChecksumVerificationOnServerSideInProgress);
        (new AttachmentChecksumCalculator(attachmentId, storage, server->engine(), server->userSessionPool(),
                                          server->connectionPool()))
            ->start();
    }
    // Reached for the last chunk as well, so the progress also reports the full size. A refused
    // chunk has returned earlier and reports nothing.
    AttachmentUploadProgressEventSender::instance(server, server->engine(), server->userSessionPool(),
                                                  server->connectionPool())
        ->onAttachmentChunkAppended(attachmentId, storedBytes);
}

void AttachmentFileInfoRequestHandler::handle(const AttachmentFileInfoRequest &request, TolvarServer *server,
                                              UserSession *, Connection *connection)
{
    // Only the record's existence matters here; the answer itself is made from the file on disk.
    if (findAttachmentOrLog(server, request.attachmentId()).isNull())
        return;
    const QFileInfo file = server->attachmentStorage()->attachmentFilePathName(request.attachmentId());
    const bool exists = file.exists();
    // A record whose file is not there yet still gets an answer, with exists false and a size of
    // 0.
    connection->sendToClient(
        AttachmentFileInfoResponse(request.requestId(), request.attachmentId(), exists, exists ? file.size() : 0));
}

void AttachmentChunkRequestHandler::handle(const AttachmentChunkRequest &request, TolvarServer *server, UserSession *,
                                           Connection *connection)
{
    // Checked before the storage is touched. The answer repeats the requested offset, so the
    // client can tell which of its requests was refused.
    if (request.dataChunkOffset() < 0 || request.dataChunkLength() < 0) {
        connection->sendToClient(AttachmentChunkResponse(
            request.requestId(), ResponseError(QStringLiteral("Invalid data chunk offset or length")),
            request.attachmentId(), request.dataChunkOffset(), QByteArray()));
        return;
    }
    AttachmentStorage *storage = server->attachmentStorage();
    QByteArray data;
    // A longer request is cut to MaxAttachmentChunkLength and is no error. The client therefore
    // has to continue from the size of the data it received, not from the length it asked for.
    const bool read = storage->attachmentChunk(request.attachmentId(), request.dataChunkOffset(),
                                               qMin(request.dataChunkLength(), MaxAttachmentChunkLength), &data);
    // On failure the data is left out, even if the storage had already put something into the
    // buffer.
    connection->sendToClient(
        AttachmentChunkResponse(request.requestId(), read ? ResponseError() : ResponseError(storage->lastErrorText()),
                                request.attachmentId(), request.dataChunkOffset(), read ? data : QByteArray()));
}

void AttachmentChecksumCalculationProgressBroadcastHandler::handle(
    const AttachmentChecksumCalculationProgressBroadcast &broadcast, TolvarServer *server, UserSession *, Connection *)
{
    const Attachment attachment = findAttachmentOrLog(server, broadcast.attachmentId());
    if (attachment.isNull())
        return;
    // The room is taken from the stored attachment, and the broadcast is passed on unchanged. It
    // has no response, so an unknown attachment is only logged.
    server->connectionSelector().byRoomId(attachment.roomId()).sendToClients(broadcast);
}

void AttachmentThumbnailRequestHandler::handle(const AttachmentThumbnailRequest &request, TolvarServer *server,
                                               UserSession *, Connection *connection)
{
    AttachmentStorage *storage = server->attachmentStorage();
    QByteArray thumbnail;
    const bool read = storage->attachmentThumbnail(request.attachmentId(), &thumbnail);
    // A failed read is answered too, with the storage's error text and no image, so the client
    // gets a response either way.
    connection->sendToClient(AttachmentThumbnailResponse(
        request.requestId(), read ? ResponseError() : ResponseError(storage->lastErrorText()), request.attachmentId(),
        read ? thumbnail : QByteArray()));
}

// Stores the image first and flags the record second. In this order a failure of the storage
// leaves hasThumbnail as it was, and the flag is not set for an image that could not be saved.
void SetAttachmentThumbnailRequestHandler::handle(const SetAttachmentThumbnailRequest &request, TolvarServer *server,
                                                  UserSession *, Connection *connection)
{
    const Attachment stored = findAttachment(server, request.attachmentId());
    if (stored.isNull()) {
        const QString text = attachmentNotFoundText(request.attachmentId());
        qCritical().noquote() << text;
        connection->sendToClient(SetAttachmentThumbnailResponse(request.requestId(), ResponseError(text)));
        return;
    }
    AttachmentStorage *storage = server->attachmentStorage();
    if (!storage->setAttachmentThumbnail(stored.attachmentId(), request.thumbnailImageData())) {
        // The store has logged its text; the client learns it too instead
        // of a success.
        connection->sendToClient(
            SetAttachmentThumbnailResponse(request.requestId(), ResponseError(storage->lastErrorText())));
        return;
    }
    // The flag is set on a copy of the stored properties, so the other properties are kept.
    // Replacing an existing thumbnail takes the same path and gives the record a new modification
    // time.
    AttachmentProperties properties = stored.properties();
    properties.setHasThumbnail(true);
    server->engine()->attachmentEngine()->updateAttachment(
        changed(stored, stored.attachmentState(), stored.fileName(), stored.fileChecksum(), properties));
    connection->sendToClient(SetAttachmentThumbnailResponse(request.requestId(), ResponseError()));
}

} // namespace network_message_processor_impl
