/*
 * Posts the message and files of one multipart body into several rooms. reply() runs inside
 * finishAfterCommit(), so one reply covers all rooms; it takes the ids from the query and calls
 * serveRoom() for one after another. serveRoom() only picks the text and the files, and
 * postTextMessage() stores them.
 */
#include "http_request_processor/impl/share_files_handler.h"

#include "http_server_core/http_multipart.h"
#include "http_server_core/http_request.h"
#include "vudov_core/string_util.h"

#include <QUrl>
#include <QUrlQuery>

namespace http_request_processor_impl {

const JsonRoute &ShareFilesJsonRequestHandler::route()
{
    static const JsonRoute route(HttpMethod::Post, QStringLiteral("^share-files$"));
    return route;
}

void ShareFilesJsonRequestHandler::startAndDeleteLater()
{
    finishAfterCommit([this] { return reply(); });
}

JsonReply ShareFilesJsonRequestHandler::reply()
{
    const QVector<qint64> ids = roomIds();
    if (ids.isEmpty())
        return JsonReply(QStringLiteral("Room ID required"));
    // With ids 4, 5, 6 and a failure at 5, room 4 keeps its message and room 6 is not tried.
    for (qint64 roomId : ids) {
        const JsonReply served = serveRoom(roomId);
        if (!served.isOk())
            return served;
    }
    return JsonReply();
}

QVector<qint64> ShareFilesJsonRequestHandler::roomIds() const
{
    const QUrlQuery query(QUrl(context()->request()->url(), QUrl::TolerantMode));
    QStringList values = query.allQueryItemValues(QStringLiteral("roomId"), QUrl::FullyDecoded);
    // Depends on roomId being absent, not on its being a number: "roomId=x&rid=5" yields no id.
    if (values.isEmpty())
        values = query.allQueryItemValues(QStringLiteral("rid"), QUrl::FullyDecoded);
    QVector<qint64> ids;
    // Duplicates stay, so "roomId=7&roomId=x&roomId=7" gives 7, 7 and posts twice.
    for (const QString &value : values) {
        qint64 id = 0;
        if (StringUtil::toInt64(value, &id, 10))
            ids.append(id);
    }
    return ids;
}

JsonReply ShareFilesJsonRequestHandler::serveRoom(qint64 roomId)
{
    const QList<HttpMultipartPart> &parts = context()->request()->multipartBody().parts();
    if (parts.isEmpty())
        return JsonReply(QStringLiteral("Empty request body"));
    const HttpMultipartPart *jsonPart = nullptr;
    QList<HttpMultipartPart> fileParts;
    for (const HttpMultipartPart &part : parts) {
        // The text may stand at any position; later JSON parts are ignored, as they are not file
        // parts either.
        if (jsonPart == nullptr && isJsonPart(part))
            jsonPart = &part;
        if (isFilePart(part))
            fileParts.append(part);
    }
    if (jsonPart == nullptr)
        return JsonReply(QStringLiteral("Text message part required"));
    return postTextMessage(roomId, jsonPart->content().readAll(), fileParts);
}

} // namespace http_request_processor_impl
