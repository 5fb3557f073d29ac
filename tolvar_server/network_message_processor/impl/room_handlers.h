#pragma once

#include "client_server_protocol/add_user_to_public_room_request.h"
#include "client_server_protocol/clone_public_room_request.h"
#include "client_server_protocol/clone_public_room_response.h"
#include "client_server_protocol/create_private_room_request.h"
#include "client_server_protocol/create_public_room_request.h"
#include "client_server_protocol/create_public_room_response.h"
#include "client_server_protocol/delete_room_request.h"
#include "client_server_protocol/remove_user_from_public_room_request.h"
#include "client_server_protocol/rename_public_room_request.h"
#include "client_server_protocol/rooms_by_room_ids_request.h"
#include "client_server_protocol/rooms_by_room_ids_response.h"
#include "client_server_protocol/set_auto_add_new_users_to_room_request.h"
#include "client_server_protocol/set_can_users_self_add_to_room_request.h"
#include "client_server_protocol/set_can_users_self_remove_from_room_request.h"
#include "client_server_protocol/set_public_room_moderator_request.h"
#include "client_server_protocol/set_room_archived_request.h"
#include "client_server_protocol/set_room_notifications_muted_request.h"
#include "client_server_protocol/set_room_pinned_request.h"
#include <QtGlobal>

class TolvarServer;

// The handlers that make, copy, rename and delete rooms, read them, and
// change memberships and room settings. The permission check has decided
// before; they only check that what they touch exists. Clients learn of the
// changes from the server core's answers to the engine's events.
namespace network_message_processor_impl {

// Those of the asked rooms the requester belongs to, with all their
// memberships; unknown and foreign rooms are left out, never an error.
struct RoomsByRoomIdsRequestHandler {
    static client_server_protocol::RoomsByRoomIdsResponse
    handle(const client_server_protocol::RoomsByRoomIdsRequest &request, qint64 userId, TolvarServer *server);
};
// The name trimmed; the requester its only member, as moderator.
struct CreatePublicRoomRequestHandler {
    static client_server_protocol::CreatePublicRoomResponse
    handle(const client_server_protocol::CreatePublicRoomRequest &request, qint64 userId, TolvarServer *server);
};
struct DeleteRoomRequestHandler {
    static client_server_protocol::DeleteRoomResponse handle(const client_server_protocol::DeleteRoomRequest &request,
                                                             qint64 userId, TolvarServer *server);
};
// The name stored exactly as sent.
struct RenamePublicRoomRequestHandler {
    static client_server_protocol::RenamePublicRoomResponse
    handle(const client_server_protocol::RenamePublicRoomRequest &request, qint64 userId, TolvarServer *server);
};
// Makes the private room of the two users, or reopens the requester's
// archived membership of it to the default settings.
struct CreatePrivateRoomRequestHandler {
    static client_server_protocol::CreatePrivateRoomResponse
    handle(const client_server_protocol::CreatePrivateRoomRequest &request, qint64 userId, TolvarServer *server);
};
// The membership flags: written even when the value is already the asked one.
struct SetRoomArchivedRequestHandler {
    static client_server_protocol::SetRoomArchivedResponse
    handle(const client_server_protocol::SetRoomArchivedRequest &request, qint64 userId, TolvarServer *server);
};
struct SetPublicRoomModeratorRequestHandler {
    static client_server_protocol::SetPublicRoomModeratorResponse
    handle(const client_server_protocol::SetPublicRoomModeratorRequest &request, qint64 userId, TolvarServer *server);
};
struct SetRoomPinnedRequestHandler {
    static client_server_protocol::SetRoomPinnedResponse
    handle(const client_server_protocol::SetRoomPinnedRequest &request, qint64 userId, TolvarServer *server);
};
struct SetRoomNotificationsMutedRequestHandler {
    static client_server_protocol::SetRoomNotificationsMutedResponse
    handle(const client_server_protocol::SetRoomNotificationsMutedRequest &request, qint64 userId,
           TolvarServer *server);
};
struct AddUserToPublicRoomRequestHandler {
    static client_server_protocol::AddUserToPublicRoomResponse
    handle(const client_server_protocol::AddUserToPublicRoomRequest &request, qint64 userId, TolvarServer *server);
};
struct RemoveUserFromPublicRoomRequestHandler {
    static client_server_protocol::RemoveUserFromPublicRoomResponse
    handle(const client_server_protocol::RemoveUserFromPublicRoomRequest &request, qint64 userId, TolvarServer *server);
};
// The room flags: a value the room already has changes nothing.
struct SetAutoAddNewUsersToRoomRequestHandler {
    static client_server_protocol::SetAutoAddNewUsersToRoomResponse
    handle(const client_server_protocol::SetAutoAddNewUsersToRoomRequest &request, qint64 userId, TolvarServer *server);
};
struct SetCanUsersSelfAddToRoomRequestHandler {
    static client_server_protocol::SetCanUsersSelfAddToRoomResponse
    handle(const client_server_protocol::SetCanUsersSelfAddToRoomRequest &request, qint64 userId, TolvarServer *server);
};
struct SetCanUsersSelfRemoveFromRoomRequestHandler {
    static client_server_protocol::SetCanUsersSelfRemoveFromRoomResponse
    handle(const client_server_protocol::SetCanUsersSelfRemoveFromRoomRequest &request, qint64 userId,
           TolvarServer *server);
};
// A new public room of the name as sent, with default room settings and the
// source room's memberships, the requester's as moderator.
struct ClonePublicRoomRequestHandler {
    static client_server_protocol::ClonePublicRoomResponse
    handle(const client_server_protocol::ClonePublicRoomRequest &request, qint64 userId, TolvarServer *server);
};

} // namespace network_message_processor_impl
