#include "persistent_data_entities/user_picture.h"

#include "vudov_core/to_string_builder.h"

UserPicture::UserPicture(qint64 userId, const QByteArray &imageData, const UserPictureProperties &properties,
                         qint64 createdUtcMillis, qint64 lastModifiedUtcMillis)
    : m_isNull(false)
    , m_userId(userId)
    , m_imageData(imageData)
    , m_properties(properties)
    , m_createdUtcMillis(createdUtcMillis)
    , m_lastModifiedUtcMillis(lastModifiedUtcMillis)
{
}

QString UserPicture::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addInt64(QStringLiteral("m_userId"), m_userId);
    builder.addInt(QStringLiteral("m_imageData.length()"), m_imageData.length());
    builder.addString(QStringLiteral("m_properties.toString()"), m_properties.toString());
    builder.addInt64(QStringLiteral("m_createdUtcMillis"), m_createdUtcMillis);
    builder.addInt64(QStringLiteral("m_lastModifiedUtcMillis"), m_lastModifiedUtcMillis);
    return builder.toString();
}
