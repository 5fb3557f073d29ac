/*
 * Reads the engine and turns the result into responses that let a client find out where its copy
 * differs and fetch what it lacks. The static handle functions return their response directly. The
 * handler objects keep the request from construction and answer from start through finalize,
 * either before start returns or after a PoolTask has done the heavy part. Engine access happens
 * in handle or start, before any pool work begins, and the functions given to the pool hold copies
 * only.
 */
#include "network_message_processor/impl/data_sync_handlers.h"

#include <QDebug>
#include <QThreadPool>

#include <memory>

#include "client_server_protocol/latest_text_messages_in_room_response.h"
#include "client_server_protocol/text_message_pages_response.h"
#include "client_server_protocol/text_messages_response.h"
#include "client_server_protocol/users_to_rooms_chart_response.h"
#include "engine/attachment_engine.h"
#include "engine/engine.h"
#include "engine/text_message_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "engine/users_to_rooms_chart_builder.h"
#include "execution_monitor/execution_monitor.h"
#include "tolvar_server_core/tolvar_server.h"
#include "vudov_core/pool_task.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

// The global pool's priority for the checksum work.
constexpr int PoolPriority = 0;

// Room id to the summary checksum of each of the requester's rooms.
template <class Summary>
RoomIdToChecksumMap summaryChecksums(qint64 userId, TolvarServer *server, Summary summary)
{
    RoomIdToChecksumMap checksums;
    // The rooms come from the server's own relation of users to rooms and not from the request, so
    // a client cannot name a room here. For a user without rooms the map stays empty.
    for (qint64 roomId : server->engine()->userToRoomRelationEngine()->roomIdsByUserId(userId))
        checksums.insert(roomId, summary(roomId));
    return checksums;
}

} // namespace

LatestTextMessagesInRoomRequest withCappedLimit(const LatestTextMessagesInRoomRequest &request)
{
    const int limit = request.maxTextMessagesLimit();
    // Both ends are inclusive: 0 and 1000 pass through unchanged, while -1 and 1001 both become
    // 1000. The test for negative values is needed because a plain minimum of -1 and 1000 would
    // keep -1, which stands for no limit.
    if (limit >= 0 && limit <= MaxLatestTextMessagesLimit)
        return request;
    qDebug().noquote() << QStringLiteral("LatestTextMessagesInRoomRequest limit %1 capped to %2")
                              .arg(limit)
                              .arg(MaxLatestTextMessagesLimit);
    // Request id, room and lower id bound are carried over, so the answer still belongs to the
    // client's request and just the limit differs.
    return LatestTextMessagesInRoomRequest(request.requestId(), request.roomId(), request.greaterThanTextMessageId(),
                                           MaxLatestTextMessagesLimit);
}

TextMessageSummaryChecksumsResponse
TextMessageSummaryChecksumsRequestHandler::handle(const TextMessageSummaryChecksumsRequest &request, qint64 userId,
                                                  TolvarServer *server)
{
    TextMessageEngine *textMessages = server->engine()->textMessageEngine();
    const int perPage = request.textMessagesPerPage();
    // summaryChecksums calls the lambda for each room before it returns, so the raw engine pointer
    // captured here is not used after this call. The client's page size is the same for all rooms
    // of one answer.
    return TextMessageSummaryChecksumsResponse(
        request.requestId(), summaryChecksums(userId, server, [textMessages, perPage](qint64 roomId) {
            return textMessages->textMessageSummaryChecksumByRoomId(roomId, perPage);
        }));
}

AttachmentSummaryChecksumsResponse
AttachmentSummaryChecksumsRequestHandler::handle(const AttachmentSummaryChecksumsRequest &request, qint64 userId,
                                                 TolvarServer *server)
{
    AttachmentEngine *attachments = server->engine()->attachmentEngine();
    const int perPage = request.attachmentsPerPage();
    // The same walk over the requester's rooms as for text messages, with the attachment engine
    // giving each room's checksum.
    return AttachmentSummaryChecksumsResponse(
        request.requestId(), summaryChecksums(userId, server, [attachments, perPage](qint64 roomId) {
            return attachments->attachmentSummaryChecksumByRoomId(roomId, perPage);
        }));
}

AttachmentPagesResponse AttachmentPagesRequestHandler::handle(const AttachmentPagesRequest &request, qint64,
                                                              TolvarServer *server)
{
    // The pages are made within this call, on the calling thread, whereas
    // TextMessagePagesRequestHandler leaves the paging of text messages to the pool.
    return AttachmentPagesResponse(
        request.requestId(), request.roomId(),
        server->engine()->attachmentEngine()->attachmentPagesByRoomId(request.roomId(), request.attachmentsPerPage()));
}

TextMessageIdToLastModifiedResponse
TextMessageIdToLastModifiedRequestHandler::handle(const TextMessageIdToLastModifiedRequest &request, qint64,
                                                  TolvarServer *server)
{
    // The range is both the filter given to the engine and a part of the answer, so the client can
    // tell which ids the map speaks for.
    return TextMessageIdToLastModifiedResponse(request.requestId(), request.roomId(), request.textMessageIdRange(),
                                               server->engine()->textMessageEngine()->textMessageIdToLastModifiedMap(
                                                   request.roomId(), request.textMessageIdRange()));
}

AttachmentIdToLastModifiedResponse
AttachmentIdToLastModifiedRequestHandler::handle(const AttachmentIdToLastModifiedRequest &request, qint64,
                                                 TolvarServer *server)
{
    return AttachmentIdToLastModifiedResponse(request.requestId(), request.roomId(), request.attachmentIdRange(),
                                              server->engine()->attachmentEngine()->attachmentIdToLastModifiedMap(
                                                  request.roomId(), request.attachmentIdRange()));
}

// The request is copied into the handler, so start does not depend on the caller's object still
// being there.
TextMessagesRequestHandler::TextMessagesRequestHandler(const TextMessagesRequest &request, qint64 userId,
                                                       TolvarServer *server)
    : AsyncRequestHandler(userId, server)
    , m_request(request)
{
}

void TextMessagesRequestHandler::start()
{
    // The user id goes into the selection together with the message ids, which is how messages
    // from rooms the requester is not in are kept out. finalize takes over the response.
    finalize(std::make_unique<TextMessagesResponse>(
        m_request.requestId(), server()->engine()->textMessageEngine()->selectTextMessagesByTextMessageIdsAndUserId(
                                   m_request.textMessageIds(), userId())));
}

TextMessagePagesRequestHandler::TextMessagePagesRequestHandler(const TextMessagePagesRequest &request, qint64 userId,
                                                               TolvarServer *server)
    : AsyncRequestHandler(userId, server)
    , m_request(request)
{
}

void TextMessagePagesRequestHandler::start()
{
    // The map is copied into the work; the pool never sees the engine.
    const EntityIdToLastModifiedMap map =
        server()->engine()->textMessageEngine()->textMessageIdToLastModifiedMap(m_request.roomId());
    // The first function runs on another thread and so must not use this; it works on its own
    // copies of the request and the map. The second one receives the finished response and is the
    // one that may touch the handler.
    PoolTask::run(
        this,
        [request = m_request, map] {
            return std::make_unique<TextMessagePagesResponse>(request.requestId(), request.roomId(),
                                                              map.toEntityPages(request.textMessagesPerPage()));
        },
        [this](std::unique_ptr<TextMessagePagesResponse> response) { finalize(std::move(response)); }, PoolPriority);
}

UsersToRoomsChartRequestHandler::UsersToRoomsChartRequestHandler(const UsersToRoomsChartRequest &request, qint64 userId,
                                                                 TolvarServer *server)
    : AsyncRequestHandler(userId, server)
    , m_request(request)
{
}

void UsersToRoomsChartRequestHandler::start()
{
    // The checksum and the answer both come from this one chart, so they agree even if rooms or
    // users change while the pool is working.
    const UsersToRoomsChart chart = UsersToRoomsChartBuilder(userId(), server()->engine()).build();
    // A client without a chart (the web API, a first sync) gets it whole: no
    // checksum is empty, so there is nothing to compute on the pool.
    if (m_request.slaveChartChecksum().isEmpty()) {
        finalize(std::make_unique<UsersToRoomsChartResponse>(m_request.requestId(), chart));
        // Without this return the handler would go on to the pool and answer the same request a
        // second time.
        return;
    }
    PoolTask::run(
        this,
        [request = m_request, chart] {
            // Stays null when the work below throws before the assignment. The second function
            // takes that null as the sign that there is no answer, so it must not be filled with a
            // placeholder.
            std::unique_ptr<UsersToRoomsChartResponse> response;
            // A failure here becomes a crash report, as on every other thread.
            ExecutionMonitor::execute([&request, &chart, &response] {
                // Equal checksums mean that the client's chart is current, and the null chart
                // tells it so without sending the content again. Any difference sends the whole
                // chart, not just the changed part.
                const bool unchanged = chart.checksum() == request.slaveChartChecksum();
                response = std::make_unique<UsersToRoomsChartResponse>(request.requestId(),
                                                                       unchanged ? UsersToRoomsChart() : chart);
            });
            return response;
        },
        [this](std::unique_ptr<UsersToRoomsChartResponse> response) {
            if (response)
                finalize(std::move(response));
            else
                // An exception ended the work (it is logged): nothing to answer.
                deleteLater();
        },
        PoolPriority);
}

LatestTextMessagesInRoomRequestHandler::LatestTextMessagesInRoomRequestHandler(
    const LatestTextMessagesInRoomRequest &request, qint64 userId, TolvarServer *server)
    : AsyncRequestHandler(userId, server)
    , m_request(request)
{
}

void LatestTextMessagesInRoomRequestHandler::start()
{
    Engine *engine = server()->engine();
    // Ascending ids, as the engine gives them.
    const TextMessageList textMessages = engine->textMessageEngine()->selectLatestTextMessagesInRoom(
        m_request.roomId(), m_request.greaterThanTextMessageId(), m_request.maxTextMessagesLimit());
    AttachmentList attachments;
    // One engine call per message, so a request that went through withCappedLimit causes at most
    // 1000 of them. The result is one flat list in message order: if message 7 has attachments A
    // and B, message 8 none and message 9 has C, the list is A, B, C.
    for (const TextMessage &textMessage : textMessages)
        attachments << engine->attachmentEngine()->selectAttachmentsByTextMessageId(textMessage.textMessageId());
    finalize(std::make_unique<LatestTextMessagesInRoomResponse>(m_request.requestId(), m_request.roomId(), textMessages,
                                                                attachments));
}

} // namespace network_message_processor_impl
