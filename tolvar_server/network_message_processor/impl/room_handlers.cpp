/*
 * Answers the requests that create, open, rename, clone and delete chat rooms and change their
 * settings and members. Each handler has the shape a Sync row calls: it takes the request, the
 * requester's user id and the server, works through the engine's room and membership objects, and
 * returns a response carrying the request's id. Handlers keep no state between calls, so each one
 * reads the stored room or membership again before changing it. Stored entities are replaced whole
 * rather than edited in place. Two templates carry the flag changes, one for a member's own
 * settings and one for settings of the room itself.
 */
#include "network_message_processor/impl/room_handlers.h"

#include <QDateTime>
#include <QDebug>

#include "engine/engine.h"
#include "engine/engine_util.h"
#include "engine/room_engine.h"
#include "engine/user_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/room_list.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "tolvar_server_core/tolvar_server.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

// Shared by public and private room creation, for when the room cannot be found after the engine
// was asked to create it.
const QString CannotCreateRoomText = QStringLiteral("Cannot create room in database.");

// The stored room with other properties, modified now.
Room withProperties(const Room &room, const RoomProperties &properties)
{
    // Everything but the properties and the modified time is carried over, because updateRoom is
    // given a complete room and not a list of changes.
    return Room(room.roomId(), room.roomType(), room.roomName(), properties, room.createdUtcMillis(),
                QDateTime::currentMSecsSinceEpoch());
}

// Sets one flag of a member's settings; the membership is written even when
// the flag already had the value, so that its users are told to sync again.
template <class Response>
Response setMembershipFlag(qint32 requestId, qint64 userId, qint64 roomId, TolvarServer *server,
                           void (UserToRoomRelationProperties::*setFlag)(bool), bool value)
{
    // The setter comes in as a member pointer, so one body serves the archived, moderator, pinned
    // and muted flags, and the Response type is the only other thing that differs.
    UserToRoomRelationEngine *relations = server->engine()->userToRoomRelationEngine();
    const UserToRoomRelation relation = relations->findUserToRoomRelationByUserIdAndRoomId(userId, roomId);
    // A missing membership is an error and is not created here: setting a flag never adds a user
    // to a room.
    if (relation.isNull())
        return Response(requestId, ResponseError(userToRoomRelationNotFoundText(userId, roomId)));
    // Work starts from a copy of the stored properties so that the other flags survive. Pinning a
    // muted room, for instance, writes back a membership that is both muted and pinned.
    UserToRoomRelationProperties properties = relation.properties();
    (properties.*setFlag)(value);
    relations->updateUserToRoomRelation(UserToRoomRelation(userId, roomId, properties));
    return Response(requestId, ResponseError());
}

// Sets one flag of a room's settings; a value the room already has leaves
// the room, its last-modified time included, as it is.
template <class Response>
Response setRoomFlag(qint32 requestId, qint64 roomId, TolvarServer *server, bool (RoomProperties::*flag)() const,
                     void (RoomProperties::*setFlag)(bool), bool value)
{
    RoomEngine *rooms = server->engine()->roomEngine();
    const Room room = rooms->findRoomByRoomId(roomId);
    // This must come before the comparison below, which would otherwise read the flag of a null
    // room.
    if (room.isNull()) {
        const QString text = roomNotFoundText(roomId);
        qCritical().noquote() << text;
        return Response(requestId, ResponseError(text));
    }
    // The getter and setter passed in must belong to the same property, or this test would compare
    // one flag and the code below change another. A repeated request is a success, not an error.
    if ((room.properties().*flag)() == value)
        return Response(requestId, ResponseError());
    RoomProperties properties = room.properties();
    (properties.*setFlag)(value);
    // Goes through withProperties so that a real change also gets a new last-modified time.
    rooms->updateRoom(withProperties(room, properties));
    return Response(requestId, ResponseError());
}

} // namespace

RoomsByRoomIdsResponse RoomsByRoomIdsRequestHandler::handle(const RoomsByRoomIdsRequest &request, qint64 userId,
                                                            TolvarServer *server)
{
    Engine *engine = server->engine();
    UserToRoomRelationEngine *relations = engine->userToRoomRelationEngine();
    // The requester's own rooms bound the answer. With requested ids 3, 5 and 9 and memberships in
    // 5, 9 and 12, only rooms 5 and 9 are returned; room 3 is left out without an error.
    const FlatSet<qint64> ownRoomIds = relations->roomIdsByUserId(userId);
    const RoomList rooms =
        engine->roomEngine()->selectRoomsByRoomIds(request.roomIds()).filterByRoomIds(ownRoomIds.vector());
    // Memberships of all users in the returned rooms are collected, not just the requester's. The
    // loop runs over the filtered list, so members of a room the requester is not in are not
    // disclosed.
    UserToRoomRelationList members;
    for (const Room &room : rooms)
        members << relations->selectUserToRoomRelationsByRoomId(room.roomId());
    return RoomsByRoomIdsResponse(request.requestId(), rooms, members);
}

CreatePublicRoomResponse CreatePublicRoomRequestHandler::handle(const CreatePublicRoomRequest &request, qint64 userId,
                                                                TolvarServer *server)
{
    // Surrounding whitespace is dropped before the check, so "  Team  " is stored as "Team" and a
    // name of blanks alone is refused. This happens before a room id is taken.
    const QString name = request.roomName().trimmed();
    if (name.isEmpty())
        return CreatePublicRoomResponse(request.requestId(), ResponseError(QStringLiteral("Room name is empty.")));
    RoomEngine *rooms = server->engine()->roomEngine();
    // The id is needed before the room exists, because the creator's membership, passed in the
    // same call, has to name it.
    const qint64 roomId = rooms->nextRoomId();
    // Read once, so that a new room has equal created and last-modified times.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The creator is the first and only member, and has to be moderator from the start since
    // nobody else is there to be one.
    UserToRoomRelationProperties moderator;
    moderator.setIsModerator(true);
    rooms->createRoom(Room(roomId, RoomType::Public, name, RoomProperties(), now, now),
                      {UserToRoomRelation(userId, roomId, moderator)});
    // Success is judged by reading the room back; only then is its id sent to the client.
    const Room created = rooms->findRoomByRoomId(roomId);
    if (created.isNull())
        return CreatePublicRoomResponse(request.requestId(), ResponseError(CannotCreateRoomText));
    return CreatePublicRoomResponse(request.requestId(), created.roomId());
}

DeleteRoomResponse DeleteRoomRequestHandler::handle(const DeleteRoomRequest &request, qint64 userId,
                                                    TolvarServer *server)
{
    Engine *engine = server->engine();
    const qint64 roomId = request.roomId();
    // Deleting the same room a second time ends here with the not-found text.
    if (engine->roomEngine()->findRoomByRoomId(roomId).isNull())
        return DeleteRoomResponse(request.requestId(), ResponseError(roomNotFoundText(roomId)));
    engine->roomEngine()->deleteRoom(roomId);
    // The requester's id serves only this log line, where it is turned into a user name.
    qDebug().noquote() << QStringLiteral("Room Deleted, room ID: '%1', user '%2'")
                              .arg(roomId)
                              .arg(engine->userEngine()->findUserByUserId(userId).userName());
    return DeleteRoomResponse(request.requestId(), ResponseError());
}

RenamePublicRoomResponse RenamePublicRoomRequestHandler::handle(const RenamePublicRoomRequest &request, qint64,
                                                                TolvarServer *server)
{
    RoomEngine *rooms = server->engine()->roomEngine();
    const Room room = rooms->findRoomByRoomId(request.roomId());
    if (room.isNull())
        return RenamePublicRoomResponse(request.requestId(), ResponseError(roomNotFoundText(request.roomId())));
    // Only the name and the last-modified time change; type, settings and creation time come from
    // the stored room.
    rooms->updateRoom(Room(room.roomId(), room.roomType(), request.roomName(), room.properties(),
                           room.createdUtcMillis(), QDateTime::currentMSecsSinceEpoch()));
    return RenamePublicRoomResponse(request.requestId(), ResponseError());
}

CreatePrivateRoomResponse CreatePrivateRoomRequestHandler::handle(const CreatePrivateRoomRequest &request,
                                                                  qint64 userId, TolvarServer *server)
{
    Engine *engine = server->engine();
    RoomEngine *rooms = engine->roomEngine();
    const qint64 otherUserId = request.userId();
    // Decides between the two paths: no room for this pair of users means creating one, an
    // existing room means reopening it for the requester.
    const Room existing = rooms->findPrivateRoomByUserIds(userId, otherUserId);
    if (existing.isNull()) {
        // The engine refuses a missing other user with a log line only, so
        // the room is looked up again before success is reported.
        rooms->createPrivateRoom(userId, otherUserId);
        if (rooms->findPrivateRoomByUserIds(userId, otherUserId).isNull())
            return CreatePrivateRoomResponse(request.requestId(), ResponseError(CannotCreateRoomText));
        return CreatePrivateRoomResponse(request.requestId(), ResponseError());
    }
    UserToRoomRelationEngine *relations = engine->userToRoomRelationEngine();
    // Only the requester's side is looked at and changed; the other user's membership stays as it
    // is.
    const UserToRoomRelation relation = relations->findUserToRoomRelationByUserIdAndRoomId(userId, existing.roomId());
    if (relation.isNull())
        return CreatePrivateRoomResponse(request.requestId(),
                                         ResponseError(userToRoomRelationNotFoundText(userId, existing.roomId())));
    // Reopening applies to an archived membership only. If the chat is still open for the
    // requester, the request fails and nothing is written.
    if (!relation.properties().isArchived())
        return CreatePrivateRoomResponse(request.requestId(),
                                         ResponseError(QStringLiteral("UserToRoomRelationState::Abandoned expected")));
    // Reopening a chat the user had left starts it afresh.
    relations->updateUserToRoomRelation(UserToRoomRelation(userId, existing.roomId(), UserToRoomRelationProperties()));
    return CreatePrivateRoomResponse(request.requestId(), ResponseError());
}

SetRoomArchivedResponse SetRoomArchivedRequestHandler::handle(const SetRoomArchivedRequest &request, qint64 userId,
                                                              TolvarServer *server)
{
    // Archives the room for the requester alone. CreatePrivateRoomRequestHandler tests this same
    // flag when a private chat is opened again.
    return setMembershipFlag<SetRoomArchivedResponse>(request.requestId(), userId, request.roomId(), server,
                                                      &UserToRoomRelationProperties::setIsArchived,
                                                      request.isRoomArchived());
}

SetPublicRoomModeratorResponse
SetPublicRoomModeratorRequestHandler::handle(const SetPublicRoomModeratorRequest &request, qint64, TolvarServer *server)
{
    // Unlike the other membership flags, this one is set on the target user named in the request,
    // not on the requester.
    return setMembershipFlag<SetPublicRoomModeratorResponse>(
        request.requestId(), request.targetUserId(), request.roomId(), server,
        &UserToRoomRelationProperties::setIsModerator, request.isModerator());
}

SetRoomPinnedResponse SetRoomPinnedRequestHandler::handle(const SetRoomPinnedRequest &request, qint64 userId,
                                                          TolvarServer *server)
{
    // Pinning belongs to the requester's membership, so other members' settings are untouched.
    return setMembershipFlag<SetRoomPinnedResponse>(request.requestId(), userId, request.roomId(), server,
                                                    &UserToRoomRelationProperties::setIsPinned, request.isRoomPinned());
}

SetRoomNotificationsMutedResponse
SetRoomNotificationsMutedRequestHandler::handle(const SetRoomNotificationsMutedRequest &request, qint64 userId,
                                                TolvarServer *server)
{
    // Muting is likewise kept per member, not per room.
    return setMembershipFlag<SetRoomNotificationsMutedResponse>(request.requestId(), userId, request.roomId(), server,
                                                                &UserToRoomRelationProperties::setIsNotificationsMuted,
                                                                request.isRoomNotificationsMuted());
}

AddUserToPublicRoomResponse AddUserToPublicRoomRequestHandler::handle(const AddUserToPublicRoomRequest &request, qint64,
                                                                      TolvarServer *server)
{
    UserToRoomRelationEngine *relations = server->engine()->userToRoomRelationEngine();
    // The user meant is the one in the request. Checking first keeps an existing member's
    // settings, moderator flag included, from being replaced by the defaults below.
    if (!relations->findUserToRoomRelationByUserIdAndRoomId(request.userId(), request.roomId()).isNull())
        return AddUserToPublicRoomResponse(request.requestId(), ResponseError(QStringLiteral("User already in room")));
    relations->createUserToRoomRelation(
        UserToRoomRelation(request.userId(), request.roomId(), UserToRoomRelationProperties()));
    return AddUserToPublicRoomResponse(request.requestId(), ResponseError());
}

RemoveUserFromPublicRoomResponse
RemoveUserFromPublicRoomRequestHandler::handle(const RemoveUserFromPublicRoomRequest &request, qint64,
                                               TolvarServer *server)
{
    UserToRoomRelationEngine *relations = server->engine()->userToRoomRelationEngine();
    // The mirror of adding: removing a user who is not a member is reported as an error instead of
    // passing silently.
    if (relations->findUserToRoomRelationByUserIdAndRoomId(request.userId(), request.roomId()).isNull())
        return RemoveUserFromPublicRoomResponse(request.requestId(),
                                                ResponseError(QStringLiteral("User already removed from room")));
    relations->deleteUserToRoomRelationByUserIdAndRoomId(request.userId(), request.roomId());
    return RemoveUserFromPublicRoomResponse(request.requestId(), ResponseError());
}

SetAutoAddNewUsersToRoomResponse
SetAutoAddNewUsersToRoomRequestHandler::handle(const SetAutoAddNewUsersToRoomRequest &request, qint64,
                                               TolvarServer *server)
{
    // A setting of the room itself, so it goes through setRoomFlag and its change updates the
    // room's last-modified time.
    return setRoomFlag<SetAutoAddNewUsersToRoomResponse>(
        request.requestId(), request.roomId(), server, &RoomProperties::autoAddNewUsersToThisRoom,
        &RoomProperties::setAutoAddNewUsersToThisRoom, request.autoAddNewUsersToRoom());
}

SetCanUsersSelfAddToRoomResponse
SetCanUsersSelfAddToRoomRequestHandler::handle(const SetCanUsersSelfAddToRoomRequest &request, qint64,
                                               TolvarServer *server)
{
    // The getter and setter name the same property, as setRoomFlag requires.
    return setRoomFlag<SetCanUsersSelfAddToRoomResponse>(
        request.requestId(), request.roomId(), server, &RoomProperties::canUserSelfAddToThisRoom,
        &RoomProperties::setCanUserSelfAddToThisRoom, request.canUsersSelfAddToRoom());
}

SetCanUsersSelfRemoveFromRoomResponse
SetCanUsersSelfRemoveFromRoomRequestHandler::handle(const SetCanUsersSelfRemoveFromRoomRequest &request, qint64,
                                                    TolvarServer *server)
{
    // Separate from the self-add setting: a room may let users join by themselves and yet not
    // leave, or the reverse.
    return setRoomFlag<SetCanUsersSelfRemoveFromRoomResponse>(
        request.requestId(), request.roomId(), server, &RoomProperties::canUserSelfRemoveFromThisRoom,
        &RoomProperties::setCanUserSelfRemoveFromThisRoom, request.canUsersSelfRemoveFromRoom());
}

ClonePublicRoomResponse ClonePublicRoomRequestHandler::handle(const ClonePublicRoomRequest &request, qint64 userId,
                                                              TolvarServer *server)
{
    Engine *engine = server->engine();
    RoomEngine *rooms = engine->roomEngine();
    const qint64 sourceRoomId = request.roomIdToBeCloned();
    if (rooms->findRoomByRoomId(sourceRoomId).isNull())
        return ClonePublicRoomResponse(request.requestId(), ResponseError(roomNotFoundText(sourceRoomId)));
    // Taken before the loop, since every copied membership must carry the new room's id and not
    // the source's.
    const qint64 roomId = rooms->nextRoomId();
    UserToRoomRelationList members;
    for (const UserToRoomRelation &source :
         engine->userToRoomRelationEngine()->selectUserToRoomRelationsByRoomId(sourceRoomId)) {
        // Members bring their personal settings along, so a room someone had pinned or muted is
        // pinned or muted in the clone too.
        UserToRoomRelationProperties properties = source.properties();
        // The requester's copied membership becomes a moderator one, while the others keep their
        // flag. If plain member 7 clones a room moderated by 8, both 7 and 8 are moderators of the
        // clone.
        if (source.userId() == userId)
            properties.setIsModerator(true);
        members << UserToRoomRelation(source.userId(), roomId, properties);
    }
    // The clone counts as a new room: its creation time is now, not that of the source.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The source room's own settings and permissions are not copied.
    rooms->createRoom(Room(roomId, RoomType::Public, request.clonedRoomName(), RoomProperties(), now, now), members);
    return ClonePublicRoomResponse(request.requestId(), roomId);
}

} // namespace network_message_processor_impl
