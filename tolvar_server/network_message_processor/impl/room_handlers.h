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
#include "network_message_processor/impl/sync_handler_declaration.h"

// The handlers that make, copy, rename and delete rooms, read them, and
// change memberships and room settings. The permission check has decided
// before; they only check that what they touch exists. Clients learn of the
// changes from the server core's answers to the engine's events.
namespace network_message_processor_impl {

// Those of the asked rooms the requester belongs to, with all their
// memberships; unknown and foreign rooms are left out, never an error.
TOLVAR_SYNC_HANDLER_DECLARATION(RoomsByRoomIdsRequest, RoomsByRoomIdsResponse)
// The name trimmed; the requester its only member, as moderator.
TOLVAR_SYNC_HANDLER_DECLARATION(CreatePublicRoomRequest, CreatePublicRoomResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(DeleteRoomRequest, DeleteRoomResponse)
// The name stored exactly as sent.
TOLVAR_SYNC_HANDLER_DECLARATION(RenamePublicRoomRequest, RenamePublicRoomResponse)
// Makes the private room of the two users, or reopens the requester's
// archived membership of it to the default settings.
TOLVAR_SYNC_HANDLER_DECLARATION(CreatePrivateRoomRequest, CreatePrivateRoomResponse)
// The membership flags: written even when the value is already the asked one.
TOLVAR_SYNC_HANDLER_DECLARATION(SetRoomArchivedRequest, SetRoomArchivedResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(SetPublicRoomModeratorRequest, SetPublicRoomModeratorResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(SetRoomPinnedRequest, SetRoomPinnedResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(SetRoomNotificationsMutedRequest, SetRoomNotificationsMutedResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(AddUserToPublicRoomRequest, AddUserToPublicRoomResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(RemoveUserFromPublicRoomRequest, RemoveUserFromPublicRoomResponse)
// The room flags: a value the room already has changes nothing.
TOLVAR_SYNC_HANDLER_DECLARATION(SetAutoAddNewUsersToRoomRequest, SetAutoAddNewUsersToRoomResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(SetCanUsersSelfAddToRoomRequest, SetCanUsersSelfAddToRoomResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(SetCanUsersSelfRemoveFromRoomRequest, SetCanUsersSelfRemoveFromRoomResponse)
// A new public room of the name as sent, with default room settings and the
// source room's memberships, the requester's as moderator.
TOLVAR_SYNC_HANDLER_DECLARATION(ClonePublicRoomRequest, ClonePublicRoomResponse)

} // namespace network_message_processor_impl
