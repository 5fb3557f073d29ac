#pragma once

#include "client_server_protocol/basic_global_permissions_request.h"
#include "client_server_protocol/basic_global_permissions_response.h"
#include "client_server_protocol/basic_private_room_permissions_request.h"
#include "client_server_protocol/basic_private_room_permissions_response.h"
#include "client_server_protocol/basic_public_room_permissions_request.h"
#include "client_server_protocol/basic_public_room_permissions_response.h"
#include "client_server_protocol/set_basic_global_permissions_request.h"
#include "client_server_protocol/set_basic_private_room_permissions_request.h"
#include "client_server_protocol/set_basic_public_room_permissions_request.h"
#include "client_server_protocol/set_personal_global_permissions_request.h"
#include "client_server_protocol/set_personal_room_permissions_request.h"
#include "client_server_protocol/set_specific_room_permissions_request.h"
#include "network_message_processor/impl/sync_handler_declaration.h"

// The handlers that read the three basic permission layers and write all six
// (basic, a room's specific, a user's personal global, a member's personal
// room layer). Values are stored as sent: every flag may be Denied, Granted
// or Inherited. The next permission decision reads them anew.
namespace network_message_processor_impl {

// The stored layers merged over all-Granted: never Inherited.
TOLVAR_SYNC_HANDLER_DECLARATION(BasicGlobalPermissionsRequest, BasicGlobalPermissionsResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(BasicPublicRoomPermissionsRequest, BasicPublicRoomPermissionsResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(BasicPrivateRoomPermissionsRequest, BasicPrivateRoomPermissionsResponse)
// An unchanged value is stored and announced by nobody.
TOLVAR_SYNC_HANDLER_DECLARATION(SetBasicGlobalPermissionsRequest, SetBasicGlobalPermissionsResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(SetBasicPublicRoomPermissionsRequest, SetBasicPublicRoomPermissionsResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(SetBasicPrivateRoomPermissionsRequest, SetBasicPrivateRoomPermissionsResponse)
// Written even when unchanged.
TOLVAR_SYNC_HANDLER_DECLARATION(SetSpecificRoomPermissionsRequest, SetSpecificRoomPermissionsResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(SetPersonalGlobalPermissionsRequest, SetPersonalGlobalPermissionsResponse)
TOLVAR_SYNC_HANDLER_DECLARATION(SetPersonalRoomPermissionsRequest, SetPersonalRoomPermissionsResponse)

} // namespace network_message_processor_impl
