/*
 * Builds a filled room and renders a room as text. The constructor marks the room as not null
 * whatever it is given, a zero id or an empty name included, so callers must test for null by the
 * flag and not by the id.
 */
#include "persistent_data_entities/room.h"

#include "vudov_core/to_string_builder.h"

Room::Room(qint64 roomId, RoomType roomType, const QString &roomName, const RoomProperties &properties,
           qint64 createdUtcMillis, qint64 lastModifiedUtcMillis)
    : m_isNull(false)
    , m_roomId(roomId)
    , m_roomType(roomType)
    , m_roomName(roomName)
    , m_properties(properties)
    , m_createdUtcMillis(createdUtcMillis)
    , m_lastModifiedUtcMillis(lastModifiedUtcMillis)
{
}

QString Room::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addInt64(QStringLiteral("m_roomId"), m_roomId);
    builder.addString(QStringLiteral("m_roomType.name()"), m_roomType.name());
    builder.addString(QStringLiteral("m_roomName"), m_roomName);
    // The properties go in as one nested text, which in turn holds the text of the room's own
    // permissions.
    builder.addString(QStringLiteral("m_properties.toString()"), m_properties.toString());
    builder.addInt64(QStringLiteral("m_createdUtcMillis"), m_createdUtcMillis);
    builder.addInt64(QStringLiteral("m_lastModifiedUtcMillis"), m_lastModifiedUtcMillis);
    return builder.toString();
}
