/*
 * Decides whether a user may react to one text message by three steps in turn: find the message,
 * find the user's relation to its room, then ask for the react right among his effective room
 * permissions. The base class repeats this on engine events, so a grant can later turn into a
 * refusal.
 */
#include "permission_watchers/react_to_text_message_permission_watcher.h"

#include "engine/engine_util.h"
#include "permission_watchers/effective_permissions.h"
#include "permission_watchers/message_place_flags.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/user_to_room_relation.h"

using namespace permission_watchers_impl;

ReactToTextMessagePermissionWatcher::ReactToTextMessagePermissionWatcher(qint64 textMessageId, qint64 userId,
                                                                         Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_textMessageId(textMessageId)
{
    // Must follow the setting of m_textMessageId, which the rule reads.
    updatePermission();
}

PermissionWatcher *ReactToTextMessagePermissionWatcher::clone(QObject *parent) const
{
    return new ReactToTextMessagePermissionWatcher(m_textMessageId, userId(), engine(), parent);
}

Permission ReactToTextMessagePermissionWatcher::determinePermission() const
{
    const TextMessage message = findTextMessage(m_textMessageId);
    if (message.isNull())
        return Permission::denied(textMessageNotFoundText(m_textMessageId));
    if (findRelation(userId(), message.roomId()).isNull())
        return Permission::denied(userToRoomRelationNotFoundText(userId(), message.roomId()));
    // The place of the message, in a discussion or not, selects the right. A refusal here has no
    // reason, so its text is "Permission denied."
    return Permission(canReactToTextMessagesWithEmoji(effectiveRoomPermissions(userId(), message.roomId(), engine()),
                                                      message.isInDiscussion()),
                      QString());
}
