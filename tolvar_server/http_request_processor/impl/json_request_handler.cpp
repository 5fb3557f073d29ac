/*
 * Common ground of the web API endpoints: reads what a request carries, runs it through the
 * network message processor under the user's id and answers with a JsonReply. An endpoint
 * schedules its own deletion when it answers, through finish, finishAfterCommit or the callback of
 * startAsyncRequest, so a request must take just one of these ways. The HTTP context can vanish
 * earlier, which writeReply checks. Posting a message chains the helpers: JSON to request, stored
 * message, then for each file an attachment record and its bytes.
 */
#include "http_request_processor/impl/json_request_handler.h"

#include "client_server_protocol/create_attachment_request.h"
#include "client_server_protocol/create_attachment_response.h"
#include "client_server_protocol/create_text_message_request.h"
#include "client_server_protocol/create_text_message_response.h"
#include "client_server_protocol/request.h"
#include "client_server_protocol/response.h"
#include "engine/attachment_engine.h"
#include "engine/engine.h"
#include "http_server_core/http_deferred_delete.h"
#include "http_server_core/http_multipart.h"
#include "http_server_core/http_request_context.h"
#include "network_message_processor/async_request_handler.h"
#include "network_message_processor/network_message_processor.h"
#include "network_message_processor/request_reply.h"
#include "network_message_processor/request_result.h"
#include "persistent_data_entities/attachment.h"
#include "storage/storage_exception.h"
#include "tolvar_server_core/attachment_storage.h"
#include "tolvar_server_core/tolvar_server.h"
#include "vudov_core/string_util.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

using namespace client_server_protocol;

namespace http_request_processor_impl {

namespace {

const QString ContentDispositionHeader = QStringLiteral("Content-Disposition");

// Copies the part's content into the attachment's file; the reply says how it went.
JsonReply copyContent(AttachmentStorage *storage, qint64 attachmentId, const HttpPartContent &content)
{
    const qint32 totalSize = content.size();
    qint32 offset = 0;
    // Were the chunk size 4, a part of 10 bytes would go out as 4, 4 and 2 bytes at offsets 0, 4
    // and 8. An empty part appends nothing and counts as copied.
    while (offset < totalSize) {
        QByteArray chunk(qMin(JsonRequestHandler::AttachmentChunkSize, totalSize - offset), Qt::Uninitialized);
        const qint32 read = content.read(chunk.data(), offset, chunk.size());
        // Zero counts as failure too: the offset would stand still and the loop would never end.
        if (read <= 0)
            return JsonReply(500, QStringLiteral("Attachment data read error"));
        // The buffer starts uninitialized, so after a short read its tail must not reach the
        // storage; the next round resumes right after the bytes really read.
        chunk.truncate(read);
        if (!storage->appendAttachmentChunk(attachmentId, offset, chunk, totalSize))
            return JsonReply(500, QStringLiteral("Attachment storage error"));
        offset += read;
    }
    return JsonReply();
}

} // namespace

// The gate must not be null, as its ticket is drawn here, before the endpoint's change runs;
// finishAfterCommit hands that ticket back with the reply.
JsonRequestHandler::JsonRequestHandler(qint64 userId, HttpRequestContext *context,
                                       NetworkMessageProcessor *networkMessageProcessor, ReplyGate *replyGate)
    : m_userId(userId)
    , m_context(context)
    , m_networkMessageProcessor(networkMessageProcessor)
    , m_replyGate(replyGate)
    , m_ticket(replyGate->ticket())
{
}

// Null when the header names no file, empty but not null when the name is there and empty. The
// first group takes a quoted name, spaces and semicolons included ("a b.txt"); the second takes a
// bare one up to a semicolon or white space.
QString JsonRequestHandler::partFileName(const HttpMultipartPart &part)
{
    static const QRegularExpression pattern(QStringLiteral("filename\\s*=\\s*(?:\"([^\"]*)\"|([^;\\s]+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(part.headers().value(ContentDispositionHeader));
    if (!match.hasMatch())
        return QString();
    const QString quoted = match.captured(1);
    if (!quoted.isEmpty())
        return quoted;
    // Matched, so not null even for an empty quoted name.
    const QString bare = match.captured(2);
    return bare.isNull() ? QStringLiteral("") : bare;
}

// Both a name and content are needed, so a file field left blank in a form is not taken for an
// upload.
bool JsonRequestHandler::isFilePart(const HttpMultipartPart &part)
{
    return !partFileName(part).isEmpty() && !part.content().isEmpty();
}

// A JSON document sent under a file name is an attachment, not the message. The prefix test lets
// parameters follow the type, as in "application/json; charset=utf-8".
bool JsonRequestHandler::isJsonPart(const HttpMultipartPart &part)
{
    return !isFilePart(part)
           && part.headers().contentType().trimmed().startsWith(QStringLiteral("application/json"), Qt::CaseInsensitive)
           && !part.content().isEmpty();
}

CreateTextMessageRequest JsonRequestHandler::createTextMessageRequest(qint64 roomId, const QByteArray &bytes,
                                                                      QJsonParseError *parseError)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes, parseError);
    // The null request tells the caller to report parseError. Valid JSON that is no object, or has
    // no string under "content", passes and gives an empty text.
    if (document.isNull())
        return CreateTextMessageRequest();
    QString text = document.object().value(QStringLiteral("content")).toString();
    // The text ends before its first NUL character: "ab", NUL, "cd" is stored as "ab".
    const int nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return CreateTextMessageRequest(0, roomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain, text,
                                    QByteArray());
}

// Moves the attachment through its states around the copy: in progress before the first byte, then
// ready or failed by the copy's reply, so a failed copy does not leave it in progress.
JsonReply JsonRequestHandler::uploadAttachment(TolvarServer *server, const HttpMultipartPart &part,
                                               const Attachment &created)
{
    const QByteArray checksum = QByteArray::fromHex(part.headers().value(QStringLiteral("Content-SHA1")).toUtf8());
    AttachmentEngine *attachments = server->engine()->attachmentEngine();
    attachments->updateAttachment(Attachment(created.attachmentId(), created.textMessageId(), created.roomId(),
                                             AttachmentState::UploadFromClientToServerInProgress, created.fileName(),
                                             created.fileSize(), checksum, created.properties(),
                                             created.createdUtcMillis(), QDateTime::currentMSecsSinceEpoch()));
    const JsonReply reply = copyContent(server->attachmentStorage(), created.attachmentId(), part.content());
    attachments->setAttachmentState(created.attachmentId(), reply.isOk()
                                                                ? AttachmentState::ReadyForDownloadFromServerToClient
                                                                : AttachmentState::UploadFromClientToServerFailed);
    return reply;
}

// The sub-path starts with a slash, so the first piece of the split is empty and the id is the
// second: "/12/x" gives "", "12", "x". A missing piece reads as an empty string instead of running
// past the list.
bool JsonRequestHandler::roomIdFromSubPath(const QString &subPath, qint64 *roomId)
{
    return StringUtil::toInt64(subPath.split(QLatin1Char('/')).value(1), roomId, 10);
}

JsonReply JsonRequestHandler::postTextMessage(qint64 roomId, const QByteArray &json,
                                              const QList<HttpMultipartPart> &fileParts)
{
    QJsonParseError parseError;
    const CreateTextMessageRequest request = createTextMessageRequest(roomId, json, &parseError);
    if (request.isNull())
        return JsonReply(parseError);
    const RequestResult created = m_networkMessageProcessor->handleStatelessRequest(request, m_userId);
    // The cast gives null for a missing response as well. The pointer looks into the result, which
    // therefore has to stay alive through the loop below.
    const auto *message = dynamic_cast<const CreateTextMessageResponse *>(created.response.data());
    JsonReply reply(created);
    if (!reply.isOk() || message == nullptr)
        return reply;
    TolvarServer *server = m_networkMessageProcessor->server();
    // Each file needs the id of the stored message, hence the order. The first failure ends the
    // loop and becomes the reply; the message and the files before it are not removed here.
    for (const HttpMultipartPart &part : fileParts) {
        const RequestResult result = m_networkMessageProcessor->handleStatelessRequest(
            CreateAttachmentRequest(0, roomId, message->createdTextMessageId(), partFileName(part),
                                    part.content().size()),
            m_userId);
        const auto *attachment = dynamic_cast<const CreateAttachmentResponse *>(result.response.data());
        reply = JsonReply(result);
        if (!reply.isOk() || attachment == nullptr)
            return reply;
        reply = uploadAttachment(server, part, attachment->attachment());
        if (!reply.isOk())
            return reply;
    }
    return JsonReply();
}

// The context pointer turns null once the context is destroyed, so an answer that comes late is
// dropped with a log line and false.
bool JsonRequestHandler::writeReply(const JsonReply &reply)
{
    if (m_context.isNull()) {
        qDebug().noquote() << "The client left before its reply:" << metaObject()->className();
        return false;
    }
    reply.writeTo(m_context->response());
    return true;
}

// Deletion is deferred because callers, such as the callback in startAsyncRequest, are still
// running inside this object.
void JsonRequestHandler::finish(const JsonReply &reply)
{
    writeReply(reply);
    HttpDeferredDelete::deleteSoon(this);
}

// For endpoints that change stored data: runs the change at once, but leaves the sending of its
// reply to the gate.
void JsonRequestHandler::finishAfterCommit(const std::function<JsonReply()> &change)
{
    // First: the exception must not leave the endpoint behind.
    HttpDeferredDelete::deleteSoon(this);
    JsonReply reply;
    try {
        reply = change();
    } catch (const StorageException &) {
        // Else the client would wait for ever: the kit does not time out a
        // request the application is answering. Nothing is held for it, so
        // the refusal need not wait for a COMMIT.
        writeReply(ReplyGate::changeNotSavedReply());
        throw;
    }
    // The gate receives all it needs by argument, since this object is already due for deletion
    // and may be gone when the reply is sent.
    m_replyGate->send(m_context, reply, m_ticket);
}

void JsonRequestHandler::startAsyncRequest(const Request &request, const ResponseToJson &toJson,
                                           const AsyncHandlerFactory &factory)
{
    // The converter is captured by value, as the answer may come after this method has returned
    // and the caller's function object is gone.
    const auto reply = [this, toJson](const RequestReply &answer) {
        if (answer.isRefused()) {
            finish(JsonReply(RequestResult(answer.permission().toString())));
            return;
        }
        // Scheduled ahead of the conversion, so a converter that throws cannot leave the endpoint
        // behind.
        HttpDeferredDelete::deleteSoon(this);
        JsonReply json = JsonReply::forResponse(*answer.response());
        // The converter sees successful responses only; an error has already become a 500 with its
        // text.
        if (json.isOk())
            json = JsonReply(toJson(*answer.response()));
        writeReply(json);
    };
    // Answered to this object: once it is gone nobody is.
    if (m_networkMessageProcessor->handleRequest(request, m_userId, NetworkMessageProcessor::HandlerKinds::Async, this,
                                                 reply, factory)
        != NetworkMessageProcessor::Dispatch::NoHandler)
        return;
    // Without a handler the callback will not run, so the endpoint has to answer and delete itself
    // here. After any other outcome that is left to the callback, and finishing here too would
    // answer twice.
    const QString text = QStringLiteral("Cannot create AsyncRequestHandler for ") + request.type().name();
    qWarning().noquote() << text;
    finish(JsonReply(500, text));
}

} // namespace http_request_processor_impl
