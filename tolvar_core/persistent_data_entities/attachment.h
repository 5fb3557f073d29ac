/*
 * Holds what is known about one attached file as a value that can be copied freely. A record is
 * either null, as the default constructor leaves it, or filled in one go by the long constructor.
 * After that a single field has a setter, the modification time; to change any other, build a new
 * record and assign it.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

#include "persistent_data_entities/attachment_properties.h"
#include "persistent_data_entities/attachment_state.h"

// A file attached to a text message in a room.
class Attachment {
public:
    // The null attachment; its state is UploadFromClientToServerInProgress.
    Attachment() = default;
    Attachment(qint64 attachmentId, qint64 textMessageId, qint64 roomId, AttachmentState attachmentState,
               const QString &fileName, qint64 fileSize, const QByteArray &fileChecksum,
               const AttachmentProperties &properties, qint64 createdUtcMillis, qint64 lastModifiedUtcMillis);

    bool isNull() const { return m_isNull; }
    qint64 attachmentId() const { return m_attachmentId; }
    qint64 textMessageId() const { return m_textMessageId; }
    qint64 roomId() const { return m_roomId; }
    AttachmentState attachmentState() const { return m_attachmentState; }
    // The getters that return references point into this object, so a caller that outlives the
    // attachment must copy the value.
    const QString &fileName() const { return m_fileName; }
    qint64 fileSize() const { return m_fileSize; }
    const QByteArray &fileChecksum() const { return m_fileChecksum; }
    const AttachmentProperties &properties() const { return m_properties; }
    qint64 createdUtcMillis() const { return m_createdUtcMillis; }
    qint64 lastModifiedUtcMillis() const { return m_lastModifiedUtcMillis; }

    // Same attachment, message and room ids; nothing else is compared.
    bool hasSameKeys(const Attachment &other) const;
    // Leaves the null flag alone: a null attachment stays null after this call.
    void setLastModifiedUtcMillis(qint64 lastModifiedUtcMillis) { m_lastModifiedUtcMillis = lastModifiedUtcMillis; }

    QString toString() const;

private:
    // These initial values make up the null record; the long constructor replaces every one of
    // them.
    bool m_isNull = true;
    qint64 m_attachmentId = 0;
    qint64 m_textMessageId = 0;
    qint64 m_roomId = 0;
    // Set explicitly because AttachmentState's own default is Initial, so dropping the initializer
    // would change the state of the null attachment.
    AttachmentState m_attachmentState = AttachmentState::UploadFromClientToServerInProgress;
    QString m_fileName;
    qint64 m_fileSize = 0;
    QByteArray m_fileChecksum;
    AttachmentProperties m_properties;
    qint64 m_createdUtcMillis = 0;
    qint64 m_lastModifiedUtcMillis = 0;
};
