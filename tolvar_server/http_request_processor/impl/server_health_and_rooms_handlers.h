#pragma once

#include "http_request_processor/impl/json_request_handler.h"
#include "http_request_processor/impl/json_route.h"

namespace http_request_processor_impl {

// GET "server-health": version, protocol range and the latest health sample.
class GetServerHealthJsonRequestHandler : public JsonRequestHandler {
    Q_OBJECT

public:
    using JsonRequestHandler::JsonRequestHandler;

    static const JsonRoute &route();
    void startAndDeleteLater();
};

// GET "rooms": the user's rooms with their type and the name this user sees.
class GetRoomsJsonRequestHandler : public JsonRequestHandler {
    Q_OBJECT

public:
    using JsonRequestHandler::JsonRequestHandler;

    static const JsonRoute &route();
    void startAndDeleteLater();
};

} // namespace http_request_processor_impl
