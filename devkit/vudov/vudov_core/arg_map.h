#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include "vudov_core/arg_list.h"

// A map from 16-bit keys to one-element ArgLists: the stored form of entity
// property records. Stored as an ArgList of Int16 key / ByteArray value pairs
// in ascending key order.
class ArgMap {
public:
    ArgMap() = default;

    // On failure *out is left unchanged. Never logs.
    static bool fromByteArray(const QByteArray &bytes, ArgMap *out);
    QByteArray toByteArray() const;

    // The stored value when the key is present with the type's tag, else the
    // default; a value of another type is not converted.
    bool getBool(qint16 key, bool defaultValue) const;
    qint8 getInt8(qint16 key, qint8 defaultValue) const;
    qint32 getInt32(qint16 key, qint32 defaultValue) const;
    qint64 getInt64(qint16 key, qint64 defaultValue) const;
    QVector<qint64> getInt64Vector(qint16 key, const QVector<qint64> &defaultValue) const;
    QByteArray getByteArray(qint16 key, const QByteArray &defaultValue) const;
    QString getString(qint16 key, const QString &defaultValue) const;
    QStringList getStringList(qint16 key, const QStringList &defaultValue) const;

    void setBool(qint16 key, bool value);
    void setInt8(qint16 key, qint8 value);
    void setInt32(qint16 key, qint32 value);
    void setInt64(qint16 key, qint64 value);
    void setInt64Vector(qint16 key, const QVector<qint64> &value);
    void setByteArray(qint16 key, const QByteArray &value);
    void setString(qint16 key, const QString &value);
    void setStringList(qint16 key, const QStringList &value);

private:
    template <typename T, typename Getter>
    T get(qint16 key, Getter getter, const T &defaultValue) const;

    QMap<qint16, ArgList> m_values;
};
