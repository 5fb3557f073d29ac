/*
 * Decides whether a user may download one attachment or a whole list of them. Both constructors
 * end in the list form, so a single id follows the same path as many, and one failing id refuses
 * the whole list.
 */
#include "permission_watchers/download_attachment_permission_watcher.h"

#include "engine/engine_util.h"
#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/user_to_room_relation.h"

DownloadAttachmentPermissionWatcher::DownloadAttachmentPermissionWatcher(qint64 attachmentId, qint64 userId,
                                                                         Engine *engine, QObject *parent)
    : DownloadAttachmentPermissionWatcher(QVector<qint64> {attachmentId}, userId, engine, parent)
{
}

DownloadAttachmentPermissionWatcher::DownloadAttachmentPermissionWatcher(const QVector<qint64> &attachmentIds,
                                                                         qint64 userId, Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_attachmentIds(attachmentIds)
{
    updatePermission();
}

PermissionWatcher *DownloadAttachmentPermissionWatcher::clone(QObject *parent) const
{
    return new DownloadAttachmentPermissionWatcher(m_attachmentIds, userId(), engine(), parent);
}

Permission DownloadAttachmentPermissionWatcher::determinePermission() const
{
    // For ids 5 and 6, where 5 passes and 6 does not exist, the refusal names 6. An empty list
    // runs no check and ends as granted.
    for (qint64 attachmentId : m_attachmentIds) {
        const Attachment attachment = findAttachment(attachmentId);
        if (attachment.isNull())
            return Permission::denied(attachmentNotFoundText(attachmentId));
        // Membership is the only test, so an administrator needs a relation to the room as well.
        if (findRelation(userId(), attachment.roomId()).isNull())
            return Permission::denied(userToRoomRelationNotFoundText(userId(), attachment.roomId()));
    }
    return Permission::granted();
}
