#include "network_message_processor/impl/call_handlers.h"

#include <QDateTime>
#include <QDebug>
#include <QList>
#include <QVector>

#include "client_server_protocol/key_frame_for_screen_sharing_required_event.h"
#include "client_server_protocol/screen_sharing_finished_event.h"
#include "client_server_protocol/screen_video_frame_event.h"
#include "client_server_protocol/server_error_event.h"
#include "client_server_protocol/svc_video_frame_event.h"
#include "client_server_protocol/transmit_svc_video_frame_response.h"
#include "engine/engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "permission_watchers/filter_user_intercom_summary_by_permissions.h"
#include "persistent_data_entities/user_intercom_summary.h"
#include "tolvar_server_core/call_manager.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_list.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/connection_selector.h"
#include "tolvar_server_core/intercom_summary_manager.h"
#include "tolvar_server_core/remote_control_access_keeper.h"
#include "tolvar_server_core/svc_video_quality_manager.h"
#include "tolvar_server_core/tolvar_server.h"
#include "tolvar_server_core/user_session.h"
#include "tolvar_server_core/user_session_pool.h"
#include "vudov_core/container_util.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

// The room's current connections, without the sender's own unless he wants
// his screen back.
ConnectionList screenSharingTargets(qint64 roomId, TolvarServer *server, const UserSession *session)
{
    ConnectionList targets = server->connectionSelector().byRoomId(roomId);
    if (!session->userSessionSettings().isScreenSharingEchoEnabled())
        targets.removeAllByUserSessionId(session->userSessionId());
    return targets;
}

} // namespace

void CameraSnapshotBroadcastHandler::handle(const CameraSnapshotBroadcast &broadcast, TolvarServer *server,
                                            UserSession *session, Connection *connection)
{
    if (session->userId() != broadcast.userId()) {
        connection->sendToClient(ServerErrorEvent(QStringLiteral("session->userId() != broadcast.userId()")));
        return;
    }
    const FlatSet<qint64> userIds =
        server->engine()->userToRoomRelationEngine()->userIdsByMutualRooms(broadcast.userId());
    server->connectionSelector().byUserIds(userIds.vector()).sendToClients(broadcast);
}

void NotifyScreenSharingFinishedCommandHandler::handle(const NotifyScreenSharingFinishedCommand &command,
                                                       TolvarServer *server, UserSession *session, Connection *)
{
    session->remoteControlAccessKeeper()->onScreenSharingFinished(command.roomId());
    screenSharingTargets(command.roomId(), server, session)
        .sendToClients(ScreenSharingFinishedEvent(command.roomId(), session->userId()));
}

UserIntercomSummariesResponse UserIntercomSummariesRequestHandler::handle(const UserIntercomSummariesRequest &request,
                                                                          qint64 userId, TolvarServer *server)
{
    QList<UserIntercomSummary> summaries;
    for (qint64 id : server->engine()->userToRoomRelationEngine()->userIdsByMutualRooms(userId))
        summaries << server->intercomSummaryManager()->userIntercomSummary(id);
    return UserIntercomSummariesResponse(request.requestId(), summaries);
}

void TransmitSvcVideoFrameRequestHandler::handle(const TransmitSvcVideoFrameRequest &request, TolvarServer *server,
                                                 UserSession *session, Connection *connection)
{
    const QVector<qint64> &streamRoomIds = session->userIntercomSummary().peersToStreamCameraTo().roomIds();
    const bool echo = session->userSessionSettings().isVideoEchoEnabled();
    for (UserSession *receiver : server->userSessionPool()->userSessionsByRoomIds(streamRoomIds)) {
        if (receiver == session && !echo)
            continue;
        if (!ContainerUtil::intersects(receiver->userIntercomSummary().peersToReceiveCameraFrom().roomIds(),
                                       streamRoomIds))
            continue;
        SvcVideoFrameEvent event;
        receiver->svcVideoQualityManager()->createSvcVideoFrameEvent(session, request.svcVideoFrame(), event);
        if (event.isNull())
            continue;
        server->connectionPool()->connectionsByUserSessionId(receiver->userSessionId()).sendToClients(event);
    }
    connection->sendToClient(TransmitSvcVideoFrameResponse(request.requestId(), QDateTime::currentMSecsSinceEpoch()));
}

void SvcVideoFrameEventConfirmationCommandHandler::handle(const SvcVideoFrameEventConfirmationCommand &command,
                                                          TolvarServer *, UserSession *session, Connection *)
{
    session->svcVideoQualityManager()->onSvcVideoFrameEventConfirmationCommand(command);
}

void RemoteUserInputEventHandler::handle(const RemoteUserInputEvent &event, TolvarServer *server, UserSession *session,
                                         Connection *)
{
    if (event.masterUserId() != session->userId())
        return;
    const ConnectionSelector selector = server->connectionSelector();
    ConnectionList targets;
    for (const UserSession *slave : server->userSessionPool()->userSessionsByUserId(event.slaveUserId())) {
        if (slave->remoteControlAccessKeeper()->isRemoteControlEnabled(event.masterUserId(), event.roomId()))
            targets << selector.byUserSessionId(slave->userSessionId());
    }
    targets.sendToClients(event);
}

void StartCallRequestHandler::handle(const StartCallRequest &request, TolvarServer *server, UserSession *session,
                                     Connection *connection)
{
    const bool reached =
        server->callManager()->startCall(session, request.callId(), request.roomId(), request.calleeUserId());
    connection->sendToClient(StartCallResponse(
        request.requestId(),
        reached ? ResponseError() : ResponseError(QStringLiteral("No network connection to the callee"))));
}

void EndCallRequestHandler::handle(const EndCallRequest &request, TolvarServer *server, UserSession *session,
                                   Connection *connection)
{
    server->callManager()->endCall(session, request.callId());
    connection->sendToClient(EndCallResponse(request.requestId(), ResponseError()));
}

void AcceptCallRequestHandler::handle(const AcceptCallRequest &request, TolvarServer *server, UserSession *session,
                                      Connection *connection)
{
    const bool accepted = server->callManager()->acceptCall(session, request.callId());
    connection->sendToClient(AcceptCallResponse(
        request.requestId(),
        accepted ? ResponseError() : ResponseError(QStringLiteral("Network connection to the caller was lost"))));
}

void SendScreenVideoFrameRequestHandler::handle(const SendScreenVideoFrameRequest &request, TolvarServer *server,
                                                UserSession *session, Connection *connection)
{
    connection->sendToClient(SendScreenVideoFrameResponse(request.requestId(), ResponseError()));
    screenSharingTargets(request.roomId(), server, session)
        .sendToClients(ScreenVideoFrameEvent(request.roomId(), session->userId(), request.screenVideoFrameData()));
}

void SetRemoteControlEnabledRequestHandler::handle(const SetRemoteControlEnabledRequest &request, TolvarServer *,
                                                   UserSession *session, Connection *connection)
{
    session->remoteControlAccessKeeper()->setRemoteControlEnabled(request.roomId(), request.enabledUserIds());
    connection->sendToClient(SetRemoteControlEnabledResponse(request.requestId(), ResponseError()));
}

void SetUserIntercomSummaryRequestHandler::handle(const SetUserIntercomSummaryRequest &request, TolvarServer *server,
                                                  UserSession *session, Connection *connection)
{
    const UserIntercomSummary wished(session->userId(), request.listenInRoomIds(), request.talkToRoomIds(),
                                     request.watchVideoInRoomIds(), request.streamVideoToRoomIds());
    session->setUserIntercomSummary(filterUserIntercomSummaryByPermissions(server->engine(), wished));
    connection->sendToClient(SetUserIntercomSummaryResponse(request.requestId(), ResponseError()));
}

void KeyFrameForScreenSharingRequiredRequestHandler::handle(const KeyFrameForScreenSharingRequiredRequest &request,
                                                            TolvarServer *server, UserSession *, Connection *connection)
{
    server->connectionSelector()
        .byUserId(request.screenPublisherUserId())
        .sendToClients(KeyFrameForScreenSharingRequiredEvent(request.roomId()));
    connection->sendToClient(KeyFrameForScreenSharingRequiredResponse(request.requestId(), ResponseError()));
}

} // namespace network_message_processor_impl
