#pragma once

// The four dispatch tables: each names the message classes of one handler
// kind. A class listed here has a handler named after it with the suffix
// "Handler" in network_message_processor_impl, declared in one of the
// headers included by network_message_processor_impl.cpp. A type in no table
// gets "Unhandled case: " (the permission check refuses the unknown ones
// before).

// handle(message, server, connection); no session needed.
#define TOLVAR_PRE_LOGIN_HANDLERS(F) \
    F(HandshakeRequest) \
    F(PingRequest) \
    F(InitConnectionRequest)

// Constructed with (request, user id, server), then started.
#define TOLVAR_ASYNC_HANDLERS(F) \
    F(TextMessagesRequest) \
    F(TextMessagePagesRequest) \
    F(UsersToRoomsChartRequest) \
    F(LatestTextMessagesInRoomRequest)

// handle(request, user id, server) -> the response.
#define TOLVAR_SYNC_HANDLERS(F) \
    F(PresenceStatusesRequest) \
    F(PingScoresRequest) \
    F(PingTimesRequest) \
    F(RenewWebApiAccessTokenRequest) \
    F(UserSessionInfosRequest) \
    F(DeleteUserSessionRequest) \
    F(TextMessageSummaryChecksumsRequest) \
    F(AttachmentSummaryChecksumsRequest) \
    F(AttachmentPagesRequest) \
    F(TextMessageIdToLastModifiedRequest) \
    F(AttachmentIdToLastModifiedRequest) \
    F(CreateAttachmentRequest) \
    F(RenameAttachmentRequest) \
    F(DeleteAttachmentRequest) \
    F(AttachmentsRequest)

// handle(message, server, session, connection).
#define TOLVAR_CONNECTION_HANDLERS(F) \
    F(SetUserSessionSettingsRequest) \
    F(SetIdleStateRequest) \
    F(SetPresenceStatusRequest) \
    F(LogoutRequest) \
    F(UpdateAttachmentStateRequest) \
    F(SetAttachmentFileChecksumRequest) \
    F(AppendAttachmentChunkRequest) \
    F(AttachmentFileInfoRequest) \
    F(AttachmentChunkRequest) \
    F(AttachmentChecksumCalculationProgressBroadcast) \
    F(AttachmentThumbnailRequest) \
    F(SetAttachmentThumbnailRequest)
