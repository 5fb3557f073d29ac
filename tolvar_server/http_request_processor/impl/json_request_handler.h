#pragma once

#include "http_request_processor/impl/json_reply.h"
#include "http_request_processor/impl/reply_gate.h"
#include "http_server_core/http_request_context.h"
#include "network_message_processor/network_message_processor.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class AsyncRequestHandler;
class Attachment;
class HttpMultipartPart;
class TolvarServer;
struct QJsonParseError;

namespace client_server_protocol {
class CreateTextMessageRequest;
class Request;
class Response;
} // namespace client_server_protocol

namespace http_request_processor_impl {

// The base of every JSON endpoint: the requesting user, the exchange, the
// server's request processing and the gate of replies that tell of stored
// changes. Created without a parent per request, before the request's first
// write; an endpoint deletes itself after its outcome.
//
// The context belongs to the connection and goes with it, while an
// asynchronous request or the endpoint may outlive it: it is held as a
// QPointer and a reply for a context that is gone is dropped.
class JsonRequestHandler : public QObject {
    Q_OBJECT

public:
    // The most of a part's content read and stored in one step.
    static constexpr qint32 AttachmentChunkSize = 1048576;

    using ResponseToJson = std::function<QJsonObject(const client_server_protocol::Response &)>;
    using AsyncHandlerFactory = NetworkMessageProcessor::AsyncHandlerFactory;

    JsonRequestHandler(qint64 userId, HttpRequestContext *context, NetworkMessageProcessor *networkMessageProcessor,
                       ReplyGate *replyGate);

    qint64 userId() const { return m_userId; }
    // Null once the client has gone.
    HttpRequestContext *context() const { return m_context; }
    NetworkMessageProcessor *networkMessageProcessor() const { return m_networkMessageProcessor; }

    // The file name of the part's Content-Disposition: the quoted form when
    // not empty, else the bare one; null when it names none.
    static QString partFileName(const HttpMultipartPart &part);
    // A file name and some content.
    static bool isFilePart(const HttpMultipartPart &part);
    // No file part, a JSON content type (any case, parameters allowed) and
    // some content.
    static bool isJsonPart(const HttpMultipartPart &part);

    // A plain text message of the body's "content" (empty when absent or not
    // a string, cut at its first U+0000). The null request when the bytes
    // are no JSON document; *parseError then says why.
    static client_server_protocol::CreateTextMessageRequest
    createTextMessageRequest(qint64 roomId, const QByteArray &bytes, QJsonParseError *parseError);

    // Stores the part's content as the file of an attachment just created:
    // state 8 and the part's "Content-SHA1" first, then the content in
    // chunks, then state 15, or 9 when a chunk could not be read or stored.
    static JsonReply uploadAttachment(TolvarServer *server, const HttpMultipartPart &part,
                                      const Attachment &createdAttachment);

protected:
    // The room id of a path "rooms/<id>/..." as the route matched it; false
    // when the number does not fit 64 bits.
    static bool roomIdFromSubPath(const QString &subPath, qint64 *roomId);

    // A text message of the JSON bytes into the room, then one attachment per
    // file part with the part's content. The first failure ends it; what was
    // made before stays.
    JsonReply postTextMessage(qint64 roomId, const QByteArray &json, const QList<HttpMultipartPart> &fileParts);

    // Writes the reply to the exchange's response; false (and one debug
    // line) when the client has gone. For replies that tell of no change.
    bool writeReply(const JsonReply &reply);
    // Writes the reply, then deletes the endpoint later.
    void finish(const JsonReply &reply);
    // A request that changes stored data: runs the change, whose reply
    // leaves once the changes are in the file, or 503 goes instead (see
    // ReplyGate); the endpoint deletes itself later either way. A
    // StorageException of the change (a full disk fails a statement so,
    // before any COMMIT) is answered 503 with ChangeNotSavedText at once and
    // passes on: the program's event guard undoes the request's writes.
    void finishAfterCommit(const std::function<JsonReply()> &change);

    // The asynchronous pattern, through the processor's one way in: the
    // row's rule for the user, then an asynchronous handler (the row's
    // unless a factory is given, for a handler of the caller's own) whose
    // response becomes the reply through toJson. A refusal is answered with
    // 500 and its text, a type without a handler with 500 "Cannot create
    // AsyncRequestHandler for" and its name; either way the endpoint deletes
    // itself later.
    void startAsyncRequest(const client_server_protocol::Request &request, const ResponseToJson &toJson,
                           const AsyncHandlerFactory &factory = AsyncHandlerFactory());

private:
    qint64 m_userId;
    QPointer<HttpRequestContext> m_context;
    NetworkMessageProcessor *m_networkMessageProcessor;
    ReplyGate *m_replyGate;
    ReplyGate::Ticket m_ticket;
};

} // namespace http_request_processor_impl
