/*
 * Packs a map from message ids to read times into an item's bytes and unpacks it again. Writing
 * sets the type together with the bytes, since the reader checks the type before it decodes
 * anything. toString() uses the same reader, so printing an item with damaged bytes also logs a
 * critical line and shows empty vectors.
 */
#include "persistent_data_entities/local_data_item.h"

#include <QDebug>
#include <QVector>

#include "vudov_core/arg_list.h"
#include "vudov_core/to_string_builder.h"

LocalDataItem::LocalDataItem(qint64 localDataItemId, LocalDataItemDataType dataType, const QByteArray &data)
    : m_isNull(false)
    , m_localDataItemId(localDataItemId)
    , m_dataType(dataType)
    , m_data(data)
{
}

void LocalDataItem::setDataAsTextMessagesReadTimestamps(const QMap<qint64, qint64> &readTimestamps)
{
    QVector<qint64> ids;
    QVector<qint64> times;
    ids.reserve(readTimestamps.size());
    times.reserve(readTimestamps.size());
    // Both vectors grow in step, so index i holds one pair in each: {7: 100, 3: 50} becomes ids
    // {3, 7} and times {50, 100}.
    for (auto it = readTimestamps.cbegin(); it != readTimestamps.cend(); ++it) {
        ids.append(it.key());
        times.append(it.value());
    }
    ArgList args;
    args.appendInt64Vector(ids);
    args.appendInt64Vector(times);
    m_dataType = LocalDataItemDataType::TextMessagesReadTimestamps;
    m_data = args.toByteArray();
}

QMap<qint64, qint64> LocalDataItem::dataAsTextMessagesReadTimestamps() const
{
    QMap<qint64, qint64> result;
    if (m_dataType != LocalDataItemDataType::TextMessagesReadTimestamps) {
        qCritical() << "Wrong data type:" << m_dataType.name();
        return result;
    }
    ArgList args;
    QVector<qint64> ids;
    QVector<qint64> times;
    // The conditions run left to right, so the vectors are read only once the bytes parse. Equal
    // sizes are required because the loop below uses one index for both.
    if (!ArgList::fromByteArray(m_data, &args) || !args.getInt64Vector(0, &ids) || !args.getInt64Vector(1, &times)
        || ids.size() != times.size()) {
        qCritical() << "Wrong args:" << args.toString();
        return result;
    }
    // From the last pair down, so the first occurrence of a repeated id wins.
    for (int i = ids.size() - 1; i >= 0; --i)
        result.insert(ids.at(i), times.at(i));
    return result;
}

QString LocalDataItem::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addString(QStringLiteral("m_dataType.name()"), m_dataType.name());
    if (m_dataType == LocalDataItemDataType::TextMessagesReadTimestamps) {
        const QMap<qint64, qint64> readTimestamps = dataAsTextMessagesReadTimestamps();
        builder.addInt64Vector(QStringLiteral("textMessageIds"), readTimestamps.keys().toVector());
        builder.addInt64Vector(QStringLiteral("readTimestamps"), readTimestamps.values().toVector());
    }
    return builder.toString();
}
