/*
 * Decides whether a user may supply the content of an attachment. determinePermission() resolves
 * the attachment and its message, then asks who the requester is, and last which file rights he
 * has in the room. Both of these checks must pass.
 */
#include "permission_watchers/upload_attachment_permission_watcher.h"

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
    Attachment attachment;
    TextMessage message;
    // Fills both objects through the pointers; they are read below only when no refusal came back.
    if (const std::optional<Permission> refusal = missingAttachmentOrTextMessage(m_attachmentId, &attachment, &message))
        return *refusal;
    // The content of a file belongs to whoever attached it: another member
    // must not overwrite it.
    if (message.userId() != userId() && !isRequesterActiveAdmin() && !isRoomModerator(attachment.roomId()))
        return Permission::denied(QStringLiteral("The requester user is not the owner of this attachment"));
    // These are the requester's rights, not the author's, and administrators and moderators who
    // passed the check above need them too. Either right is enough: one who may send files into
    // the room passes even without the right to attach files in his own messages.
    const RoomPermissions permissions = effectiveRoomPermissions(userId(), attachment.roomId(), engine());
    return Permission(canAttachOrDeleteFilesInOwnTextMessages(permissions, message.isInDiscussion())
                          || canSendFilesIntoRoom(permissions, message.isInDiscussion()),
                      QString());
}
