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
    F(IsUserNameAvailableRequest)

// Constructed with (request, user id, server), then started.
#define TOLVAR_ASYNC_HANDLERS(F) \
    F(CreateUserRequest) \
    F(SetUserPasswordRequest) \
    F(ForceUserToChangeItsPasswordRequest) \
    F(ImportUsersRequest) \
    F(ServerHealthRequest)

// handle(request, user id, server) -> the response.
#define TOLVAR_SYNC_HANDLERS(F) \
    F(PresenceStatusesRequest) \
    F(PingScoresRequest) \
    F(PingTimesRequest) \
    F(RenewWebApiAccessTokenRequest) \
    F(UserSessionInfosRequest) \
    F(DeleteUserSessionRequest) \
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
    F(SetUserSelfRegistrationOptionsRequest)

// handle(message, server, session, connection).
#define TOLVAR_CONNECTION_HANDLERS(F) \
    F(SetUserSessionSettingsRequest) \
    F(SetIdleStateRequest) \
    F(SetPresenceStatusRequest) \
    F(LogoutRequest) \
    F(UserThumbnailsRequest) \
    F(SimulateServerCrashRequest) \
    F(SendTestEmailRequest)
