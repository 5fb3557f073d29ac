#pragma once

#include "client_server_protocol/broadcast_text_message_request.h"
#include "client_server_protocol/clear_chat_history_request.h"
#include "client_server_protocol/create_text_message_request.h"
#include "client_server_protocol/create_text_message_response.h"
#include "client_server_protocol/delete_text_message_request.h"
#include "client_server_protocol/send_nudge_request.h"
#include "client_server_protocol/set_issue_assignees_request.h"
#include "client_server_protocol/set_issue_status_request.h"
#include "client_server_protocol/set_issue_type_request.h"
#include "client_server_protocol/set_meeting_date_time_duration_request.h"
#include "client_server_protocol/set_text_message_priority_request.h"
#include "client_server_protocol/set_text_message_type_request.h"
#include "client_server_protocol/set_text_message_user_reaction_request.h"
#include "client_server_protocol/set_text_messages_read_timestamps_request.h"
#include "client_server_protocol/typing_state_broadcast.h"
#include "client_server_protocol/update_text_message_request.h"
#include "client_server_protocol/update_text_message_response.h"
#include <QtGlobal>

class TolvarServer;

class Connection;
class UserSession;

// The handlers that write text messages, their read state, reactions, issue
// and meeting fields, clear a room's history and relay typing and nudges.
// Created, updated and deleted messages reach the room's clients through the
// server core's answers to the engine's events.
namespace network_message_processor_impl {

// Read times given by clients are kept within [this, now]: nothing was read
// before the messenger existed.
constexpr qint64 EarliestReadUtcMillis = 1658610000000; // 2022-07-23 21:00:00 UTC
// A meeting a message is turned into lasts half an hour from now.
constexpr qint64 NewMeetingDurationMs = 1800000;
// Clearing a history waits so that its answer goes out first.
constexpr int ClearChatHistoryDelayMs = 100;

struct TypingStateBroadcastHandler {
    // Relayed whole to the room's other connections, the sender's other
    // sessions included; one naming another user than the sender is dropped.
    static void handle(const client_server_protocol::TypingStateBroadcast &message, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

// A reply must name a top-level message of the same room.
struct CreateTextMessageRequestHandler {
    static client_server_protocol::CreateTextMessageResponse
    handle(const client_server_protocol::CreateTextMessageRequest &request, qint64 userId, TolvarServer *server);
};
// Takes the content and the issue, meeting, priority and reply fields of the
// request; the stored read state and reactions stay, and the message counts
// as read by the editor alone.
struct UpdateTextMessageRequestHandler {
    static client_server_protocol::UpdateTextMessageResponse
    handle(const client_server_protocol::UpdateTextMessageRequest &request, qint64 userId, TolvarServer *server);
};
// Always success: the engine logs a missing message.
struct DeleteTextMessageRequestHandler {
    static client_server_protocol::DeleteTextMessageResponse
    handle(const client_server_protocol::DeleteTextMessageRequest &request, qint64 userId, TolvarServer *server);
};
// To the named users that are members of the room, each of their sessions.
struct SendNudgeRequestHandler {
    static client_server_protocol::SendNudgeResponse handle(const client_server_protocol::SendNudgeRequest &request,
                                                            qint64 userId, TolvarServer *server);
};
struct SetTextMessagesReadTimestampsRequestHandler {
    static client_server_protocol::SetTextMessagesReadTimestampsResponse
    handle(const client_server_protocol::SetTextMessagesReadTimestampsRequest &request, qint64 userId,
           TolvarServer *server);
};
// The property setters mark the message modified by the requester.
struct SetIssueAssigneesRequestHandler {
    static client_server_protocol::SetIssueAssigneesResponse
    handle(const client_server_protocol::SetIssueAssigneesRequest &request, qint64 userId, TolvarServer *server);
};
// A reaction is no modification: the read state stays.
struct SetTextMessageUserReactionRequestHandler {
    static client_server_protocol::SetTextMessageUserReactionResponse
    handle(const client_server_protocol::SetTextMessageUserReactionRequest &request, qint64 userId,
           TolvarServer *server);
};
struct SetTextMessageTypeRequestHandler {
    static client_server_protocol::SetTextMessageTypeResponse
    handle(const client_server_protocol::SetTextMessageTypeRequest &request, qint64 userId, TolvarServer *server);
};
struct SetTextMessagePriorityRequestHandler {
    static client_server_protocol::SetTextMessagePriorityResponse
    handle(const client_server_protocol::SetTextMessagePriorityRequest &request, qint64 userId, TolvarServer *server);
};
struct SetIssueTypeRequestHandler {
    static client_server_protocol::SetIssueTypeResponse
    handle(const client_server_protocol::SetIssueTypeRequest &request, qint64 userId, TolvarServer *server);
};
struct SetIssueStatusRequestHandler {
    static client_server_protocol::SetIssueStatusResponse
    handle(const client_server_protocol::SetIssueStatusRequest &request, qint64 userId, TolvarServer *server);
};
struct SetMeetingDateTimeDurationRequestHandler {
    static client_server_protocol::SetMeetingDateTimeDurationResponse
    handle(const client_server_protocol::SetMeetingDateTimeDurationRequest &request, qint64 userId,
           TolvarServer *server);
};
// Answers success and does nothing.
struct BroadcastTextMessageRequestHandler {
    static client_server_protocol::BroadcastTextMessageResponse
    handle(const client_server_protocol::BroadcastTextMessageRequest &request, qint64 userId, TolvarServer *server);
};
// Answers at once; the clearing follows on the main thread after
// ClearChatHistoryDelayMs, unreported.
struct ClearChatHistoryRequestHandler {
    static client_server_protocol::ClearChatHistoryResponse
    handle(const client_server_protocol::ClearChatHistoryRequest &request, qint64 userId, TolvarServer *server);
};

} // namespace network_message_processor_impl
