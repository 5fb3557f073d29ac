/*
 * Converts between bytes and a sorted table of typed values by nesting one ArgList encoding in
 * another: each value is a one-element list whose bytes become the ByteArray element after its
 * Int16 key. Setters build such a list and replace the entry under the key. The typed getters go
 * through get(), which asks element 0 for the expected tag.
 */
#include "vudov_core/arg_map.h"

bool ArgMap::fromByteArray(const QByteArray &bytes, ArgMap *out)
{
    ArgList list;
    if (!ArgList::fromByteArray(bytes, &list))
        return false;
    // An odd count would leave the last key without a value. With 4 elements the pairs are (0, 1)
    // and (2, 3), so i + 1 stays in range.
    if (list.count() % 2 != 0)
        return false;
    QMap<qint16, ArgList> values;
    for (int i = 0; i < list.count(); i += 2) {
        qint16 key = 0;
        if (!list.getInt16(i, &key))
            return false;
        QByteArray valueBytes;
        if (!list.getByteArray(i + 1, &valueBytes))
            return false;
        ArgList value;
        // Getters look at element 0 alone, hence exactly one element. Its tag is not checked here:
        // an unexpected type shows up later, as the default from get().
        if (!ArgList::fromByteArray(valueBytes, &value) || value.count() != 1)
            return false;
        values.insert(key, value); // a repeated key: the last pair wins
    }
    // Assigned after every pair has passed, so a bad pair halfway through cannot leave a partly
    // filled map.
    out->m_values = values;
    return true;
}

QByteArray ArgMap::toByteArray() const
{
    ArgList list;
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
        list.appendInt16(it.key());
        list.appendByteArray(it.value().toByteArray());
    }
    return list.toByteArray();
}

// The getter, a pointer to an ArgList member, decides which tag is accepted. If key 5 holds Int32
// 7, getInt32(5, 0) gives 7 and getInt64(5, 0) gives 0.
template <typename T, typename Getter>
T ArgMap::get(qint16 key, Getter getter, const T &defaultValue) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return defaultValue;
    T value = defaultValue;
    if (!(it.value().*getter)(0, &value))
        return defaultValue;
    return value;
}

bool ArgMap::getBool(qint16 key, bool defaultValue) const
{
    return get(key, &ArgList::getBool, defaultValue);
}

qint8 ArgMap::getInt8(qint16 key, qint8 defaultValue) const
{
    return get(key, &ArgList::getInt8, defaultValue);
}

qint32 ArgMap::getInt32(qint16 key, qint32 defaultValue) const
{
    return get(key, &ArgList::getInt32, defaultValue);
}

qint64 ArgMap::getInt64(qint16 key, qint64 defaultValue) const
{
    return get(key, &ArgList::getInt64, defaultValue);
}

QVector<qint64> ArgMap::getInt64Vector(qint16 key, const QVector<qint64> &defaultValue) const
{
    return get(key, &ArgList::getInt64Vector, defaultValue);
}

QByteArray ArgMap::getByteArray(qint16 key, const QByteArray &defaultValue) const
{
    return get(key, &ArgList::getByteArray, defaultValue);
}

QString ArgMap::getString(qint16 key, const QString &defaultValue) const
{
    return get(key, &ArgList::getString, defaultValue);
}

QStringList ArgMap::getStringList(qint16 key, const QStringList &defaultValue) const
{
    return get(key, &ArgList::getStringList, defaultValue);
}

void ArgMap::setBool(qint16 key, bool value)
{
    // A fresh list rather than an append to the stored one keeps the value at element 0, and lets
    // a key change its type.
    ArgList list;
    list.appendBool(value);
    m_values.insert(key, list);
}

void ArgMap::setInt8(qint16 key, qint8 value)
{
    ArgList list;
    list.appendInt8(value);
    m_values.insert(key, list);
}

void ArgMap::setInt32(qint16 key, qint32 value)
{
    ArgList list;
    list.appendInt32(value);
    m_values.insert(key, list);
}

void ArgMap::setInt64(qint16 key, qint64 value)
{
    ArgList list;
    list.appendInt64(value);
    m_values.insert(key, list);
}

void ArgMap::setInt64Vector(qint16 key, const QVector<qint64> &value)
{
    ArgList list;
    list.appendInt64Vector(value);
    m_values.insert(key, list);
}

void ArgMap::setByteArray(qint16 key, const QByteArray &value)
{
    ArgList list;
    list.appendByteArray(value);
    m_values.insert(key, list);
}

void ArgMap::setString(qint16 key, const QString &value)
{
    ArgList list;
    list.appendString(value);
    m_values.insert(key, list);
}

void ArgMap::setStringList(qint16 key, const QStringList &value)
{
    ArgList list;
    list.appendStringList(value);
    m_values.insert(key, list);
}
