#pragma once

#include <QtGlobal>

#include "client_server_protocol/delete_user_session_request.h"
#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/init_connection_request.h"
#include "client_server_protocol/logout_request.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/ping_scores_request.h"
#include "client_server_protocol/ping_scores_response.h"
#include "client_server_protocol/ping_times_request.h"
#include "client_server_protocol/ping_times_response.h"
#include "client_server_protocol/presence_statuses_request.h"
#include "client_server_protocol/presence_statuses_response.h"
#include "client_server_protocol/renew_web_api_access_token_request.h"
#include "client_server_protocol/renew_web_api_access_token_response.h"
#include "client_server_protocol/set_idle_state_request.h"
#include "client_server_protocol/set_presence_status_request.h"
#include "client_server_protocol/set_user_session_settings_request.h"
#include "client_server_protocol/user_session_infos_request.h"
#include "client_server_protocol/user_session_infos_response.h"

class Connection;
class TolvarServer;
class UserSession;

// The handlers that set up and keep a client's connection and session.
namespace network_message_processor_impl {

// The one protocol version this server speaks.
constexpr int MinProtocolVersion = 21;
constexpr int MaxProtocolVersion = 21;

struct HandshakeRequestHandler {
    // A version it does not speak gets the error in the reply; the
    // connection stays open.
    static void handle(const client_server_protocol::HandshakeRequest &request, TolvarServer *server,
                       Connection *connection);
};

struct PingRequestHandler {
    // Keeps the client's last round trip in its session, when it has one.
    static void handle(const client_server_protocol::PingRequest &request, TolvarServer *server,
                       Connection *connection);
};

struct InitConnectionRequestHandler {
    // Attaches the connection to a session the client already holds.
    static void handle(const client_server_protocol::InitConnectionRequest &request, TolvarServer *server,
                       Connection *connection);
};

struct SetUserSessionSettingsRequestHandler {
    static void handle(const client_server_protocol::SetUserSessionSettingsRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct SetIdleStateRequestHandler {
    static void handle(const client_server_protocol::SetIdleStateRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct SetPresenceStatusRequestHandler {
    // Stored for the user; the final presence is announced when it changes.
    static void handle(const client_server_protocol::SetPresenceStatusRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct PresenceStatusesRequestHandler {
    // An administrator gets every user's presence, anyone else that of the
    // users sharing a room with him.
    static client_server_protocol::PresenceStatusesResponse
    handle(const client_server_protocol::PresenceStatusesRequest &request, qint64 userId, TolvarServer *server);
};

struct LogoutRequestHandler {
    // The session ends in the next event-loop turn; the connection stays.
    static void handle(const client_server_protocol::LogoutRequest &request, TolvarServer *server, UserSession *session,
                       Connection *connection);
};

struct PingScoresRequestHandler {
    // One entry per connected session of the users one shares rooms with.
    static client_server_protocol::PingScoresResponse handle(const client_server_protocol::PingScoresRequest &request,
                                                             qint64 userId, TolvarServer *server);
};

struct PingTimesRequestHandler {
    // One entry per session of those users, connected or not.
    static client_server_protocol::PingTimesResponse handle(const client_server_protocol::PingTimesRequest &request,
                                                            qint64 userId, TolvarServer *server);
};

struct RenewWebApiAccessTokenRequestHandler {
    // The token goes only into the reply; its digest is stored.
    static client_server_protocol::RenewWebApiAccessTokenResponse
    handle(const client_server_protocol::RenewWebApiAccessTokenRequest &request, qint64 userId, TolvarServer *server);
};

struct UserSessionInfosRequestHandler {
    // The sessions of the user the request names (the permission check
    // admits oneself or an administrator).
    static client_server_protocol::UserSessionInfosResponse
    handle(const client_server_protocol::UserSessionInfosRequest &request, qint64 userId, TolvarServer *server);
};

struct DeleteUserSessionRequestHandler {
    // One's own session, or any as an administrator; an unknown hash is no error.
    static client_server_protocol::DeleteUserSessionResponse
    handle(const client_server_protocol::DeleteUserSessionRequest &request, qint64 userId, TolvarServer *server);
};

} // namespace network_message_processor_impl
