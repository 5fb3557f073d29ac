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
#include "network_message_processor/impl/sync_handler_declaration.h"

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
TOLVAR_SYNC_HANDLER_DECLARATION(CreateTextMessageRequest, CreateTextMessageResponse)
// Takes the content and the issue, meeting, priority and reply fields of the
// request; the stored read state and reactions stay, and the message counts
// as read by the editor alone.
TOLVAR_SYNC_HANDLER_DECLARATION(UpdateTextMessageRequest, UpdateTextMessageResponse)
// Always success: the engine logs a missing message.
TOLVAR_SYNC_HANDLER_DECLARATION(DeleteTextMessageRequest, DeleteTextMessageResponse)
// To the named users that are members of the room, each of their sessions.
TOLVAR_SYNC_HANDLER_DECLARATION(SendNudgeRequest, SendNudgeResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(SetTextMessagesReadTimestampsRequest, SetTextMessagesReadTimestampsResponse)
// The property setters mark the message modified by the requester.
TOLVAR_SYNC_HANDLER_DECLARATION(SetIssueAssigneesRequest, SetIssueAssigneesResponse)
// A reaction is no modification: the read state stays.
TOLVAR_SYNC_HANDLER_DECLARATION(SetTextMessageUserReactionRequest, SetTextMessageUserReactionResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(SetTextMessageTypeRequest, SetTextMessageTypeResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(SetTextMessagePriorityRequest, SetTextMessagePriorityResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(SetIssueTypeRequest, SetIssueTypeResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(SetIssueStatusRequest, SetIssueStatusResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(SetMeetingDateTimeDurationRequest, SetMeetingDateTimeDurationResponse)
// Answers success and does nothing.
TOLVAR_SYNC_HANDLER_DECLARATION(BroadcastTextMessageRequest, BroadcastTextMessageResponse)
// Answers at once; the clearing follows on the main thread after
// ClearChatHistoryDelayMs, unreported.
TOLVAR_SYNC_HANDLER_DECLARATION(ClearChatHistoryRequest, ClearChatHistoryResponse)

} // namespace network_message_processor_impl
