#pragma once

// The web API's routes, tried in this order; the first whose JsonRoute
// matches creates its endpoint. Each entry names a class derived from
// JsonRequestHandler with a constructor (user id, context, network message
// processor, reply gate), a static route() and startAndDeleteLater(); include its header
// in http_request_processor_impl.cpp.
#define TOLVAR_JSON_ROUTES(F) \
    F(GetServerHealthJsonRequestHandler) \
    F(GetRoomsJsonRequestHandler) \
    F(PostTextMessageJsonRequestHandler) \
    F(GetTextMessagesJsonRequestHandler) \
    F(ShareFilesJsonRequestHandler)
