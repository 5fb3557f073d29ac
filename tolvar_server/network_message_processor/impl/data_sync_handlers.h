#pragma once

#include <QtGlobal>

#include "client_server_protocol/attachment_id_to_last_modified_request.h"
#include "client_server_protocol/attachment_id_to_last_modified_response.h"
#include "client_server_protocol/attachment_pages_request.h"
#include "client_server_protocol/attachment_pages_response.h"
#include "client_server_protocol/attachment_summary_checksums_request.h"
#include "client_server_protocol/attachment_summary_checksums_response.h"
#include "client_server_protocol/latest_text_messages_in_room_request.h"
#include "client_server_protocol/text_message_id_to_last_modified_request.h"
#include "client_server_protocol/text_message_id_to_last_modified_response.h"
#include "client_server_protocol/text_message_pages_request.h"
#include "client_server_protocol/text_message_summary_checksums_request.h"
#include "client_server_protocol/text_message_summary_checksums_response.h"
#include "client_server_protocol/text_messages_request.h"
#include "client_server_protocol/users_to_rooms_chart_request.h"
#include "network_message_processor/async_request_handler.h"

class TolvarServer;

// The handlers with which clients compare their copies of rooms, users, text
// messages and attachments with the server's by checksums. None changes data.
namespace network_message_processor_impl {

// The most messages one LatestTextMessagesInRoomRequest from a connection
// gets: a whole history can exceed the frame and would never arrive.
constexpr int MaxLatestTextMessagesLimit = 1000;

// The request as a connection's dispatch runs it: a limit below 0 (none) or
// above MaxLatestTextMessagesLimit becomes that maximum, with a debug line.
client_server_protocol::LatestTextMessagesInRoomRequest
withCappedLimit(const client_server_protocol::LatestTextMessagesInRoomRequest &request);

// One entry per room of the requester.
struct TextMessageSummaryChecksumsRequestHandler {
    static client_server_protocol::TextMessageSummaryChecksumsResponse
    handle(const client_server_protocol::TextMessageSummaryChecksumsRequest &request, qint64 userId,
           TolvarServer *server);
};

struct AttachmentSummaryChecksumsRequestHandler {
    static client_server_protocol::AttachmentSummaryChecksumsResponse
    handle(const client_server_protocol::AttachmentSummaryChecksumsRequest &request, qint64 userId,
           TolvarServer *server);
};

struct AttachmentPagesRequestHandler {
    static client_server_protocol::AttachmentPagesResponse
    handle(const client_server_protocol::AttachmentPagesRequest &request, qint64 userId, TolvarServer *server);
};

// The requested range comes back as it was sent.
struct TextMessageIdToLastModifiedRequestHandler {
    static client_server_protocol::TextMessageIdToLastModifiedResponse
    handle(const client_server_protocol::TextMessageIdToLastModifiedRequest &request, qint64 userId,
           TolvarServer *server);
};

struct AttachmentIdToLastModifiedRequestHandler {
    static client_server_protocol::AttachmentIdToLastModifiedResponse
    handle(const client_server_protocol::AttachmentIdToLastModifiedRequest &request, qint64 userId,
           TolvarServer *server);
};

// The messages named by id that lie in the requester's rooms; answered
// within start.
class TextMessagesRequestHandler : public AsyncRequestHandler {
public:
    TextMessagesRequestHandler(const client_server_protocol::TextMessagesRequest &request, qint64 userId,
                               TolvarServer *server);
    void start() override;

private:
    client_server_protocol::TextMessagesRequest m_request;
};

// The room's map is read on the main thread; the pages and their checksums
// are computed on the global pool.
class TextMessagePagesRequestHandler : public AsyncRequestHandler {
public:
    TextMessagePagesRequestHandler(const client_server_protocol::TextMessagePagesRequest &request, qint64 userId,
                                   TolvarServer *server);
    void start() override;

private:
    client_server_protocol::TextMessagePagesRequest m_request;
};

// The chart is built on the main thread; its checksum is computed on the
// global pool, and a match with the client's gives the null chart.
class UsersToRoomsChartRequestHandler : public AsyncRequestHandler {
public:
    UsersToRoomsChartRequestHandler(const client_server_protocol::UsersToRoomsChartRequest &request, qint64 userId,
                                    TolvarServer *server);
    void start() override;

private:
    client_server_protocol::UsersToRoomsChartRequest m_request;
};

// The room's newest messages above the given id, in ascending id order, each one's
// attachments following in the attachment list; answered within start. The
// limit is used as given (see withCappedLimit).
class LatestTextMessagesInRoomRequestHandler : public AsyncRequestHandler {
public:
    LatestTextMessagesInRoomRequestHandler(const client_server_protocol::LatestTextMessagesInRoomRequest &request,
                                           qint64 userId, TolvarServer *server);
    void start() override;

private:
    client_server_protocol::LatestTextMessagesInRoomRequest m_request;
};

} // namespace network_message_processor_impl
