#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include "vudov_core/arg_type.h"

// An ordered list of typed values (elements), each encoded as one tag byte and
// a little-endian payload, back to back, with no header. The one binary form of
// protocol messages, property blobs and snapshots. A value with implicit
// sharing: copies cost nothing until one of them is changed.
class ArgList {
public:
    // Nested lists deeper than this are rejected when decoding, so bytes from
    // a peer cannot exhaust the stack. The system itself nests at most 3.
    static constexpr int MaxNestingDepth = 32;

    ArgList() = default;

    int count() const { return m_offsets.size(); }
    QByteArray toByteArray() const { return m_bytes; }

    // Validates bytes as a whole; on success *out shares them (no copy) and
    // the result is true. On failure *out is left as it was. Never logs.
    static bool fromByteArray(const QByteArray &bytes, ArgList *out);

    bool removeAt(int index);
    bool removeLast();

    void appendBool(bool value);
    void appendInt8(qint8 value);
    void appendInt16(qint16 value);
    void appendUInt16(quint16 value);
    void appendInt32(qint32 value);
    void appendUInt32(quint32 value);
    void appendInt64(qint64 value);
    void appendDouble(double value);
    void appendInt16Vector(const QVector<qint16> &value);
    void appendInt64Vector(const QVector<qint64> &value);
    void appendArgList(const ArgList &value);
    void appendByteArray(const QByteArray &value);
    void appendString(const QString &value);
    void appendStringList(const QStringList &value);
    void appendSize(const QSize &value);

    // Each get returns false and leaves *out untouched when the index is out
    // of range or the element carries another tag; no conversion is made.
    bool getBool(int index, bool *out) const;
    bool getInt8(int index, qint8 *out) const;
    bool getInt16(int index, qint16 *out) const;
    bool getUInt16(int index, quint16 *out) const;
    bool getInt32(int index, qint32 *out) const;
    bool getUInt32(int index, quint32 *out) const;
    bool getInt64(int index, qint64 *out) const;
    bool getDouble(int index, double *out) const;
    bool getInt8Vector(int index, QVector<qint8> *out) const;
    bool getUInt8Vector(int index, QVector<quint8> *out) const;
    bool getInt16Vector(int index, QVector<qint16> *out) const;
    bool getUInt16Vector(int index, QVector<quint16> *out) const;
    bool getInt32Vector(int index, QVector<qint32> *out) const;
    bool getUInt32Vector(int index, QVector<quint32> *out) const;
    bool getInt64Vector(int index, QVector<qint64> *out) const;
    bool getUInt64Vector(int index, QVector<quint64> *out) const;
    bool getFloatVector(int index, QVector<float> *out) const;
    bool getDoubleVector(int index, QVector<double> *out) const;
    bool getArgList(int index, ArgList *out) const;
    bool getByteArray(int index, QByteArray *out) const;
    // UTF-8 up to the first zero byte, if any.
    bool getString(int index, QString *out) const;
    bool getStringList(int index, QStringList *out) const;
    bool getSize(int index, QSize *out) const;

    // "ArgList[Int32:5, String[abc]]"; vectors and byte arrays show at most
    // six items.
    QString toString() const;

private:
    // Start of the payload of the element at index when it carries the tag,
    // else -1.
    int payloadOf(int index, ArgType::Value tag) const;
    template <typename T>
    bool getScalar(int index, ArgType::Value tag, T *out) const;
    template <typename T>
    bool getVector(int index, ArgType::Value tag, QVector<T> *out) const;
    template <typename T>
    void appendScalar(ArgType::Value tag, T value);
    void beginElement(ArgType::Value tag);

    QVector<qint32> m_offsets;
    QByteArray m_bytes;
};
