/*
 * Defines CameraSnapshotBroadcast's members: a user id and the image bytes.
 */
#include "client_server_protocol/camera_snapshot_broadcast.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(CameraSnapshotBroadcast)
} // namespace client_server_protocol
