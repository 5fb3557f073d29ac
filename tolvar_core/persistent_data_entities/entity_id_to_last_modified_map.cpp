#include "persistent_data_entities/entity_id_to_last_modified_map.h"

#include <QStringList>
#include <QVector>
#include <QtEndian>

#include <openssl/sha.h>

FlatSet<qint64> EntityIdToLastModifiedMap::entityIds() const
{
    FlatSet<qint64> ids;
    // Keys come ascending, so every insert appends.
    for (auto it = cbegin(); it != cend(); ++it)
        ids.insert(it.key());
    return ids;
}

EntityPageList EntityIdToLastModifiedMap::toEntityPages(int pageSize) const
{
    const int entriesPerPage = qMax(pageSize, 1);
    EntityPageList pages;
    // The page size comes from the client: no sum that could overflow near INT_MAX.
    pages.reserve(size() / entriesPerPage + (size() % entriesPerPage != 0 ? 1 : 0));
    // One buffer for a whole page, so each page is hashed in one call.
    QByteArray buffer;
    buffer.reserve(int(qMin<qint64>(qint64(entriesPerPage) * 16, 1 << 20)));
    auto it = cbegin();
    while (it != cend()) {
        const qint64 firstId = it.key();
        qint64 lastId = firstId;
        buffer.clear();
        for (int inPage = 0; inPage < entriesPerPage && it != cend(); ++inPage, ++it) {
            char entry[16];
            qToLittleEndian<qint64>(it.key(), entry);
            qToLittleEndian<qint64>(it.value(), entry + 8);
            buffer.append(entry, sizeof(entry));
            lastId = it.key();
        }
        // OpenSSL's SHA-1 runs several times faster than Qt's portable one on
        // the large rooms this is made for.
        QByteArray checksum(SHA_DIGEST_LENGTH, Qt::Uninitialized);
        SHA1(reinterpret_cast<const unsigned char *>(buffer.constData()), size_t(buffer.size()),
             reinterpret_cast<unsigned char *>(checksum.data()));
        pages.append(EntityPage(firstId, lastId, checksum));
    }
    return pages;
}

EntityIdToLastModifiedMap EntityIdToLastModifiedMap::subMap(const EntityIdRange &range) const
{
    EntityIdToLastModifiedMap result;
    if (range.firstEntityId() > range.lastEntityId())
        return result;
    const auto first = lowerBound(range.firstEntityId());
    const auto end = upperBound(range.lastEntityId());
    // From the largest id down, each inserted in front of the last: linear.
    for (auto it = end; it != first;) {
        --it;
        result.insert(result.cbegin(), it.key(), it.value());
    }
    return result;
}

QString EntityIdToLastModifiedMap::toString() const
{
    QStringList entries;
    entries.reserve(size());
    for (auto it = cbegin(); it != cend(); ++it)
        entries << QString::number(it.key()) + QLatin1Char(':') + QString::number(it.value());
    return QStringLiteral("EntityIdToLastModifiedMap[") + entries.join(QStringLiteral(", ")) + QLatin1Char(']');
}
