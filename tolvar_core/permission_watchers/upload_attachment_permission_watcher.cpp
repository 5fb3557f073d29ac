#include "permission_watchers/upload_attachment_permission_watcher.h"

#include "engine/engine_util.h"
#include "permission_watchers/effective_permissions.h"
#include "permission_watchers/message_place_flags.h"
#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/text_message.h"

using namespace permission_watchers_impl;

UploadAttachmentPermissionWatcher::UploadAttachmentPermissionWatcher(qint64 attachmentId, qint64 userId, Engine *engine,
                                                                     QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_attachmentId(attachmentId)
{
    updatePermission();
}

PermissionWatcher *UploadAttachmentPermissionWatcher::clone(QObject *parent) const
{
    return new UploadAttachmentPermissionWatcher(m_attachmentId, userId(), engine(), parent);
}

Permission UploadAttachmentPermissionWatcher::determinePermission() const
{
    const Attachment attachment = findAttachment(m_attachmentId);
    if (attachment.isNull())
        return Permission::denied(attachmentNotFoundText(m_attachmentId));
    const TextMessage message = findTextMessage(attachment.textMessageId());
    if (message.isNull())
        return Permission::denied(textMessageNotFoundText(attachment.textMessageId()));
    // The content of a file belongs to whoever attached it: another member
    // must not overwrite it.
    if (message.userId() != userId() && !isRequesterActiveAdmin() && !isRoomModerator(attachment.roomId()))
        return Permission::denied(QStringLiteral("The requester user is not the owner of this attachment"));
    const RoomPermissions permissions = effectiveRoomPermissions(userId(), attachment.roomId(), engine());
    return Permission(canAttachOrDeleteFilesInOwnTextMessages(permissions, message.isInDiscussion())
                          || canSendFilesIntoRoom(permissions, message.isInDiscussion()),
                      QString());
}
