/*
 * Collects attachment ids in one pass, reserving room for all beforehand.
 */
#include "persistent_data_entities/attachment_list.h"

QVector<qint64> AttachmentList::attachmentIds() const
{
    QVector<qint64> ids;
    ids.reserve(size());
    for (const Attachment &attachment : *this)
        ids.append(attachment.attachmentId());
    return ids;
}
