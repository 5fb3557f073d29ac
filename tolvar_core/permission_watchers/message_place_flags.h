/*
 * Turns tri-state room permissions into yes or no answers for watchers that know a message's
 * place. Each helper picks one flag of a pair by isInDiscussion and passes it through isGranted(),
 * so callers need not choose the accessor themselves.
 */
#pragma once

#include "persistent_data_entities/room_permissions.h"

// Of each pair of main-thread and discussion flags, whether the one of a
// message's place is Granted.
namespace permission_watchers_impl {

// Inherited counts as not granted, just like Denied, so permissions should be resolved before they
// come here.
inline bool isGranted(const PermissionState &state)
{
    return state == PermissionState::Granted;
}

// With the main-thread flag Granted and the discussion flag Denied, false gives true and true
// gives false.
inline bool canSendTextMessages(const RoomPermissions &p, bool isInDiscussion)
{
    return isGranted(isInDiscussion ? p.canSendTextMessagesInDiscussion() : p.canSendTextMessagesInMainThread());
}

inline bool canEditOrDeleteOwnTextMessages(const RoomPermissions &p, bool isInDiscussion)
{
    return isGranted(isInDiscussion ? p.canEditOrDeleteOwnTextMessagesInDiscussion()
                                    : p.canEditOrDeleteOwnTextMessagesInMainThread());
}

inline bool canAttachOrDeleteFilesInOwnTextMessages(const RoomPermissions &p, bool isInDiscussion)
{
    return isGranted(isInDiscussion ? p.canAttachOrDeleteFilesInOwnTextMessagesInDiscussion()
                                    : p.canAttachOrDeleteFilesInOwnTextMessagesInMainThread());
}

// Reads a pair of its own, separate from the one for files in the user's own messages.
inline bool canSendFilesIntoRoom(const RoomPermissions &p, bool isInDiscussion)
{
    return isGranted(isInDiscussion ? p.canSendFilesIntoRoomInDiscussion() : p.canSendFilesIntoRoomInMainThread());
}

inline bool canReactToTextMessagesWithEmoji(const RoomPermissions &p, bool isInDiscussion)
{
    return isGranted(isInDiscussion ? p.canReactToTextMessagesWithEmojiInDiscussion()
                                    : p.canReactToTextMessagesWithEmojiInMainThread());
}

} // namespace permission_watchers_impl
