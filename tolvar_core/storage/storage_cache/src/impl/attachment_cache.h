#pragma once

#include "persistent_data_entities/attachment.h"
#include "storage/attachment_dao.h"
#include "storage/storage_cache/src/impl/attachment_hash.h"
#include "storage/storage_cache/src/impl/entity_id_to_last_modified_cache.h"
#include "storage/storage_cache/src/impl/summary_checksum_cache.h"

#include <QString>

namespace storage_cache_impl {

// In front of the attachment DAO: attachments by id and by text message, the
// per-room id-to-last-modified maps and the per-room summary checksums.
// Single writes update or drop exactly what they touch; bulk deletes drop
// everything.
class AttachmentCache : public AttachmentDao {
public:
    explicit AttachmentCache(AttachmentDao *attachmentDao);
    ~AttachmentCache() override;

    qint64 nextAttachmentId() override;
    void insertAttachment(const Attachment &attachment) override;
    // An attachment the database does not hold is refused with a critical
    // line and a StorageException, and nothing is written.
    void updateAttachment(const Attachment &attachment) override;
    // An id the database does not hold changes nothing.
    void deleteAttachmentByAttachmentId(qint64 attachmentId) override;
    void deleteAttachmentsByRoomId(qint64 roomId) override;
    Attachment findAttachmentByAttachmentId(qint64 attachmentId) override;
    AttachmentList selectAttachmentsByTextMessageId(qint64 textMessageId) override;
    AttachmentList selectAttachmentsByAttachmentIds(const QVector<qint64> &attachmentIds) override;
    EntityIdToLastModifiedMap attachmentIdToLastModifiedMap(qint64 roomId, const EntityIdRange &range) override;
    EntityIdToLastModifiedMap attachmentIdToLastModifiedMap(qint64 roomId) override;
    QVector<qint64> attachmentIdsByUserId(qint64 userId) override;
    void deleteAttachmentsByTextMessageId(qint64 textMessageId) override;
    void deleteAttachmentsByUserId(qint64 userId) override;
    QByteArray attachmentSummaryChecksumByRoomId(qint64 roomId, int pageSize) override;
    qint64 attachmentCount() override;

    void clear();
    QString toString() const;

private:
    AttachmentDao *m_attachmentDao;
    AttachmentHash m_attachmentHash;
    EntityIdToLastModifiedCache<Attachment> m_attachmentIdToLastModifiedCache;
    // Reads its maps through this cache, so from the cache above.
    SummaryChecksumCache<Attachment> m_attachmentSummaryChecksumCache;
};

} // namespace storage_cache_impl
