#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include "persistent_data_entities/local_data_item_data_type.h"

// A row of server-local data that belongs to no user or room: an id, a type and
// bytes whose form the type decides.
class LocalDataItem {
public:
    // The null item: Undefined, no data.
    LocalDataItem() = default;
    LocalDataItem(qint64 localDataItemId, LocalDataItemDataType dataType, const QByteArray &data);

    bool isNull() const { return m_isNull; }
    qint64 localDataItemId() const { return m_localDataItemId; }
    LocalDataItemDataType dataType() const { return m_dataType; }
    const QByteArray &data() const { return m_data; }

    // Makes the item a read-timestamps batch: an ArgList of the ids and the read
    // times, two Int64Vectors in ascending id order. Null flag and id stay.
    void setDataAsTextMessagesReadTimestamps(const QMap<qint64, qint64> &readTimestamps);
    // Text message id to read time; empty after one critical line when the
    // type or the bytes are wrong.
    QMap<qint64, qint64> dataAsTextMessagesReadTimestamps() const;

    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_localDataItemId = 0;
    LocalDataItemDataType m_dataType = LocalDataItemDataType::Undefined;
    QByteArray m_data;
};
