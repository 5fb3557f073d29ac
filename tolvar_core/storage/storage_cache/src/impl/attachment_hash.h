#pragma once

#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/attachment_list.h"
#include "storage/storage_cache/src/impl/entity_lru_hash.h"

#include <QHash>
#include <QString>
#include <QVector>

class AttachmentDao;

namespace storage_cache_impl {

// Recently used attachments by id, and for each text message asked so far
// the ids of its attachments. Written attachments are never taken in: a write
// drops the id and its message's entry, and the next read fetches the row.
class AttachmentHash {
public:
    explicit AttachmentHash(AttachmentDao *attachmentDao);

    Attachment findAttachmentByAttachmentId(qint64 attachmentId);
    // Ascending id, each once, ids without an attachment skipped.
    AttachmentList selectAttachmentsByAttachmentIds(const QVector<qint64> &attachmentIds);
    // The DAO's list, in its order, the first time; from the index (ascending
    // id) after that.
    AttachmentList selectAttachmentsByTextMessageId(qint64 textMessageId);

    // The id leaves the LRU hash, then its text message leaves the index.
    void remove(const Attachment &attachment);
    // The old value first, then the new one.
    void remove(const Attachment &newAttachment, const Attachment &oldAttachment);
    void clear();
    QString toString() const;

private:
    AttachmentDao *m_attachmentDao;
    EntityLruHash<Attachment> m_hash;
    QHash<qint64, QVector<qint64>> m_textMessageIdToAttachmentIdsMap;
};

} // namespace storage_cache_impl
