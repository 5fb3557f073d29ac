#pragma once

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

class Attachment;
class AttachmentList;
class EntityIdRange;
class EntityIdToLastModifiedMap;

// Storage interface of the files attached to text messages (the rows that
// describe them; the content lies outside the database).
class AttachmentDao {
public:
    virtual ~AttachmentDao() {}

    virtual qint64 nextAttachmentId() = 0;
    virtual void insertAttachment(const Attachment &attachment) = 0;
    // Every column but the id is overwritten.
    virtual void updateAttachment(const Attachment &attachment) = 0;
    virtual void deleteAttachmentByAttachmentId(qint64 attachmentId) = 0;
    virtual void deleteAttachmentsByRoomId(qint64 roomId) = 0;
    // A null Attachment when there is none.
    virtual Attachment findAttachmentByAttachmentId(qint64 attachmentId) = 0;
    // In the order the database returns them.
    virtual AttachmentList selectAttachmentsByTextMessageId(qint64 textMessageId) = 0;
    // Ids without a row are skipped.
    virtual AttachmentList selectAttachmentsByAttachmentIds(const QVector<qint64> &attachmentIds) = 0;
    // Limited to ids from the range's first to its last, both inclusive.
    virtual EntityIdToLastModifiedMap attachmentIdToLastModifiedMap(qint64 roomId, const EntityIdRange &range) = 0;
    // Every attachment of the room.
    virtual EntityIdToLastModifiedMap attachmentIdToLastModifiedMap(qint64 roomId) = 0;
    // The attachments of the messages the user wrote.
    virtual QVector<qint64> attachmentIdsByUserId(qint64 userId) = 0;
    virtual void deleteAttachmentsByTextMessageId(qint64 textMessageId) = 0;
    virtual void deleteAttachmentsByUserId(qint64 userId) = 0;
    // SHA-1 over the page digests of the room's id-to-last-modified map.
    virtual QByteArray attachmentSummaryChecksumByRoomId(qint64 roomId, int pageSize) = 0;
    virtual qint64 attachmentCount() = 0;
};
