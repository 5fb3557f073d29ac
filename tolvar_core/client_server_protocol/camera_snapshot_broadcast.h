#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// A still image of a user's camera, passed on as received; the handler checks
// that the user is the sender.
class CameraSnapshotBroadcast : public NetworkMessage {
#define CAMERA_SNAPSHOT_BROADCAST_FIELDS(F) \
    F(userId, "m_userId", wire::Int64) \
    F(cameraSnapshotImageData, "m_cameraSnapshotImageData.size()", wire::Length<wire::ByteArray>)
    TOLVAR_EVENT(CameraSnapshotBroadcast, CAMERA_SNAPSHOT_BROADCAST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
