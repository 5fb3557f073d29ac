/*
 * Answers the requests that read and write stored permission settings by passing them to the
 * engines. The basic layers go straight to and from the server property engine. The other three
 * writes share one pattern: find the stored entity, answer with an error if there is none, copy
 * its properties, replace one permission layer and write the whole entity back. The unnamed qint64
 * is the requester's id, which the handlers leave unused, because who may ask is a matter for the
 * rules in the request table.
 */
#include "network_message_processor/impl/permission_settings_handlers.h"

#include <QDateTime>

#include "engine/engine.h"
#include "engine/engine_util.h"
#include "engine/room_engine.h"
#include "engine/server_property_engine.h"
#include "engine/user_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "tolvar_server_core/tolvar_server.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

BasicGlobalPermissionsResponse
BasicGlobalPermissionsRequestHandler::handle(const BasicGlobalPermissionsRequest &request, qint64, TolvarServer *server)
{
    // The request's id goes back in the response, so the client can match the answer to its
    // question.
    return BasicGlobalPermissionsResponse(request.requestId(),
                                          server->engine()->serverPropertyEngine()->basicGlobalPermissions());
}

BasicPublicRoomPermissionsResponse
BasicPublicRoomPermissionsRequestHandler::handle(const BasicPublicRoomPermissionsRequest &request, qint64,
                                                 TolvarServer *server)
{
    return BasicPublicRoomPermissionsResponse(request.requestId(),
                                              server->engine()->serverPropertyEngine()->basicPublicRoomPermissions());
}

BasicPrivateRoomPermissionsResponse
BasicPrivateRoomPermissionsRequestHandler::handle(const BasicPrivateRoomPermissionsRequest &request, qint64,
                                                  TolvarServer *server)
{
    return BasicPrivateRoomPermissionsResponse(request.requestId(),
                                               server->engine()->serverPropertyEngine()->basicPrivateRoomPermissions());
}

SetBasicGlobalPermissionsResponse
SetBasicGlobalPermissionsRequestHandler::handle(const SetBasicGlobalPermissionsRequest &request, qint64,
                                                TolvarServer *server)
{
    // The layer is passed on as one object and nothing is merged here, so a client that wants to
    // change one flag has to send the others along with it.
    server->engine()->serverPropertyEngine()->setBasicGlobalPermissions(request.basicGlobalPermissions());
    // A default ResponseError stands for success; the failing paths in the handlers below build
    // theirs from a text.
    return SetBasicGlobalPermissionsResponse(request.requestId(), ResponseError());
}

SetBasicPublicRoomPermissionsResponse
SetBasicPublicRoomPermissionsRequestHandler::handle(const SetBasicPublicRoomPermissionsRequest &request, qint64,
                                                    TolvarServer *server)
{
    server->engine()->serverPropertyEngine()->setBasicPublicRoomPermissions(request.basicPublicRoomPermissions());
    return SetBasicPublicRoomPermissionsResponse(request.requestId(), ResponseError());
}

SetBasicPrivateRoomPermissionsResponse
SetBasicPrivateRoomPermissionsRequestHandler::handle(const SetBasicPrivateRoomPermissionsRequest &request, qint64,
                                                     TolvarServer *server)
{
    server->engine()->serverPropertyEngine()->setBasicPrivateRoomPermissions(request.basicPrivateRoomPermissions());
    return SetBasicPrivateRoomPermissionsResponse(request.requestId(), ResponseError());
}

SetSpecificRoomPermissionsResponse
SetSpecificRoomPermissionsRequestHandler::handle(const SetSpecificRoomPermissionsRequest &request, qint64,
                                                 TolvarServer *server)
{
    RoomEngine *rooms = server->engine()->roomEngine();
    const Room room = rooms->findRoomByRoomId(request.roomId());
    // Tested before anything is written: without this return, updateRoom() would be called with
    // the fields of a null room.
    if (room.isNull())
        return SetSpecificRoomPermissionsResponse(request.requestId(),
                                                  ResponseError(roomNotFoundText(request.roomId())));
    // Starts from a copy of the stored properties so that the room's other properties survive the
    // update. A fresh RoomProperties would reset them.
    RoomProperties properties = room.properties();
    properties.setSpecificRoomPermissions(request.specificRoomPermissions());
    // The room is rebuilt with its id, type, name and creation time as read. Only the properties
    // and the second time, set to now, differ.
    rooms->updateRoom(Room(room.roomId(), room.roomType(), room.roomName(), properties, room.createdUtcMillis(),
                           QDateTime::currentMSecsSinceEpoch()));
    return SetSpecificRoomPermissionsResponse(request.requestId(), ResponseError());
}

SetPersonalGlobalPermissionsResponse
SetPersonalGlobalPermissionsRequestHandler::handle(const SetPersonalGlobalPermissionsRequest &request, qint64,
                                                   TolvarServer *server)
{
    UserEngine *users = server->engine()->userEngine();
    const User user = users->findUserByUserId(request.userId());
    if (user.isNull())
        return SetPersonalGlobalPermissionsResponse(request.requestId(),
                                                    ResponseError(userNotFoundText(request.userId())));
    // As with a room, one layer is replaced in a copy and the user's other properties stay.
    UserProperties properties = user.properties();
    properties.setPersonalGlobalPermissions(request.personalGlobalPermissions());
    // The password hash, status and admin flag must be handed through exactly as read, since the
    // update takes a whole user: a wrong argument here would change the account along with its
    // permissions.
    users->updateUser(User(user.userId(), user.userName(), user.passwordHash(), user.status(), user.isAdmin(),
                           properties, user.createdUtcMillis(), QDateTime::currentMSecsSinceEpoch()));
    return SetPersonalGlobalPermissionsResponse(request.requestId(), ResponseError());
}

SetPersonalRoomPermissionsResponse
SetPersonalRoomPermissionsRequestHandler::handle(const SetPersonalRoomPermissionsRequest &request, qint64,
                                                 TolvarServer *server)
{
    UserToRoomRelationEngine *relations = server->engine()->userToRoomRelationEngine();
    const qint64 userId = request.userId();
    const qint64 roomId = request.roomId();
    const UserToRoomRelation relation = relations->findUserToRoomRelationByUserIdAndRoomId(userId, roomId);
    // The personal room layer lives on the relation between user and room. The error therefore
    // names both ids, and it is also the answer when both exist but the user has no relation to
    // the room.
    if (relation.isNull())
        return SetPersonalRoomPermissionsResponse(request.requestId(),
                                                  ResponseError(userToRoomRelationNotFoundText(userId, roomId)));
    UserToRoomRelationProperties properties = relation.properties();
    properties.setPersonalRoomPermissions(request.personalRoomPermissions());
    // Unlike a room or a user, the relation is rebuilt without times, from the two ids and the
    // properties alone.
    relations->updateUserToRoomRelation(UserToRoomRelation(userId, roomId, properties));
    return SetPersonalRoomPermissionsResponse(request.requestId(), ResponseError());
}

} // namespace network_message_processor_impl
