#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include "vudov_core/arg_list.h"

// Element lists for test rows, written one element at a time in the order of
// a message's table: Elements().int32(5).string("anna"). A row column holds
// the encoded bytes (ArgList has no meta type); args() reads them back.
namespace protocol_test {

class Elements {
public:
    Elements &boolean(bool value)
    {
        m_args.appendBool(value);
        return *this;
    }
    Elements &int8(qint8 value)
    {
        m_args.appendInt8(value);
        return *this;
    }
    Elements &int16(qint16 value)
    {
        m_args.appendInt16(value);
        return *this;
    }
    Elements &int32(qint32 value)
    {
        m_args.appendInt32(value);
        return *this;
    }
    Elements &int64(qint64 value)
    {
        m_args.appendInt64(value);
        return *this;
    }
    Elements &string(const QString &value)
    {
        m_args.appendString(value);
        return *this;
    }
    Elements &bytes(const QByteArray &value)
    {
        m_args.appendByteArray(value);
        return *this;
    }
    Elements &int16Vector(const QVector<qint16> &value)
    {
        m_args.appendInt16Vector(value);
        return *this;
    }
    Elements &int64Vector(const QVector<qint64> &value)
    {
        m_args.appendInt64Vector(value);
        return *this;
    }

    operator QByteArray() const { return m_args.toByteArray(); }
    const ArgList &list() const { return m_args; }

private:
    ArgList m_args;
};

// The list a row's bytes hold; an empty list for bytes that hold none.
inline ArgList args(const QByteArray &elements)
{
    ArgList list;
    ArgList::fromByteArray(elements, &list);
    return list;
}

// A frame payload: the type, little-endian, then the elements.
inline QByteArray payload(quint16 type, const QByteArray &elements)
{
    QByteArray bytes;
    bytes.append(char(type & 0xFF));
    bytes.append(char(type >> 8));
    return bytes + elements;
}

} // namespace protocol_test
