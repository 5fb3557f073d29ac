#pragma once

#include <QtGlobal>

#include "client_server_protocol/accept_call_request.h"
#include "client_server_protocol/camera_snapshot_broadcast.h"
#include "client_server_protocol/end_call_request.h"
#include "client_server_protocol/key_frame_for_screen_sharing_required_request.h"
#include "client_server_protocol/notify_screen_sharing_finished_command.h"
#include "client_server_protocol/remote_user_input_event.h"
#include "client_server_protocol/send_screen_video_frame_request.h"
#include "client_server_protocol/set_remote_control_enabled_request.h"
#include "client_server_protocol/set_user_intercom_summary_request.h"
#include "client_server_protocol/start_call_request.h"
#include "client_server_protocol/svc_video_frame_event_confirmation_command.h"
#include "client_server_protocol/transmit_svc_video_frame_request.h"
#include "client_server_protocol/user_intercom_summaries_request.h"
#include "client_server_protocol/user_intercom_summaries_response.h"

class Connection;
class TolvarServer;
class UserSession;

// The real-time side between logged-in sessions: calls, intercom summaries,
// camera frames and snapshots, screen sharing and its remote control. They
// keep no state: it lives in the sessions and the server's managers. Frames
// and events are relayed by the handlers themselves, not through the engine.
namespace network_message_processor_impl {

struct CameraSnapshotBroadcastHandler {
    // Only in one's own name; reaches every user one shares a room with,
    // oneself included.
    static void handle(const client_server_protocol::CameraSnapshotBroadcast &broadcast, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct NotifyScreenSharingFinishedCommandHandler {
    // Ends the remote control of the shared screen in the room too.
    static void handle(const client_server_protocol::NotifyScreenSharingFinishedCommand &command, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct UserIntercomSummariesRequestHandler {
    // One merged summary per user one shares a room with, ascending ids.
    static client_server_protocol::UserIntercomSummariesResponse
    handle(const client_server_protocol::UserIntercomSummariesRequest &request, qint64 userId, TolvarServer *server);
};

struct TransmitSvcVideoFrameRequestHandler {
    // To every connection of each session that watches a room the sender
    // streams to, in the layers that receiver's quality manager allows.
    static void handle(const client_server_protocol::TransmitSvcVideoFrameRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct SvcVideoFrameEventConfirmationCommandHandler {
    static void handle(const client_server_protocol::SvcVideoFrameEventConfirmationCommand &command,
                       TolvarServer *server, UserSession *session, Connection *connection);
};

struct RemoteUserInputEventHandler {
    // Only as the master oneself, and only to the slave's sessions that
    // allowed that master in the room; no answer.
    static void handle(const client_server_protocol::RemoteUserInputEvent &event, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct StartCallRequestHandler {
    static void handle(const client_server_protocol::StartCallRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct EndCallRequestHandler {
    static void handle(const client_server_protocol::EndCallRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct AcceptCallRequestHandler {
    static void handle(const client_server_protocol::AcceptCallRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct SendScreenVideoFrameRequestHandler {
    // Answered first; the frame goes to the current connections of the room.
    static void handle(const client_server_protocol::SendScreenVideoFrameRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct SetRemoteControlEnabledRequestHandler {
    static void handle(const client_server_protocol::SetRemoteControlEnabledRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct SetUserIntercomSummaryRequestHandler {
    // Stored without the rooms whose intercom permission is not granted.
    static void handle(const client_server_protocol::SetUserIntercomSummaryRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct KeyFrameForScreenSharingRequiredRequestHandler {
    static void handle(const client_server_protocol::KeyFrameForScreenSharingRequiredRequest &request,
                       TolvarServer *server, UserSession *session, Connection *connection);
};

} // namespace network_message_processor_impl
