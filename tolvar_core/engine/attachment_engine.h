#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/attachment_list.h"
#include "persistent_data_entities/attachment_state.h"
#include "persistent_data_entities/entity_id_range.h"
#include "persistent_data_entities/entity_id_to_last_modified_map.h"
#include "persistent_data_entities/entity_page.h"

// The records of the files attached to text messages (the files themselves
// lie elsewhere). A refusal is one critical line and no change; only the
// second createAttachment reports it, by the null attachment.
class AttachmentEngine : public QObject {
public:
    explicit AttachmentEngine(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    ~AttachmentEngine() override = default;

    // Stores the attachment as given. Refused when its id exists, its text
    // message is missing or lies in another room than the attachment.
    virtual void createAttachment(const Attachment &attachment) = 0;
    // A new attachment of the text message, in its room, state Initial, with
    // a fresh id; the null attachment when the message is missing.
    virtual Attachment createAttachment(qint64 textMessageId, const QString &fileName, qint64 fileSize) = 0;
    // With the same keys an update; with another text message or room the
    // attachment is deleted and created again, after the create's checks.
    virtual void updateAttachment(const Attachment &attachment) = 0;
    virtual void setAttachmentState(qint64 attachmentId, const AttachmentState &state) = 0;
    // Each in list order: created when its id is new, else updated.
    virtual void insertOrUpdateAttachments(const AttachmentList &attachments) = 0;
    // Also removes its transfer tasks, without task events.
    virtual void deleteAttachmentByAttachmentId(qint64 attachmentId) = 0;
    virtual void deleteAttachmentsByRoomIdAndAttachmentIdRange(qint64 roomId, const EntityIdRange &range) = 0;
    virtual Attachment findAttachmentByAttachmentId(qint64 attachmentId) = 0;
    virtual AttachmentList selectAttachmentsByTextMessageId(qint64 textMessageId) = 0;
    virtual AttachmentList selectAttachmentsByAttachmentIds(const QVector<qint64> &attachmentIds) = 0;
    // The room's attachments in ascending id, cut into pages of the given size.
    virtual EntityPageList attachmentPagesByRoomId(qint64 roomId, int entriesPerPage) = 0;
    virtual QByteArray attachmentSummaryChecksumByRoomId(qint64 roomId, int entriesPerPage) = 0;
    virtual EntityIdToLastModifiedMap attachmentIdToLastModifiedMap(qint64 roomId, const EntityIdRange &range) = 0;
    virtual EntityIdToLastModifiedMap attachmentIdToLastModifiedMap(qint64 roomId) = 0;
    virtual qint64 attachmentCount() = 0;
};
