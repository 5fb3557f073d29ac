/*
 * Assembles a user's chart and reduces it to a SHA-1 digest that shows whether two charts match.
 * The digest depends on a fixed byte sequence: null flag, target, user pairs, room pairs,
 * relations. Two sides that compare checksums must agree on that order and on the property blobs,
 * or equal charts will seem different.
 */
#include "persistent_data_entities/users_to_rooms_chart.h"

#include <QtEndian>

#include <openssl/sha.h>

#include "vudov_core/to_string_builder.h"

namespace {

void appendInt64(QByteArray *buffer, qint64 value)
{
    // A fixed byte order makes the digest the same on every platform: 258 becomes 02 01 followed
    // by six zero bytes.
    char bytes[8];
    qToLittleEndian<qint64>(value, bytes);
    buffer->append(bytes, sizeof(bytes));
}

void appendPairs(QByteArray *buffer, const QMap<qint64, qint64> &pairs)
{
    // QMap iterates in ascending key order, so equal maps give equal bytes whatever order they
    // were filled in. Each pair takes 16 bytes.
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
        appendInt64(buffer, it.key());
        appendInt64(buffer, it.value());
    }
}

} // namespace

UsersToRoomsChart::UsersToRoomsChart(qint64 targetUserId, const QMap<qint64, qint64> &userIdToLastModifiedPairs,
                                     const QMap<qint64, qint64> &roomIdToLastModifiedPairs,
                                     const UserToRoomRelationMap &userToRoomRelations)
    : m_isNull(false)
    , m_targetUserId(targetUserId)
    , m_userIdToLastModifiedPairs(userIdToLastModifiedPairs)
    , m_roomIdToLastModifiedPairs(roomIdToLastModifiedPairs)
    , m_userToRoomRelations(userToRoomRelations)
{
}

QByteArray UsersToRoomsChart::checksum() const
{
    QByteArray buffer;
    buffer.append(char(m_isNull ? 1 : 0));
    appendInt64(&buffer, m_targetUserId);
    appendPairs(&buffer, m_userIdToLastModifiedPairs);
    appendPairs(&buffer, m_roomIdToLastModifiedPairs);
    // values() comes in key order, by user and then room, which keeps this part repeatable too.
    for (const UserToRoomRelation &relation : m_userToRoomRelations.values()) {
        appendInt64(&buffer, relation.userId());
        appendInt64(&buffer, relation.roomId());
        buffer.append(relation.properties().toByteArray());
    }
    // The buffer may start uninitialized because SHA1 writes all 20 bytes of it.
    QByteArray digest(SHA_DIGEST_LENGTH, Qt::Uninitialized);
    SHA1(reinterpret_cast<const unsigned char *>(buffer.constData()), size_t(buffer.size()),
         reinterpret_cast<unsigned char *>(digest.data()));
    return digest;
}

QString UsersToRoomsChart::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addInt64(QStringLiteral("m_targetUserId"), m_targetUserId);
    // Only the sizes are printed, which keeps the line short for large charts.
    builder.addInt(QStringLiteral("m_userIdToLastModifiedPairs.size()"), m_userIdToLastModifiedPairs.size());
    builder.addInt(QStringLiteral("m_roomIdToLastModifiedPairs.size()"), m_roomIdToLastModifiedPairs.size());
    builder.addInt(QStringLiteral("m_userToRoomRelations.size()"), m_userToRoomRelations.size());
    return builder.toString();
}
