/*
 * Keeps attachments in an LRU hash and, beside it, an index from text message to attachment ids.
 * The index stores ids only, so a list served from it is put together again through the LRU hash,
 * which reads through the DAO. Both have to be dropped together on a write, which is what the
 * remove methods do.
 */
#include "storage/storage_cache/src/impl/attachment_hash.h"

#include "storage/attachment_dao.h"
#include "vudov_core/function_name.h"
#include "vudov_core/to_string_builder.h"

namespace storage_cache_impl {

AttachmentHash::AttachmentHash(AttachmentDao *attachmentDao)
    : m_attachmentDao(attachmentDao)
{
}

Attachment AttachmentHash::findAttachmentByAttachmentId(qint64 attachmentId)
{
    return findThroughLruHash(&m_hash, m_attachmentDao, attachmentId);
}

AttachmentList AttachmentHash::selectAttachmentsByAttachmentIds(const QVector<qint64> &attachmentIds)
{
    return selectThroughLruHash(&m_hash, m_attachmentDao, attachmentIds);
}

AttachmentList AttachmentHash::selectAttachmentsByTextMessageId(qint64 textMessageId)
{
    const auto entry = m_textMessageIdToAttachmentIdsMap.constFind(textMessageId);
    // A message without attachments is a hit as well: its entry holds an empty id list, so the DAO
    // is not asked about it again.
    if (entry != m_textMessageIdToAttachmentIdsMap.constEnd())
        return selectAttachmentsByAttachmentIds(entry.value());
    const AttachmentList attachments = m_attachmentDao->selectAttachmentsByTextMessageId(textMessageId);
    m_textMessageIdToAttachmentIdsMap.insert(textMessageId, attachments.attachmentIds());
    // Puts the rows just read into the LRU hash, so that a repeated request for this message can
    // be answered without reading them one by one.
    for (const Attachment &attachment : attachments)
        m_hash.insert(attachment.attachmentId(), attachment);
    return attachments;
}

void AttachmentHash::remove(const Attachment &attachment)
{
    m_hash.remove(attachment.attachmentId());
    m_textMessageIdToAttachmentIdsMap.remove(attachment.textMessageId());
}

// If attachment 5 moves from message 7 to message 8, the lists of both are outdated, so both
// entries go. When the message is unchanged, the second removal finds nothing and does no harm.
void AttachmentHash::remove(const Attachment &newAttachment, const Attachment &oldAttachment)
{
    remove(oldAttachment);
    remove(newAttachment);
}

void AttachmentHash::clear()
{
    m_hash.clear();
    m_textMessageIdToAttachmentIdsMap.clear();
}

QString AttachmentHash::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addInt(QStringLiteral("m_hash.size()"), m_hash.size());
    builder.addInt(QStringLiteral("m_textMessageIdToAttachmentIdsMap.size()"),
                   m_textMessageIdToAttachmentIdsMap.size());
    return builder.toString();
}

} // namespace storage_cache_impl
