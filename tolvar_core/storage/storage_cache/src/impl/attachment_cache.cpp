/*
 * Serves attachment reads from memory where it can and sends writes to the wrapped DAO. A single
 * write goes to the DAO first; only when that returns are the hash, the last-modified maps and the
 * summary checksums brought in step, so a write that throws leaves them as they were. The checksum
 * cache reads its maps back through this object, which makes it depend on the maps being current.
 * Bulk deletes work the other way round: they empty all three caches and then call the DAO.
 */
#include "storage/storage_cache/src/impl/attachment_cache.h"

#include "persistent_data_entities/attachment_list.h"
#include "persistent_data_entities/entity_id_range.h"
#include "persistent_data_entities/entity_id_to_last_modified_map.h"
#include "storage/storage_exception.h"
#include "vudov_core/function_name.h"
#include "vudov_core/to_string_builder.h"

#include <QDebug>

namespace storage_cache_impl {

// The checksum cache is given this object instead of the DAO, so the maps it asks for come from
// m_attachmentIdToLastModifiedCache. The DAO is only borrowed: the destructor does not delete it.
AttachmentCache::AttachmentCache(AttachmentDao *attachmentDao)
    : m_attachmentDao(attachmentDao)
    , m_attachmentHash(attachmentDao)
    , m_attachmentIdToLastModifiedCache(attachmentDao)
    , m_attachmentSummaryChecksumCache(this)
{
}

AttachmentCache::~AttachmentCache() = default;

qint64 AttachmentCache::nextAttachmentId()
{
    return m_attachmentDao->nextAttachmentId();
}

void AttachmentCache::insertAttachment(const Attachment &attachment)
{
    m_attachmentDao->insertAttachment(attachment);
    // Drops the list of the attachment's text message too. If message 7 was cached with ids {3}
    // and attachment 4 is added to it, keeping the entry would hide attachment 4 from later reads.
    m_attachmentHash.remove(attachment);
    m_attachmentIdToLastModifiedCache.onInserted(attachment);
    m_attachmentSummaryChecksumCache.dropRoom(attachment.roomId());
}

void AttachmentCache::updateAttachment(const Attachment &attachment)
{
    // Asked of the DAO, not of the hash, and before the write: afterwards the previous room and
    // text message could no longer be learned, and their cache entries would stay stale.
    const Attachment oldAttachment = m_attachmentDao->findAttachmentByAttachmentId(attachment.attachmentId());
    if (oldAttachment.isNull()) {
        // Returning as if done would let the caller announce an update that
        // never happened.
        qCritical() << "Attachment not found by attachmentId" << attachment.attachmentId();
        throw StorageException(
            VUDOV_FUNCTION_NAME,
            QStringLiteral("Attachment not found by attachmentId %1").arg(attachment.attachmentId()));
    }
    m_attachmentDao->updateAttachment(attachment);
    m_attachmentHash.remove(attachment, oldAttachment);
    // For an attachment moved from room 1 to room 2, the id leaves the map of room 1 and enters
    // that of room 2, each only if loaded. The next line then has to drop the checksums of both
    // rooms.
    m_attachmentIdToLastModifiedCache.onUpdated(attachment, oldAttachment);
    m_attachmentSummaryChecksumCache.dropRooms(attachment, oldAttachment);
}

void AttachmentCache::deleteAttachmentByAttachmentId(qint64 attachmentId)
{
    // The whole entity is needed, not just the id, because its room and text message decide which
    // entries to drop. It has to be read while the row still exists.
    const Attachment attachment = findAttachmentByAttachmentId(attachmentId);
    if (attachment.isNull())
        return;
    m_attachmentDao->deleteAttachmentByAttachmentId(attachmentId);
    m_attachmentHash.remove(attachment);
    m_attachmentIdToLastModifiedCache.onDeleted(attachment);
    m_attachmentSummaryChecksumCache.dropRoom(attachment.roomId());
}

void AttachmentCache::deleteAttachmentsByRoomId(qint64 roomId)
{
    // The ids of the deleted rows are not known here, so nothing can be dropped selectively. If
    // the DAO call throws, the caches are merely empty and fill again from the database.
    clear();
    m_attachmentDao->deleteAttachmentsByRoomId(roomId);
}

Attachment AttachmentCache::findAttachmentByAttachmentId(qint64 attachmentId)
{
    return m_attachmentHash.findAttachmentByAttachmentId(attachmentId);
}

AttachmentList AttachmentCache::selectAttachmentsByTextMessageId(qint64 textMessageId)
{
    return m_attachmentHash.selectAttachmentsByTextMessageId(textMessageId);
}

AttachmentList AttachmentCache::selectAttachmentsByAttachmentIds(const QVector<qint64> &attachmentIds)
{
    return m_attachmentHash.selectAttachmentsByAttachmentIds(attachmentIds);
}

EntityIdToLastModifiedMap AttachmentCache::attachmentIdToLastModifiedMap(qint64 roomId, const EntityIdRange &range)
{
    return m_attachmentIdToLastModifiedCache.map(roomId, range);
}

EntityIdToLastModifiedMap AttachmentCache::attachmentIdToLastModifiedMap(qint64 roomId)
{
    return m_attachmentIdToLastModifiedCache.map(roomId);
}

QVector<qint64> AttachmentCache::attachmentIdsByUserId(qint64 userId)
{
    return m_attachmentDao->attachmentIdsByUserId(userId);
}

void AttachmentCache::deleteAttachmentsByTextMessageId(qint64 textMessageId)
{
    // Everything goes, as the rooms of the message's attachments are not looked up.
    clear();
    m_attachmentDao->deleteAttachmentsByTextMessageId(textMessageId);
}

void AttachmentCache::deleteAttachmentsByUserId(qint64 userId)
{
    clear();
    m_attachmentDao->deleteAttachmentsByUserId(userId);
}

QByteArray AttachmentCache::attachmentSummaryChecksumByRoomId(qint64 roomId, int pageSize)
{
    return m_attachmentSummaryChecksumCache.summaryChecksum(roomId, pageSize);
}

// Counted by the DAO on each call; no cache here knows the total, since each holds only what was
// asked for.
qint64 AttachmentCache::attachmentCount()
{
    return m_attachmentDao->attachmentCount();
}

void AttachmentCache::clear()
{
    m_attachmentHash.clear();
    m_attachmentIdToLastModifiedCache.clear();
    m_attachmentSummaryChecksumCache.clear();
}

QString AttachmentCache::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addString(QStringLiteral("m_attachmentHash.toString()"), m_attachmentHash.toString());
    builder.addInt(QStringLiteral("m_attachmentIdToLastModifiedCache.size()"),
                   m_attachmentIdToLastModifiedCache.size());
    builder.addInt(QStringLiteral("m_attachmentSummaryChecksumCache.size()"), m_attachmentSummaryChecksumCache.size());
    return builder.toString();
}

} // namespace storage_cache_impl
