#pragma once

#include "http_request_processor/impl/json_request_handler.h"
#include "http_request_processor/impl/json_route.h"

#include <QVector>

namespace http_request_processor_impl {

// POST "share-files?roomId=..": the multipart body's text message and files
// into each room named, every room its own message and copies.
class ShareFilesJsonRequestHandler : public JsonRequestHandler {
    Q_OBJECT

public:
    using JsonRequestHandler::JsonRequestHandler;

    static const JsonRoute &route();
    void startAndDeleteLater();

private:
    JsonReply reply();
    // The "roomId" values that are numbers, else those of "rid".
    QVector<qint64> roomIds() const;
    JsonReply serveRoom(qint64 roomId);
};

} // namespace http_request_processor_impl
