/*
 * Reads and adds text messages of a room through two routes that share a path and differ in the
 * method. Both first take the room id from the path and finish with a path error when that fails.
 * GET then requests the messages asynchronously and renders them, reusing the thread's last object
 * while room and messages are equal. POST changes stored data, so its reply() runs inside
 * finishAfterCommit(); it accepts a plain JSON body or a multipart body that starts with the JSON
 * part.
 */
#include "http_request_processor/impl/text_messages_handlers.h"

#include "client_server_protocol/latest_text_messages_in_room_request.h"
#include "client_server_protocol/latest_text_messages_in_room_response.h"
#include "http_server_core/http_multipart.h"
#include "http_server_core/http_request.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/text_message_list.h"
#include "persistent_data_entities/text_message_properties.h"
#include "vudov_core/string_util.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QTime>

#include <cstdio>
#include <limits>

using namespace client_server_protocol;

namespace http_request_processor_impl {

namespace {

// As "yyyy-MM-dd hh:mm:ss.zzz" gives it, written out directly for the years
// it pads to four digits under a locale of ASCII digits: a room's messages
// take three each, and Qt reads its format anew for every one.
QString dateTimeText(qint64 utcMillis)
{
    // Read as UTC, so the text does not depend on the server's time zone: 0 gives "1970-01-01
    // 00:00:00.000".
    const QDateTime dateTime = QDateTime::fromMSecsSinceEpoch(utcMillis, Qt::UTC);
    const QDate date = dateTime.date();
    if (date.year() < 1 || date.year() > 9999 || QLocale::system().zeroDigit() != QLatin1Char('0'))
        return dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    const QTime time = dateTime.time();
    // Within the years let through above the text has 23 characters, so it is not cut and length
    // is its true size.
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", date.year(), date.month(),
                                     date.day(), time.hour(), time.minute(), time.second(), time.msec());
    return QString::fromLatin1(text, length);
}

// The start to the minute, then the duration as a time of day: empty from
// 24 hours on, which is no time of day.
QString dateTimeDurationText(const DateTimeDuration &duration)
{
    // The clamp comes before the cast to int, which could otherwise turn 4294967296 ms into 0 and
    // show "00:00". Its limits -1 and 86400000 lie just outside a day and make an invalid QTime,
    // whose text is empty; the space before it stays. A start of 0 with 5400000 ms gives
    // "1970-01-01 00:00 01:30".
    return QDateTime::fromMSecsSinceEpoch(duration.dateTimeUtcMillis(), Qt::UTC)
               .toString(QStringLiteral("yyyy-MM-dd hh:mm"))
           + QLatin1Char(' ')
           + QTime::fromMSecsSinceStartOfDay(int(qBound<qint64>(-1, duration.durationMillis(), 86400000)))
                 .toString(QStringLiteral("hh:mm"));
}

QJsonObject messageObject(const TextMessage &message)
{
    const TextMessageProperties &properties = message.properties();
    // Ids are strings for clients that read numbers as doubles. A last edit time of 0 is not left
    // out but goes out as the start of 1970.
    QJsonObject object {
        {QStringLiteral("id"), QString::number(message.textMessageId())},
        {QStringLiteral("user_id"), QString::number(message.userId())},
        {QStringLiteral("markup"), message.textMarkupType().name()},
        {QStringLiteral("text"), message.text()},
        {QStringLiteral("priority"), properties.priority().name()},
        {QStringLiteral("created"), dateTimeText(message.createdUtcMillis())},
        {QStringLiteral("last_modified"), dateTimeText(message.lastModifiedUtcMillis())},
        {QStringLiteral("type"), message.textMessageType().name()},
        {QStringLiteral("last_edited"), dateTimeText(properties.lastEditedUtcMillis())},
    };
    // These keys exist only for their message type, so a client has to test for them.
    if (message.textMessageType() == TextMessageType::Issue) {
        object.insert(QStringLiteral("issue_type"), properties.issueType().name());
        object.insert(QStringLiteral("issue_status"), properties.issueStatus().name());
        // One string in brackets, not a JSON array: a single assignee 7 gives "[7]".
        object.insert(QStringLiteral("issue_assignees"),
                      QLatin1Char('[') + StringUtil::joinInt64(properties.issueAssignees(), 10) + QLatin1Char(']'));
    } else if (message.textMessageType() == TextMessageType::Meeting) {
        object.insert(QStringLiteral("date_time_duration"), dateTimeDurationText(properties.dateTimeDuration()));
    }
    return object;
}

// The last reply object and the messages it was made of: a room's messages
// mostly stay as they are between requests, and the same object also lets
// the reply's rendering be reused.
struct TextMessagesReply {
    qint64 roomId = 0;
    TextMessageList textMessages;
    QJsonObject object;
};

QJsonObject textMessagesReplyObject(const LatestTextMessagesInRoomResponse &latest)
{
    thread_local TextMessagesReply last;
    // The room id is compared as well, since two rooms without messages have equal lists but need
    // different replies. The check for an empty object covers the first call, when the other
    // fields hold only their initial values.
    if (!last.object.isEmpty() && last.roomId == latest.roomId() && last.textMessages == latest.textMessages())
        return last.object;
    QJsonArray messages;
    for (const TextMessage &message : latest.textMessages())
        messages.append(messageObject(message));
    last = TextMessagesReply {latest.roomId(), latest.textMessages(),
                              QJsonObject {
                                  {QStringLiteral("room_id"), QString::number(latest.roomId())},
                                  {QStringLiteral("text_messages"), messages},
                              }};
    return last.object;
}

} // namespace

const JsonRoute &GetTextMessagesJsonRequestHandler::route()
{
    // The digits have no upper limit here, so an id too large for 64 bits still matches and is
    // refused in startAndDeleteLater() instead of falling through to another route.
    static const JsonRoute route(HttpMethod::Get, QStringLiteral("^rooms/\\d+/text-messages$"));
    return route;
}

void GetTextMessagesJsonRequestHandler::startAndDeleteLater()
{
    qint64 roomId = 0;
    if (!roomIdFromSubPath(route().matchedSubPath(context()->request()), &roomId)) {
        // finish() already schedules the deletion, so the return must follow: an asynchronous
        // request started as well would bring a second outcome.
        finish(JsonReply::pathParseError());
        return;
    }
    // Every message of the room: the web API knows no pages.
    startAsyncRequest(LatestTextMessagesInRoomRequest(0, roomId, 0, std::numeric_limits<qint32>::max()),
                      [](const Response &response) {
                          return textMessagesReplyObject(
                              static_cast<const LatestTextMessagesInRoomResponse &>(response));
                      });
}

const JsonRoute &PostTextMessageJsonRequestHandler::route()
{
    static const JsonRoute route(HttpMethod::Post, QStringLiteral("^rooms/\\d+/text-messages$"));
    return route;
}

void PostTextMessageJsonRequestHandler::startAndDeleteLater()
{
    qint64 roomId = 0;
    if (!roomIdFromSubPath(route().matchedSubPath(context()->request()), &roomId)) {
        // Nothing has been written yet, so this reply need not wait for a commit.
        finish(JsonReply::pathParseError());
        return;
    }
    finishAfterCommit([this, roomId] { return reply(roomId); });
}

JsonReply PostTextMessageJsonRequestHandler::reply(qint64 roomId)
{
    const HttpRequest *request = context()->request();
    // A plain body that is not empty wins: multipart parts are then not looked at and the message
    // gets no attachments.
    if (!request->messageBody().isEmpty())
        return postTextMessage(roomId, request->messageBody(), {});
    const QList<HttpMultipartPart> &parts = request->multipartBody().parts();
    if (parts.isEmpty())
        return JsonReply(QStringLiteral("Empty request body"));
    // Stricter than share-files, which searches all parts: here the text must come first, and a
    // file before it fails the request before anything is stored.
    if (!isJsonPart(parts.first()))
        return JsonReply(QStringLiteral("Text message part required"));
    QList<HttpMultipartPart> fileParts;
    // Starts at 1 because part 0 is the text. Parts without a file name or content are skipped
    // silently, so a JSON part, a filled file and an empty file give one attachment.
    for (int i = 1; i < parts.size(); ++i) {
        if (isFilePart(parts.at(i)))
            fileParts.append(parts.at(i));
    }
    return postTextMessage(roomId, parts.first().content().readAll(), fileParts);
}

} // namespace http_request_processor_impl
