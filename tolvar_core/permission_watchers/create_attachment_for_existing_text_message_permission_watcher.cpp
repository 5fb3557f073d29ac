/*
 * Decides whether the requester may add a file to a message already stored. The message leads to
 * its room, and the room to the requester's membership with its moderator flag. Someone who is
 * neither moderator nor active administrator must be the author, be allowed to edit the message
 * and hold the right to attach files.
 */
#include "permission_watchers/create_attachment_for_existing_text_message_permission_watcher.h"

#include "engine/engine_util.h"
#include "permission_watchers/effective_permissions.h"
#include "permission_watchers/message_place_flags.h"
#include "permission_watchers/update_text_message_permission_watcher.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/user_to_room_relation.h"

using namespace permission_watchers_impl;

CreateAttachmentForExistingTextMessagePermissionWatcher::CreateAttachmentForExistingTextMessagePermissionWatcher(
    qint64 textMessageId, qint64 userId, Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_textMessageId(textMessageId)
{
    updatePermission();
}

PermissionWatcher *CreateAttachmentForExistingTextMessagePermissionWatcher::clone(QObject *parent) const
{
    return new CreateAttachmentForExistingTextMessagePermissionWatcher(m_textMessageId, userId(), engine(), parent);
}

Permission CreateAttachmentForExistingTextMessagePermissionWatcher::determinePermission() const
{
    const TextMessage message = findTextMessage(m_textMessageId);
    if (message.isNull())
        return Permission::denied(textMessageNotFoundText(m_textMessageId));
    // The room id comes from the message, so the null test on the message has to stay before this.
    const UserToRoomRelation relation = findRelation(userId(), message.roomId());
    if (relation.isNull())
        return Permission::denied(userToRoomRelationNotFoundText(userId(), message.roomId()));
    // Stands after the membership test, so an administrator too needs a relation to the room.
    if (isRequesterActiveAdmin() || relation.properties().isModerator())
        return Permission::granted();
    if (message.userId() != userId())
        return Permission::denied(QStringLiteral("Requester is not the owner of this text message"));
    // The temporary watcher has no parent and is destroyed once this condition is evaluated.
    // Through it, whatever stops the author from editing the message also stops him from attaching
    // to it.
    if (!UpdateTextMessagePermissionWatcher(m_textMessageId, userId(), engine()).permission().isGranted())
        return Permission::denied(QStringLiteral("Since there is no permission to update a text message, there is no "
                                                 "permission to add an attachment to it."));
    // The discussion flag is the stored message's own, not one given by the caller.
    return Permission(canAttachOrDeleteFilesInOwnTextMessages(
                          effectiveRoomPermissions(userId(), message.roomId(), engine()), message.isInDiscussion()),
                      QString());
}
