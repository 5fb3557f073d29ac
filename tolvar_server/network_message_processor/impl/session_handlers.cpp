/*
 * Handles the requests that tie a client's connection to a user session, keep that session's state
 * and report on sessions, presence and ping times. A connection refers to its session only by id,
 * which is looked up in the session pool when needed, so either can outlast the other. Handlers
 * given a Connection send their response themselves and can order it against other steps; the rest
 * return it to the caller. Pings record round-trip times in the session, and the score and time
 * queries later read them for users sharing a room.
 */
#include "network_message_processor/impl/session_handlers.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QVector>

#include <algorithm>
#include <iterator>

#include "client_server_protocol/handshake_response.h"
#include "client_server_protocol/init_connection_response.h"
#include "client_server_protocol/logout_response.h"
#include "client_server_protocol/ping_response.h"
#include "client_server_protocol/set_user_session_settings_response.h"
#include "engine/engine.h"
#include "engine/engine_util.h"
#include "engine/server_property_engine.h"
#include "engine/user_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "permission_watchers/permission.h"
#include "persistent_data_entities/web_api_access_token.h"
#include "persistent_data_entities/web_api_access_tokens.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/presence_status_manager.h"
#include "tolvar_server_core/tolvar_server.h"
#include "tolvar_server_core/user_session.h"
#include "tolvar_server_core/user_session_pool.h"
#include "vudov_core/random_util.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

// In bytes, so a token carries 128 random bits.
constexpr int WebApiAccessTokenSize = 16;

// Every session of the users one shares a room with, user by user.
UserSessionList sessionsOfMutualRoomUsers(qint64 userId, TolvarServer *server)
{
    const FlatSet<qint64> userIds = server->engine()->userToRoomRelationEngine()->userIdsByMutualRooms(userId);
    return server->userSessionPool()->userSessionsByUserIds(userIds.vector());
}

// Turns the protocol's message types into the plain 16-bit numbers that the handshake response
// carries.
QVector<qint16> supportedTypeValues()
{
    QVector<qint16> values;
    const QVector<NetworkMessageType> &types = NetworkMessageType::allValues();
    values.reserve(types.size());
    std::transform(types.cbegin(), types.cend(), std::back_inserter(values),
                   [](NetworkMessageType type) { return type.value(); });
    return values;
}

} // namespace

void HandshakeRequestHandler::handle(const HandshakeRequest &request, TolvarServer *server, Connection *connection)
{
    const int clientVersion = request.clientProtocolVersion();
    // Recorded before the range check, so the connection also knows the version of a client that
    // is about to be told it is unsupported.
    connection->setClientProtocolVersion(clientVersion);
    ResponseError error;
    // Both bounds are inclusive and equal at present, so 21 passes while 20 and 22 get the error.
    // The response carries the server's range either way.
    if (clientVersion < MinProtocolVersion || clientVersion > MaxProtocolVersion)
        error = ResponseError(QStringLiteral("Unsupported protocol version provided by client: %1; while server "
                                             "expects protocol version from %2 to %3")
                                  .arg(clientVersion)
                                  .arg(MinProtocolVersion)
                                  .arg(MaxProtocolVersion));
    // Built at the first handshake and reused by later ones, as the list is the same for every
    // client.
    static const QVector<qint16> types = supportedTypeValues();
    connection->sendToClient(HandshakeResponse(request.requestId(), error, MinProtocolVersion, MaxProtocolVersion,
                                               HostPort(), server->engine()->serverPropertyEngine()->tolvarServerId(),
                                               types));
}

void PingRequestHandler::handle(const PingRequest &request, TolvarServer *server, Connection *connection)
{
    const QByteArray &userSessionId = connection->userSessionId();
    // A connection without a session yet may ping too; its round trip is simply not recorded. The
    // response below is sent in every case.
    if (!userSessionId.isEmpty()) {
        UserSession *session = server->userSessionPool()->userSessionById(userSessionId);
        if (session != nullptr)
            session->roundTripTimes().add(request.previousRoundTripTimeInMillis());
        else
            // The id names a session that is gone; ids are never given again.
            qCritical().noquote() << "UserSession not found by userSessionId=" + QString(userSessionId.toHex());
    }
    // The client's timestamp is returned unchanged, so the client can work out the round trip when
    // the response arrives: sent at 1,000 and back at 1,040 makes 40 ms. The server learns that
    // value only from the next ping, which is why the request carries the previous one.
    connection->sendToClient(
        PingResponse(request.requestId(), request.clientTimestampUtcInMillis(), QDateTime::currentMSecsSinceEpoch()));
}

void InitConnectionRequestHandler::handle(const InitConnectionRequest &request, TolvarServer *server,
                                          Connection *connection)
{
    // Starts as a failure and becomes a success only when the pool knows the id, so an empty and
    // an unknown id get the same status.
    InitConnectionResponse::Status status = InitConnectionResponse::NoSuchUserSessionError;
    if (!request.userSessionId().isEmpty()
        && server->userSessionPool()->userSessionById(request.userSessionId()) != nullptr) {
        // Attached before the response is sent, so requests that follow a success already find the
        // session through the connection.
        connection->setUserSessionId(request.userSessionId());
        status = InitConnectionResponse::Success;
    }
    connection->sendToClient(InitConnectionResponse(request.requestId(), status));
    // Only a failed attempt is passed on to the connection, and only after its response has been
    // handed over.
    if (status != InitConnectionResponse::Success)
        connection->onLoginAttemptAnswered();
}

void SetUserSessionSettingsRequestHandler::handle(const SetUserSessionSettingsRequest &request, TolvarServer *,
                                                  UserSession *session, Connection *connection)
{
    session->setUserSessionSettings(request.userSessionSettings());
    connection->sendToClient(SetUserSessionSettingsResponse(request.requestId(), ResponseError()));
}

void SetIdleStateRequestHandler::handle(const SetIdleStateRequest &request, TolvarServer *, UserSession *session,
                                        Connection *connection)
{
    session->setIdleState(request.isIdleState());
    connection->sendToClient(SetIdleStateResponse(request.requestId(), ResponseError()));
}

void SetPresenceStatusRequestHandler::handle(const SetPresenceStatusRequest &request, TolvarServer *server,
                                             UserSession *session, Connection *connection)
{
    // Stored under the user id, so it holds for all of the user's sessions, whereas the idle state
    // above belongs to one session.
    server->presenceStatusManager()->setPresenceStatus(session->userId(), request.presenceStatus());
    connection->sendToClient(SetPresenceStatusResponse(request.requestId(), ResponseError()));
}

PresenceStatusesResponse PresenceStatusesRequestHandler::handle(const PresenceStatusesRequest &request, qint64 userId,
                                                                TolvarServer *server)
{
    client_server_protocol_impl::PresenceStatusMap statuses;
    Engine *engine = server->engine();
    const User requester = engine->userEngine()->findUserByUserId(userId);
    // The response has no error to fill in, so a requester who no longer exists gets an empty map
    // and the reason goes to the log.
    if (requester.isNull()) {
        qCritical().noquote() << userNotFoundText(userId);
        return PresenceStatusesResponse(request.requestId(), statuses);
    }
    PresenceStatusManager *presence = server->presenceStatusManager();
    if (requester.isAdmin()) {
        // The manager's final status is reported, not simply the one a user has set; both branches
        // differ only in whose ids they go through.
        for (qint64 id : engine->userEngine()->selectAllUsers().userIds())
            statuses.insert(id, presence->finalPresenceStatus(id));
    } else {
        for (qint64 id : engine->userToRoomRelationEngine()->userIdsByMutualRooms(userId))
            statuses.insert(id, presence->finalPresenceStatus(id));
    }
    return PresenceStatusesResponse(request.requestId(), statuses);
}

void LogoutRequestHandler::handle(const LogoutRequest &request, TolvarServer *, UserSession *session,
                                  Connection *connection)
{
    // Answered first, while the session is still there; endLater() also leaves the session valid
    // for the rest of this call.
    connection->sendToClient(LogoutResponse(request.requestId(), ResponseError()));
    session->endLater();
}

PingScoresResponse PingScoresRequestHandler::handle(const PingScoresRequest &request, qint64 userId,
                                                    TolvarServer *server)
{
    client_server_protocol_impl::wire::PingScoreMap scores;
    for (UserSession *session : sessionsOfMutualRoomUsers(userId, server)) {
        // Round trips are added only by pings over a connection, so a session without one would
        // show a score that is no longer refreshed.
        if (server->connectionPool()->connectionsByUserSessionId(session->userSessionId()).isEmpty())
            continue;
        scores.insert(session->userId(), session->roundTripTimes().score());
    }
    return PingScoresResponse(request.requestId(), scores);
}

PingTimesResponse PingTimesRequestHandler::handle(const PingTimesRequest &request, qint64 userId, TolvarServer *server)
{
    PingTimes times;
    const int count = request.maxPingTimesCount();
    // A count of 3 asks for the last three times. Zero or a negative count never reaches last();
    // the user still gets an entry, with an empty list.
    for (UserSession *session : sessionsOfMutualRoomUsers(userId, server))
        times.insert(session->userId(), count > 0 ? session->roundTripTimes().last(count) : QVector<qint16>());
    return PingTimesResponse(request.requestId(), times);
}

RenewWebApiAccessTokenResponse
RenewWebApiAccessTokenRequestHandler::handle(const RenewWebApiAccessTokenRequest &request, qint64, TolvarServer *server)
{
    Engine *engine = server->engine();
    const qint64 targetUserId = request.targetUserId();
    // Checked before a token is made, so none is stored for an unknown user. The empty byte array
    // is the only sign of failure the client gets.
    if (engine->userEngine()->findUserByUserId(targetUserId).isNull()) {
        qCritical().noquote() << userNotFoundText(targetUserId);
        return RenewWebApiAccessTokenResponse(request.requestId(), QByteArray());
    }
    const QByteArray token = RandomUtil::randomBytes(WebApiAccessTokenSize);
    // The 16 raw bytes are hashed, giving a 20-byte SHA-1 digest. A later comparison has to hash
    // the same raw bytes, not a hex or Base64 text of them, and a lost token cannot be recovered
    // from the digest.
    const QByteArray digest = QCryptographicHash::hash(token, QCryptographicHash::Sha1);
    // This is a local copy: the insertion takes effect only once the whole set is written back, so
    // no other change to the tokens may fall in between.
    WebApiAccessTokens tokens = engine->serverPropertyEngine()->webApiAccessTokens();
    tokens.insert(WebApiAccessToken(targetUserId, WebApiAccessToken::NeverExpires, digest));
    engine->serverPropertyEngine()->setWebApiAccessTokens(tokens);
    return RenewWebApiAccessTokenResponse(request.requestId(), token);
}

UserSessionInfosResponse UserSessionInfosRequestHandler::handle(const UserSessionInfosRequest &request, qint64,
                                                                TolvarServer *server)
{
    // A user without sessions, or an id nobody has, yields an empty list and no error.
    UserSessionInfoList infos;
    for (const UserSession *session : server->userSessionPool()->userSessionsByUserId(request.userId()))
        infos << session->userSessionInfo();
    return UserSessionInfosResponse(request.requestId(), ResponseError(), request.userId(), infos);
}

DeleteUserSessionResponse DeleteUserSessionRequestHandler::handle(const DeleteUserSessionRequest &request,
                                                                  qint64 userId, TolvarServer *server)
{
    // The client names the session by a hash because the id itself is enough to attach a
    // connection to it in InitConnectionRequestHandler.
    UserSession *session = server->userSessionPool()->userSessionByIdHash(request.userSessionIdHash());
    // A session that ended in the meantime counts as deleted, so repeating the request does no
    // harm.
    if (session == nullptr)
        return DeleteUserSessionResponse(request.requestId(), ResponseError());
    // For one's own session the comparison settles it without a user lookup. User 7 ending a
    // session of user 9 has to be an administrator, or the denial's text comes back.
    if (session->userId() != userId && !server->engine()->userEngine()->findUserByUserId(userId).isAdmin())
        return DeleteUserSessionResponse(request.requestId(), ResponseError(Permission::denied().toString()));
    // Deferred, so someone ending the very session he is using can still be answered.
    session->endLater();
    return DeleteUserSessionResponse(request.requestId(), ResponseError());
}

} // namespace network_message_processor_impl
