/*
 * Declares the attachment DAO over the database and the row reader that goes with it. The DAO
 * reaches the database through the DaoImplNeeds it is given, and init must be called once it is
 * constructed, before any other operation.
 */
#pragma once

#include "storage/attachment_dao.h"

class QSqlQuery;

namespace storage_impl {

class DaoImplNeeds;

// Builds an Attachment from the current row of a "SELECT * FROM ATTACHMENT" statement.
Attachment readAttachment(const QSqlQuery &query);

// The rows of attached files in table ATTACHMENT.
class AttachmentDaoImpl : public AttachmentDao {
public:
    explicit AttachmentDaoImpl(DaoImplNeeds *daoImplNeeds);

    void init();

    qint64 nextAttachmentId() override;
    void insertAttachment(const Attachment &attachment) override;
    void updateAttachment(const Attachment &attachment) override;
    void deleteAttachmentByAttachmentId(qint64 attachmentId) override;
    void deleteAttachmentsByRoomId(qint64 roomId) override;
    Attachment findAttachmentByAttachmentId(qint64 attachmentId) override;
    AttachmentList selectAttachmentsByTextMessageId(qint64 textMessageId) override;
    AttachmentList selectAttachmentsByAttachmentIds(const QVector<qint64> &attachmentIds) override;
    // Both ends of the range are included.
    EntityIdToLastModifiedMap attachmentIdToLastModifiedMap(qint64 roomId, const EntityIdRange &range) override;
    EntityIdToLastModifiedMap attachmentIdToLastModifiedMap(qint64 roomId) override;
    QVector<qint64> attachmentIdsByUserId(qint64 userId) override;
    void deleteAttachmentsByTextMessageId(qint64 textMessageId) override;
    // Finds the attachments through the user's text messages, so call it before those are deleted.
    void deleteAttachmentsByUserId(qint64 userId) override;
    QByteArray attachmentSummaryChecksumByRoomId(qint64 roomId, int pageSize) override;
    qint64 attachmentCount() override;

private:
    // Not owned: nothing here deletes it, and it must outlive this DAO.
    DaoImplNeeds *m_daoImplNeeds;
};

} // namespace storage_impl
