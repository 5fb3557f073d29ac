/*
 * Decides whether one user may rename or delete one attachment, judged through its text message.
 * Missing data is ruled out first, then active administrators and room moderators pass, then the
 * message's author passes with the right for the place of the message, and the rest are refused
 * with a reason.
 */
#include "permission_watchers/rename_or_delete_attachment_permission_watcher.h"

#include "permission_watchers/effective_permissions.h"
#include "permission_watchers/message_place_flags.h"
#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/text_message.h"

using namespace permission_watchers_impl;

RenameOrDeleteAttachmentPermissionWatcher::RenameOrDeleteAttachmentPermissionWatcher(qint64 attachmentId, qint64 userId,
                                                                                     Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_attachmentId(attachmentId)
{
    // A base constructor cannot reach this class's override, and m_attachmentId must be set before
    // the first answer.
    updatePermission();
}

PermissionWatcher *RenameOrDeleteAttachmentPermissionWatcher::clone(QObject *parent) const
{
    return new RenameOrDeleteAttachmentPermissionWatcher(m_attachmentId, userId(), engine(), parent);
}

Permission RenameOrDeleteAttachmentPermissionWatcher::determinePermission() const
{
    Attachment attachment;
    TextMessage message;
    // Both locals are read below, so a refusal has to end the method first.
    if (const std::optional<Permission> refusal = missingAttachmentOrTextMessage(m_attachmentId, &attachment, &message))
        return *refusal;
    if (isRequesterActiveAdmin() || isRoomModerator(message.roomId()))
        return Permission::granted();
    if (message.userId() == userId())
        return Permission(
            canAttachOrDeleteFilesInOwnTextMessages(effectiveRoomPermissions(userId(), attachment.roomId(), engine()),
                                                    message.isInDiscussion()),
            QString());
    return Permission::denied(QStringLiteral("The requester user is not the owner of this attachment"));
}
