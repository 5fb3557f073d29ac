/*
 * Builds, compares and prints attachment records. The full constructor is what makes a record
 * non-null, hasSameKeys() looks at the three ids alone, and toString() writes every field as text.
 */
#include "persistent_data_entities/attachment.h"

#include "vudov_core/to_string_builder.h"

// Takes the values unchecked and marks the record as non-null whatever they are, even if all ids
// are 0.
Attachment::Attachment(qint64 attachmentId, qint64 textMessageId, qint64 roomId, AttachmentState attachmentState,
                       const QString &fileName, qint64 fileSize, const QByteArray &fileChecksum,
                       const AttachmentProperties &properties, qint64 createdUtcMillis, qint64 lastModifiedUtcMillis)
    : m_isNull(false)
    , m_attachmentId(attachmentId)
    , m_textMessageId(textMessageId)
    , m_roomId(roomId)
    , m_attachmentState(attachmentState)
    , m_fileName(fileName)
    , m_fileSize(fileSize)
    , m_fileChecksum(fileChecksum)
    , m_properties(properties)
    , m_createdUtcMillis(createdUtcMillis)
    , m_lastModifiedUtcMillis(lastModifiedUtcMillis)
{
}

// The null flag is left out of the comparison: two null attachments match, since 0, 0, 0 equals 0,
// 0, 0. Callers that care must test isNull() themselves.
bool Attachment::hasSameKeys(const Attachment &other) const
{
    return m_attachmentId == other.m_attachmentId && m_textMessageId == other.m_textMessageId
           && m_roomId == other.m_roomId;
}

QString Attachment::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addInt64(QStringLiteral("m_attachmentId"), m_attachmentId);
    builder.addInt64(QStringLiteral("m_textMessageId"), m_textMessageId);
    builder.addInt64(QStringLiteral("m_roomId"), m_roomId);
    builder.addString(QStringLiteral("m_attachmentState.name()"), m_attachmentState.name());
    builder.addString(QStringLiteral("m_fileName"), m_fileName);
    builder.addInt64(QStringLiteral("m_fileSize"), m_fileSize);
    // The checksum is raw bytes, so it is printed as two hex digits per byte: the bytes 0A FF
    // become "0aff". Hex digits are plain ASCII, which makes the Latin-1 conversion lossless.
    builder.addString(QStringLiteral("QString(m_fileChecksum.toHex())"), QString::fromLatin1(m_fileChecksum.toHex()));
    builder.addString(QStringLiteral("m_properties.toString()"), m_properties.toString());
    builder.addInt64(QStringLiteral("m_createdUtcMillis"), m_createdUtcMillis);
    builder.addInt64(QStringLiteral("m_lastModifiedUtcMillis"), m_lastModifiedUtcMillis);
    return builder.toString();
}
