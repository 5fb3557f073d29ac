#pragma once

#include "http_request_processor/impl/json_request_handler.h"
#include "http_request_processor/impl/json_route.h"

namespace http_request_processor_impl {

// GET "rooms/<id>/text-messages": every text message of the room.
class GetTextMessagesJsonRequestHandler : public JsonRequestHandler {
    Q_OBJECT

public:
    using JsonRequestHandler::JsonRequestHandler;

    static const JsonRoute &route();
    void startAndDeleteLater();
};

// POST "rooms/<id>/text-messages": a text message of a JSON body, or of the
// JSON first part of a multipart body with the further file parts attached.
class PostTextMessageJsonRequestHandler : public JsonRequestHandler {
    Q_OBJECT

public:
    using JsonRequestHandler::JsonRequestHandler;

    static const JsonRoute &route();
    void startAndDeleteLater();

private:
    JsonReply reply(qint64 roomId);
};

} // namespace http_request_processor_impl
