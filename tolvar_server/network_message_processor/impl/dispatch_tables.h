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
    F(InitConnectionRequest) \
    F(UserSelfRegistrationRequirementsRequest) \
    F(UserSelfRegistrationRequest) \
    F(SendEmailAddressVerificationCodeRequest) \
    F(CheckEmailAddressVerificationCodeRequest) \
    F(IsUserNameAvailableRequest) \
    F(LoginRequest)

// Constructed with (request, user id, server), then started.
#define TOLVAR_ASYNC_HANDLERS(F) \
    F(CreateUserRequest) \
    F(SetUserPasswordRequest) \
    F(ForceUserToChangeItsPasswordRequest) \
    F(ImportUsersRequest) \
    F(ServerHealthRequest) \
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
    F(RoomsByRoomIdsRequest) \
    F(CreatePublicRoomRequest) \
    F(DeleteRoomRequest) \
    F(RenamePublicRoomRequest) \
    F(CreatePrivateRoomRequest) \
    F(SetRoomArchivedRequest) \
    F(SetPublicRoomModeratorRequest) \
    F(SetRoomPinnedRequest) \
    F(AddUserToPublicRoomRequest) \
    F(RemoveUserFromPublicRoomRequest) \
    F(SetRoomNotificationsMutedRequest) \
    F(SetAutoAddNewUsersToRoomRequest) \
    F(SetCanUsersSelfAddToRoomRequest) \
    F(SetCanUsersSelfRemoveFromRoomRequest) \
    F(ClonePublicRoomRequest) \
    F(CreateTextMessageRequest) \
    F(UpdateTextMessageRequest) \
    F(DeleteTextMessageRequest) \
    F(SendNudgeRequest) \
    F(SetTextMessagesReadTimestampsRequest) \
    F(SetIssueAssigneesRequest) \
    F(SetTextMessageUserReactionRequest) \
    F(SetTextMessageTypeRequest) \
    F(SetTextMessagePriorityRequest) \
    F(SetIssueTypeRequest) \
    F(SetIssueStatusRequest) \
    F(SetMeetingDateTimeDurationRequest) \
    F(BroadcastTextMessageRequest) \
    F(ClearChatHistoryRequest) \
    F(BasicGlobalPermissionsRequest) \
    F(SetBasicGlobalPermissionsRequest) \
    F(BasicPublicRoomPermissionsRequest) \
    F(SetBasicPublicRoomPermissionsRequest) \
    F(BasicPrivateRoomPermissionsRequest) \
    F(SetBasicPrivateRoomPermissionsRequest) \
    F(SetSpecificRoomPermissionsRequest) \
    F(SetPersonalGlobalPermissionsRequest) \
    F(SetPersonalRoomPermissionsRequest) \
    F(UserIntercomSummariesRequest) \
    F(PushNotificationOptionsRequest) \
    F(SetPushNotificationOptionsRequest) \
    F(TestPushNotificationRequest) \
    F(UserPicturesChecksumRequest) \
    F(UserPictureRequest) \
    F(UsersByUserIdsRequest) \
    F(SetUserNameRequest) \
    F(SetUserProfileFieldsRequest) \
    F(SetUserAdminRoleRequest) \
    F(SetUserPictureRequest) \
    F(SetUserStatusRequest) \
    F(SearchUserRequest) \
    F(ServerCrashReportsRequest) \
    F(DeleteServerCrashReportsRequest) \
    F(DirectoryServerOptionsRequest) \
    F(SetDirectoryServerOptionsRequest) \
    F(ServerSslOptionsRequest) \
    F(SetServerSslOptionsRequest) \
    F(SmtpServerOptionsRequest) \
    F(SetSmtpServerOptionsRequest) \
    F(UserSelfRegistrationOptionsRequest) \
    F(SetUserSelfRegistrationOptionsRequest) \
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
    F(TypingStateBroadcast) \
    F(CameraSnapshotBroadcast) \
    F(NotifyScreenSharingFinishedCommand) \
    F(TransmitSvcVideoFrameRequest) \
    F(SvcVideoFrameEventConfirmationCommand) \
    F(RemoteUserInputEvent) \
    F(StartCallRequest) \
    F(EndCallRequest) \
    F(AcceptCallRequest) \
    F(SendScreenVideoFrameRequest) \
    F(SetRemoteControlEnabledRequest) \
    F(SetUserIntercomSummaryRequest) \
    F(KeyFrameForScreenSharingRequiredRequest) \
    F(SetVoIPDeviceTokenRequest) \
    F(SetPushNotificationEncryptionKeyRequest) \
    F(UserThumbnailsRequest) \
    F(SimulateServerCrashRequest) \
    F(SendTestEmailRequest) \
    F(UpdateAttachmentStateRequest) \
    F(SetAttachmentFileChecksumRequest) \
    F(AppendAttachmentChunkRequest) \
    F(AttachmentFileInfoRequest) \
    F(AttachmentChunkRequest) \
    F(AttachmentChecksumCalculationProgressBroadcast) \
    F(AttachmentThumbnailRequest) \
    F(SetAttachmentThumbnailRequest)
