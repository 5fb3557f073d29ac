#pragma once

#include "engine/attachment_engine.h"
#include "engine/engine_event.h"

class Engine;
class Storage;

namespace engine_impl {

class AttachmentEngineImpl : public AttachmentEngine {
    Q_OBJECT

public:
    // The engine is the parent; neither it nor the storage is owned.
    AttachmentEngineImpl(Storage *storage, Engine *engine);

    void createAttachment(const Attachment &attachment) override;
    Attachment createAttachment(qint64 textMessageId, const QString &fileName, qint64 fileSize) override;
    void updateAttachment(const Attachment &attachment) override;
    void setAttachmentState(qint64 attachmentId, const AttachmentState &state) override;
    void insertOrUpdateAttachments(const AttachmentList &attachments) override;
    void deleteAttachmentByAttachmentId(qint64 attachmentId) override;
    void deleteAttachmentsByRoomIdAndAttachmentIdRange(qint64 roomId, const EntityIdRange &range) override;
    Attachment findAttachmentByAttachmentId(qint64 attachmentId) override;
    AttachmentList selectAttachmentsByTextMessageId(qint64 textMessageId) override;
    AttachmentList selectAttachmentsByAttachmentIds(const QVector<qint64> &attachmentIds) override;
    EntityPageList attachmentPagesByRoomId(qint64 roomId, int entriesPerPage) override;
    QByteArray attachmentSummaryChecksumByRoomId(qint64 roomId, int entriesPerPage) override;
    EntityIdToLastModifiedMap attachmentIdToLastModifiedMap(qint64 roomId, const EntityIdRange &range) override;
    EntityIdToLastModifiedMap attachmentIdToLastModifiedMap(qint64 roomId) override;
    qint64 attachmentCount() override;

signals:
    void engineEvent(const EngineEvent &event);

private:
    // The create's checks of the attachment's text message: it exists and
    // lies in the attachment's room; else the refusal's line and false.
    bool isPlacedInItsTextMessage(const Attachment &attachment);

    Storage *m_storage;
    Engine *m_engine;
};

} // namespace engine_impl
