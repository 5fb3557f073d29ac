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
#include <QtGlobal>

class TolvarServer;

// The handlers that read the three basic permission layers and write all six
// (basic, a room's specific, a user's personal global, a member's personal
// room layer). Values are stored as sent: every flag may be Denied, Granted
// or Inherited. The next permission decision reads them anew.
namespace network_message_processor_impl {

// The stored layers merged over all-Granted: never Inherited.
struct BasicGlobalPermissionsRequestHandler {
    static client_server_protocol::BasicGlobalPermissionsResponse
    handle(const client_server_protocol::BasicGlobalPermissionsRequest &request, qint64 userId, TolvarServer *server);
};
struct BasicPublicRoomPermissionsRequestHandler {
    static client_server_protocol::BasicPublicRoomPermissionsResponse
    handle(const client_server_protocol::BasicPublicRoomPermissionsRequest &request, qint64 userId,
           TolvarServer *server);
};
struct BasicPrivateRoomPermissionsRequestHandler {
    static client_server_protocol::BasicPrivateRoomPermissionsResponse
    handle(const client_server_protocol::BasicPrivateRoomPermissionsRequest &request, qint64 userId,
           TolvarServer *server);
};
// An unchanged value is stored and announced by nobody.
struct SetBasicGlobalPermissionsRequestHandler {
    static client_server_protocol::SetBasicGlobalPermissionsResponse
    handle(const client_server_protocol::SetBasicGlobalPermissionsRequest &request, qint64 userId,
           TolvarServer *server);
};
struct SetBasicPublicRoomPermissionsRequestHandler {
    static client_server_protocol::SetBasicPublicRoomPermissionsResponse
    handle(const client_server_protocol::SetBasicPublicRoomPermissionsRequest &request, qint64 userId,
           TolvarServer *server);
};
struct SetBasicPrivateRoomPermissionsRequestHandler {
    static client_server_protocol::SetBasicPrivateRoomPermissionsResponse
    handle(const client_server_protocol::SetBasicPrivateRoomPermissionsRequest &request, qint64 userId,
           TolvarServer *server);
};
// Written even when unchanged.
struct SetSpecificRoomPermissionsRequestHandler {
    static client_server_protocol::SetSpecificRoomPermissionsResponse
    handle(const client_server_protocol::SetSpecificRoomPermissionsRequest &request, qint64 userId,
           TolvarServer *server);
};
struct SetPersonalGlobalPermissionsRequestHandler {
    static client_server_protocol::SetPersonalGlobalPermissionsResponse
    handle(const client_server_protocol::SetPersonalGlobalPermissionsRequest &request, qint64 userId,
           TolvarServer *server);
};
struct SetPersonalRoomPermissionsRequestHandler {
    static client_server_protocol::SetPersonalRoomPermissionsResponse
    handle(const client_server_protocol::SetPersonalRoomPermissionsRequest &request, qint64 userId,
           TolvarServer *server);
};

} // namespace network_message_processor_impl
