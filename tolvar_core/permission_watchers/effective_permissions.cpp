/*
 * Works out the rights a user really has by merging permission layers and then settling what is
 * still open. Global rights end in one dependency between two flags. Room rights are chosen by
 * membership, administrator status and room type, and unless they are all denied or all granted
 * they pass through resolveRoomPermissions(). That function turns the permissions into an array,
 * changes it by index and builds the permissions again. A missing user, room or relation gives
 * denied rights instead of an error.
 */
#include "permission_watchers/effective_permissions.h"

#include "permission_watchers/room_permission_flag.h"

#include <QList>

#include "engine/engine.h"
#include "engine/room_engine.h"
#include "engine/server_property_engine.h"
#include "engine/user_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/room_permissions_layers.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation.h"

#include <array>
#include <initializer_list>

namespace {

using namespace permission_watchers_impl;

using RoomPermissionFlags = std::array<PermissionState, RoomPermissions::FieldCount>;

// The order has to match both RoomPermissionFlag, which indexes this array, and the constructor
// arguments in permissionsOf(). The values share one type, so a swapped pair would still compile
// and give one right the value of another.
RoomPermissionFlags flagsOf(const RoomPermissions &p)
{
    return {p.canSendTextMessagesInMainThread(),
            p.canSendTextMessagesInDiscussion(),
            p.canEditOrDeleteOwnTextMessagesInMainThread(),
            p.canEditOrDeleteOwnTextMessagesInDiscussion(),
            p.canAttachOrDeleteFilesInOwnTextMessagesInMainThread(),
            p.canAttachOrDeleteFilesInOwnTextMessagesInDiscussion(),
            p.canSendFilesIntoRoomInMainThread(),
            p.canSendFilesIntoRoomInDiscussion(),
            p.canReactToTextMessagesWithEmojiInMainThread(),
            p.canReactToTextMessagesWithEmojiInDiscussion(),
            p.canChangePropertiesOfUnrelatedIssues(),
            p.canRecordMeetings(),
            p.canUseIntercom(),
            p.canIntercomListen(),
            p.canIntercomTalk(),
            p.canIntercomWatchVideo(),
            p.canIntercomStreamVideo(),
            p.canShareScreen(),
            p.canSendNudge(),
            p.uiCanSeeWhoReadTextMessageInMainThread(),
            p.uiCanSeeWhoReadTextMessageInDiscussion(),
            p.uiCanSeeRoomSidebar(),
            p.canCreateIssues(),
            p.canCreateMeetings()};
}

// The inverse of flagsOf(): f[0] is sending in the main thread and f[23] is creating meetings. A
// new flag needs a place in both functions.
RoomPermissions permissionsOf(const RoomPermissionFlags &f)
{
    return RoomPermissions(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13],
                           f[14], f[15], f[16], f[17], f[18], f[19], f[20], f[21], f[22], f[23]);
}

// A refused `cause` refuses each of the dependants.
void denyWith(RoomPermissionFlags *flags, RoomPermissionFlag cause,
              std::initializer_list<RoomPermissionFlag> dependants)
{
    // Only Denied spreads, so an Inherited cause would leave its dependants alone; the caller has
    // to replace Inherited first.
    if ((*flags)[cause] != PermissionState::Denied)
        return;
    for (RoomPermissionFlag dependant : dependants)
        (*flags)[dependant] = PermissionState::Denied;
}

} // namespace

GlobalPermissions effectiveGlobalPermissions(qint64 userId, Engine *engine)
{
    const User user = engine->userEngine()->findUserByUserId(userId);
    if (user.isNull())
        return GlobalPermissions::allDenied();
    // Denied at the bottom turns what no layer sets into Denied.
    const GlobalPermissions merged = GlobalPermissions::merge({GlobalPermissions::allDenied(),
                                                               engine->serverPropertyEngine()->basicGlobalPermissions(),
                                                               user.properties().personalGlobalPermissions()});
    // The last flag depends on the right to change the password. While that right stands, the
    // merged result needs no correction.
    if (merged.canChangePassword() != PermissionState::Denied)
        return merged;
    // Rebuilds the merged permissions in constructor order, with only the last flag forced to
    // Denied.
    return GlobalPermissions(merged.canCreatePrivateRoom(), merged.canCreatePublicRoom(),
                             merged.canSeeOtherUsersPropertiesPersonalDetails(), merged.canChangePassword(),
                             merged.uiCanSeeTaskBoard(), merged.uiCanSeeMeetingBoard(), PermissionState::Denied);
}

RoomPermissions effectiveRoomPermissions(qint64 userId, qint64 roomId, Engine *engine)
{
    const UserToRoomRelation relation =
        engine->userToRoomRelationEngine()->findUserToRoomRelationByUserIdAndRoomId(userId, roomId);
    if (relation.isNull())
        return RoomPermissions::allDenied();
    const User user = engine->userEngine()->findUserByUserId(userId);
    if (user.isNull())
        return RoomPermissions::allDenied();
    const Room room = engine->roomEngine()->findRoomByRoomId(roomId);
    if (room.isNull())
        return RoomPermissions::allDenied();
    // Everything is granted, so there is nothing to resolve. An administrator whose status is not
    // Active goes on below like any other member.
    if (user.isAdmin() && user.status() == UserStatus::Active)
        return RoomPermissions::allGranted();
    // The room's own layer and the personal one are not read here, and being a moderator makes no
    // difference.
    if (room.roomType() == RoomType::Private)
        return resolveRoomPermissions(engine->serverPropertyEngine()->basicPrivateRoomPermissions());

    RoomPermissionsLayers layers;
    // Layers go in from the general to the personal. Unlike the global merge, this one has no
    // denied layer at the bottom, because resolveRoomPermissions() closes the flags left
    // Inherited.
    layers.append(engine->serverPropertyEngine()->basicPublicRoomPermissions(), false);
    // A moderator stops at the basic layer, so neither the room's restrictions nor personal
    // settings, grants included, reach him.
    if (!relation.properties().isModerator()) {
        // This is the restrict-only layer, and the only one appended with true.
        layers.append(room.properties().specificRoomPermissions(), true);
        layers.append(relation.properties().personalRoomPermissions(), false);
    }
    return resolveRoomPermissions(RoomPermissions::merge(layers));
}

RoomPermissions resolveRoomPermissions(const RoomPermissions &permissions)
{
    RoomPermissionFlags flags = flagsOf(permissions);
    // Has to run before the denyWith() calls, which react to Denied alone.
    for (PermissionState &flag : flags) {
        if (flag == PermissionState::Inherited)
            flag = PermissionState::Denied;
    }
    // Each step sees the result of those before it.
    denyWith(&flags, SendInMainThread,
             {EditInMainThread, AttachInMainThread, SendFilesInMainThread, CreateIssues, CreateMeetings});
    // Needed when sending is granted but editing is not: attaching is then refused, while sending
    // files keeps its own value.
    denyWith(&flags, EditInMainThread, {AttachInMainThread});
    denyWith(&flags, SendInDiscussion, {EditInDiscussion, AttachInDiscussion, SendFilesInDiscussion});
    denyWith(&flags, EditInDiscussion, {AttachInDiscussion});
    // If no layer set UseIntercom, the loop above made it Denied, and a granted IntercomListen or
    // RecordMeetings is lost here too.
    denyWith(&flags, UseIntercom,
             {IntercomListen, IntercomTalk, IntercomWatchVideo, IntercomStreamVideo, RecordMeetings});
    return permissionsOf(flags);
}
