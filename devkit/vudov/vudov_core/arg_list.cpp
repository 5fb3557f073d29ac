/*
 * Keeps a list of typed values as one little-endian byte string, and builds, reads and prints it.
 * Each element is a tag byte followed by its payload, and m_offsets holds the position of every
 * tag in ascending order. Bytes from outside enter through fromByteArray, which has them validated
 * once; the getters and toString then use the stored counts and lengths without checking them
 * again. Code that changes m_bytes must therefore keep m_offsets in step and write only complete
 * elements.
 */
#include "vudov_core/arg_list.h"

#include "vudov_core/impl/arg_list_validator.h"
#include "vudov_core/impl/little_endian.h"

#include <cstring>

using vudov_core_impl::appendLittleEndian;
using vudov_core_impl::appendLittleEndianArray;
using vudov_core_impl::readLittleEndian;
using vudov_core_impl::readLittleEndianArray;

namespace {

// UTF-8 of a string payload (length field at p) up to the first zero byte.
QString decodeString(const char *data, int p, int *next)
{
    // The length is not checked here, so p must point into bytes that were validated or appended
    // by this class. A negative or too large length would send memchr outside the buffer.
    const qint32 length = readLittleEndian<qint32>(data + p);
    const char *text = data + p + 4;
    const void *zero = std::memchr(text, 0, size_t(length));
    // A zero byte shortens the text but not the step to the next payload. With p at 1 and the five
    // bytes "ab", zero, "cd", shown is 2 while next becomes 1 + 4 + 5 = 10.
    const int shown = zero ? int(static_cast<const char *>(zero) - text) : length;
    *next = p + 4 + length;
    return QString::fromUtf8(text, shown);
}

// The length field counts UTF-8 bytes, not QString characters: "Zoë" has three characters and is
// written with length 4. No terminating zero is added.
void appendStringPayload(QByteArray *bytes, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    appendLittleEndian<qint32>(bytes, utf8.size());
    bytes->append(utf8);
}

// Six significant digits, for display only: 3.14159265 becomes 3.14159 and 1234567 becomes
// 1.23457e+06.
QString doubleText(double value)
{
    return QString::number(value, 'g', 6);
}

// Serves the integer types. The 8-bit ones are promoted to int in the call, so they print as
// numbers and not as characters.
template <typename T>
QString itemText(T value)
{
    return QString::number(value);
}
// Floats and doubles have their own versions so that vector items look the same as single values
// in toString.
template <>
QString itemText<float>(float value)
{
    return doubleText(double(value));
}
template <>
QString itemText<double>(double value)
{
    return doubleText(value);
}

// Name(n)[a, b, c .. x, y, z]: at most six items, however long the vector.
template <typename T>
QString vectorText(const QString &name, const char *items, int n)
{
    QString text = name + QLatin1Char('(') + QString::number(n) + QStringLiteral(")[");
    // items points at raw bytes, so the index is scaled by the item size and each item is decoded
    // only when it is printed.
    auto item = [&](int i) { return itemText(readLittleEndian<T>(items + size_t(i) * sizeof(T))); };
    // With n = 8 this prints items 0, 1, 2 and 5, 6, 7. Up to seven items are printed in full, and
    // an empty vector ends in "(0)[]".
    if (n >= 8) {
        text += item(0) + QStringLiteral(", ") + item(1) + QStringLiteral(", ") + item(2);
        text += QStringLiteral(" .. ");
        text += item(n - 3) + QStringLiteral(", ") + item(n - 2) + QStringLiteral(", ") + item(n - 1);
    } else {
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                text += QStringLiteral(", ");
            text += item(i);
        }
    }
    text += QLatin1Char(']');
    return text;
}

} // namespace

bool ArgList::fromByteArray(const QByteArray &bytes, ArgList *out)
{
    // The validator fills a local vector, so a failed check leaves *out as it was. The bytes are
    // not copied deeply: if they were made with fromRawData, the list borrows that memory too and
    // must not outlive it.
    QVector<qint32> offsets;
    if (!vudov_core_impl::validateArgList(bytes.constData(), bytes.size(), 0, MaxNestingDepth, &offsets))
        return false;
    out->m_offsets = offsets;
    out->m_bytes = bytes;
    return true;
}

bool ArgList::removeAt(int index)
{
    if (index < 0 || index >= m_offsets.size())
        return false;
    // An element ends where the next one starts, or at the end of the bytes if it is the last.
    // With offsets 0, 5, 7 and 10 bytes, removing index 1 cuts bytes 5 and 6 and leaves offsets 0,
    // 5 and 8 bytes.
    const int start = m_offsets.at(index);
    const int end = index + 1 < m_offsets.size() ? m_offsets.at(index + 1) : m_bytes.size();
    const int length = end - start;
    m_offsets.remove(index);
    // After the removal, index names the element that followed, so the shift starts there. Earlier
    // elements keep their offsets.
    for (int i = index; i < m_offsets.size(); ++i)
        m_offsets[i] -= length;
    m_bytes.remove(start, length);
    return true;
}

bool ArgList::removeLast()
{
    // An empty list passes -1, which removeAt refuses.
    return removeAt(m_offsets.size() - 1);
}

// Records the offset before the tag is written, so that it points at the tag itself. The caller
// must append the complete payload right after, as the next element starts wherever the bytes then
// end.
void ArgList::beginElement(ArgType::Value tag)
{
    m_offsets.append(m_bytes.size());
    m_bytes.append(char(tag));
}

// The type T sets how many bytes are written and the tag sets how many are read back, so each
// caller has to pair them correctly.
template <typename T>
void ArgList::appendScalar(ArgType::Value tag, T value)
{
    beginElement(tag);
    appendLittleEndian(&m_bytes, value);
}

void ArgList::appendBool(bool value)
{
    // The type is given explicitly because the conditional expression is an int, which would
    // otherwise write four bytes instead of one.
    appendScalar<quint8>(ArgType::Bool, value ? 1 : 0);
}

void ArgList::appendInt8(qint8 value)
{
    appendScalar(ArgType::Int8, value);
}

void ArgList::appendInt16(qint16 value)
{
    appendScalar(ArgType::Int16, value);
}

void ArgList::appendUInt16(quint16 value)
{
    appendScalar(ArgType::UInt16, value);
}

void ArgList::appendInt32(qint32 value)
{
    appendScalar(ArgType::Int32, value);
}

void ArgList::appendUInt32(quint32 value)
{
    appendScalar(ArgType::UInt32, value);
}

void ArgList::appendInt64(qint64 value)
{
    appendScalar(ArgType::Int64, value);
}

void ArgList::appendDouble(double value)
{
    appendScalar(ArgType::Double, value);
}

void ArgList::appendInt16Vector(const QVector<qint16> &value)
{
    beginElement(ArgType::Int16Vector);
    // The field holds the number of items, not of bytes: three qint16 values take 1 + 4 + 6 = 11
    // bytes with the tag.
    appendLittleEndian<qint32>(&m_bytes, value.size());
    appendLittleEndianArray(&m_bytes, value.constData(), value.size());
}

void ArgList::appendInt64Vector(const QVector<qint64> &value)
{
    beginElement(ArgType::Int64Vector);
    appendLittleEndian<qint32>(&m_bytes, value.size());
    appendLittleEndianArray(&m_bytes, value.constData(), value.size());
}

void ArgList::appendArgList(const ArgList &value)
{
    beginElement(ArgType::ArgList);
    // Here the field is a byte length. Only the nested bytes are stored, not the nested offsets,
    // which getArgList works out again. Nesting depth is not limited here, so appends can build a
    // list deeper than fromByteArray accepts.
    appendLittleEndian<qint32>(&m_bytes, value.m_bytes.size());
    m_bytes.append(value.m_bytes);
}

void ArgList::appendByteArray(const QByteArray &value)
{
    // The length lets the value hold any bytes, zeros included; getByteArray returns all of them.
    beginElement(ArgType::ByteArray);
    appendLittleEndian<qint32>(&m_bytes, value.size());
    m_bytes.append(value);
}

void ArgList::appendString(const QString &value)
{
    beginElement(ArgType::String);
    appendStringPayload(&m_bytes, value);
}

void ArgList::appendStringList(const QStringList &value)
{
    beginElement(ArgType::StringList);
    // First the number of strings, then each string with its own length. "a" and "bc" take 1 + 4 +
    // (4 + 1) + (4 + 2) = 16 bytes with the tag.
    appendLittleEndian<qint32>(&m_bytes, value.size());
    for (const QString &text : value)
        appendStringPayload(&m_bytes, text);
}

void ArgList::appendSize(const QSize &value)
{
    beginElement(ArgType::Size);
    // Width comes before height, the order in which getSize and toString read them.
    appendLittleEndian<qint32>(&m_bytes, value.width());
    appendLittleEndian<qint32>(&m_bytes, value.height());
}

// The gate for all getters: gives the position just after the tag, or -1 if the index is out of
// range or the element has another type. Types are not converted, so getInt32 on an Int16 element
// fails. The position holds only until the bytes change.
int ArgList::payloadOf(int index, ArgType::Value tag) const
{
    if (index < 0 || index >= m_offsets.size())
        return -1;
    const int offset = m_offsets.at(index);
    // Both sides are cast because char may be signed, and a tag above 127 would then compare as
    // negative.
    if (quint8(m_bytes.at(offset)) != quint8(tag))
        return -1;
    return offset + 1;
}

template <typename T>
bool ArgList::getScalar(int index, ArgType::Value tag, T *out) const
{
    // On failure *out keeps its old value, so a caller can set a default first.
    const int p = payloadOf(index, tag);
    if (p < 0)
        return false;
    *out = readLittleEndian<T>(m_bytes.constData() + p);
    return true;
}

// The count was checked against the bytes when the list was built, so it may
// size the result.
template <typename T>
bool ArgList::getVector(int index, ArgType::Value tag, QVector<T> *out) const
{
    const int p = payloadOf(index, tag);
    if (p < 0)
        return false;
    const char *data = m_bytes.constData();
    // The item count comes first and the items start four bytes later. They are read into a local
    // vector, so *out changes only on success; a count of 0 gives an empty vector.
    const qint32 n = readLittleEndian<qint32>(data + p);
    QVector<T> result(n);
    readLittleEndianArray(data + p + 4, n, result.data());
    *out = result;
    return true;
}

bool ArgList::getBool(int index, bool *out) const
{
    // Read as a byte and not as a bool, because decoded bytes may hold values other than 0 and 1.
    // Each nonzero value counts as true.
    quint8 byte = 0;
    if (!getScalar(index, ArgType::Bool, &byte))
        return false;
    *out = byte != 0;
    return true;
}

bool ArgList::getInt8(int index, qint8 *out) const
{
    // The template type follows from the pointer, so the type of out and the tag must describe the
    // same width, here and in the getters below.
    return getScalar(index, ArgType::Int8, out);
}

bool ArgList::getInt16(int index, qint16 *out) const
{
    return getScalar(index, ArgType::Int16, out);
}

bool ArgList::getUInt16(int index, quint16 *out) const
{
    return getScalar(index, ArgType::UInt16, out);
}

bool ArgList::getInt32(int index, qint32 *out) const
{
    return getScalar(index, ArgType::Int32, out);
}

bool ArgList::getUInt32(int index, quint32 *out) const
{
    return getScalar(index, ArgType::UInt32, out);
}

bool ArgList::getInt64(int index, qint64 *out) const
{
    return getScalar(index, ArgType::Int64, out);
}

bool ArgList::getDouble(int index, double *out) const
{
    return getScalar(index, ArgType::Double, out);
}

// No function here appends this type, so such an element comes in with decoded bytes.
bool ArgList::getInt8Vector(int index, QVector<qint8> *out) const
{
    return getVector(index, ArgType::Int8Vector, out);
}

bool ArgList::getUInt8Vector(int index, QVector<quint8> *out) const
{
    return getVector(index, ArgType::UInt8Vector, out);
}

bool ArgList::getInt16Vector(int index, QVector<qint16> *out) const
{
    return getVector(index, ArgType::Int16Vector, out);
}

bool ArgList::getUInt16Vector(int index, QVector<quint16> *out) const
{
    return getVector(index, ArgType::UInt16Vector, out);
}

bool ArgList::getInt32Vector(int index, QVector<qint32> *out) const
{
    return getVector(index, ArgType::Int32Vector, out);
}

bool ArgList::getUInt32Vector(int index, QVector<quint32> *out) const
{
    return getVector(index, ArgType::UInt32Vector, out);
}

bool ArgList::getInt64Vector(int index, QVector<qint64> *out) const
{
    return getVector(index, ArgType::Int64Vector, out);
}

bool ArgList::getUInt64Vector(int index, QVector<quint64> *out) const
{
    return getVector(index, ArgType::UInt64Vector, out);
}

bool ArgList::getFloatVector(int index, QVector<float> *out) const
{
    return getVector(index, ArgType::FloatVector, out);
}

bool ArgList::getDoubleVector(int index, QVector<double> *out) const
{
    return getVector(index, ArgType::DoubleVector, out);
}

bool ArgList::getArgList(int index, ArgList *out) const
{
    const int p = payloadOf(index, ArgType::ArgList);
    if (p < 0)
        return false;
    const qint32 length = readLittleEndian<qint32>(m_bytes.constData() + p);
    // mid() gives the nested list bytes of its own, so it stays valid when this list changes.
    // Decoding them again finds the offsets relative to the nested start, and fails, leaving *out
    // alone, if the nesting is too deep.
    return fromByteArray(m_bytes.mid(p + 4, length), out);
}

bool ArgList::getByteArray(int index, QByteArray *out) const
{
    const int p = payloadOf(index, ArgType::ByteArray);
    if (p < 0)
        return false;
    // Unlike a string, the value is not cut at a zero byte.
    const qint32 length = readLittleEndian<qint32>(m_bytes.constData() + p);
    *out = m_bytes.mid(p + 4, length);
    return true;
}

bool ArgList::getString(int index, QString *out) const
{
    const int p = payloadOf(index, ArgType::String);
    if (p < 0)
        return false;
    // decodeString always reports where the next payload starts; a single string has no use for
    // it.
    int next = 0;
    *out = decodeString(m_bytes.constData(), p, &next);
    return true;
}

bool ArgList::getStringList(int index, QStringList *out) const
{
    const int p = payloadOf(index, ArgType::StringList);
    if (p < 0)
        return false;
    const char *data = m_bytes.constData();
    const qint32 n = readLittleEndian<qint32>(data + p);
    // Cleared only once the type has matched, so a failed call leaves the caller's list untouched.
    out->clear();
    if (n > 0)
        out->reserve(n);
    // Steps from string to string, as each payload tells where the next begins. For "a" and "bc"
    // with p = 1, at goes 5, 10, 16. Passing at twice works because decodeString takes the
    // position by value before it writes the new one.
    int at = p + 4;
    for (qint32 i = 0; i < n; ++i)
        out->append(decodeString(data, at, &at));
    return true;
}

bool ArgList::getSize(int index, QSize *out) const
{
    const int p = payloadOf(index, ArgType::Size);
    if (p < 0)
        return false;
    const char *data = m_bytes.constData();
    *out = QSize(readLittleEndian<qint32>(data + p), readLittleEndian<qint32>(data + p + 4));
    return true;
}

// Prints the elements in order, for people and not for reading back: doubles are rounded, long
// vectors shortened and strings cut at a zero byte. Single values appear as name:value, vectors
// with their count, and the rest in brackets. It reads payloads directly instead of using the
// getters, so each case must match the layout that the tag stands for.
QString ArgList::toString() const
{
    QString body;
    const char *data = m_bytes.constData();
    for (int index = 0; index < m_offsets.size(); ++index) {
        if (!body.isEmpty())
            body += QStringLiteral(", ");
        const int offset = m_offsets.at(index);
        // The cast keeps tags above 127 from turning negative where char is signed.
        const ArgType type = ArgType::fromInt(quint8(data[offset]));
        const QString name = type.name();
        const char *payload = data + offset + 1;
        const QString colon = name + QLatin1Char(':');
        switch (type.value()) {
        case ArgType::Bool:
            body += colon + (payload[0] != 0 ? QStringLiteral("true") : QStringLiteral("false"));
            break;
        case ArgType::Int8:
            body += colon + QString::number(readLittleEndian<qint8>(payload));
            break;
        case ArgType::UInt8:
            body += colon + QString::number(readLittleEndian<quint8>(payload));
            break;
        case ArgType::Int16:
            body += colon + QString::number(readLittleEndian<qint16>(payload));
            break;
        case ArgType::UInt16:
            body += colon + QString::number(readLittleEndian<quint16>(payload));
            break;
        case ArgType::Int32:
            body += colon + QString::number(readLittleEndian<qint32>(payload));
            break;
        case ArgType::UInt32:
            body += colon + QString::number(readLittleEndian<quint32>(payload));
            break;
        case ArgType::Int64:
            body += colon + QString::number(readLittleEndian<qint64>(payload));
            break;
        case ArgType::UInt64:
            body += colon + QString::number(readLittleEndian<quint64>(payload));
            break;
        case ArgType::Float:
            body += colon + doubleText(double(readLittleEndian<float>(payload)));
            break;
        case ArgType::Double:
            body += colon + doubleText(readLittleEndian<double>(payload));
            break;
        case ArgType::Int8Vector:
        // A byte array has the same layout as an Int8Vector, a count and then single bytes, so it
        // is printed the same way, as signed numbers: a byte of 0xFF shows as -1.
        case ArgType::ByteArray:
            body += vectorText<qint8>(name, payload + 4, readLittleEndian<qint32>(payload));
            break;
        case ArgType::UInt8Vector:
            body += vectorText<quint8>(name, payload + 4, readLittleEndian<qint32>(payload));
            break;
        case ArgType::Int16Vector:
            body += vectorText<qint16>(name, payload + 4, readLittleEndian<qint32>(payload));
            break;
        case ArgType::UInt16Vector:
            body += vectorText<quint16>(name, payload + 4, readLittleEndian<qint32>(payload));
            break;
        case ArgType::Int32Vector:
            body += vectorText<qint32>(name, payload + 4, readLittleEndian<qint32>(payload));
            break;
        case ArgType::UInt32Vector:
            body += vectorText<quint32>(name, payload + 4, readLittleEndian<qint32>(payload));
            break;
        case ArgType::Int64Vector:
            body += vectorText<qint64>(name, payload + 4, readLittleEndian<qint32>(payload));
            break;
        case ArgType::UInt64Vector:
            body += vectorText<quint64>(name, payload + 4, readLittleEndian<qint32>(payload));
            break;
        case ArgType::FloatVector:
            body += vectorText<float>(name, payload + 4, readLittleEndian<qint32>(payload));
            break;
        case ArgType::DoubleVector:
            body += vectorText<double>(name, payload + 4, readLittleEndian<qint32>(payload));
            break;
        case ArgType::ArgList: {
            // The parent's bytes outlive this call, so the nested list may
            // borrow them instead of copying.
            const qint32 length = readLittleEndian<qint32>(payload);
            ArgList nested;
            if (fromByteArray(QByteArray::fromRawData(payload + 4, length), &nested))
                body += nested.toString();
            else // deeper than a decoded list may be; only appends can build it
                body += name + QStringLiteral("(") + QString::number(length) + QStringLiteral(" bytes)");
            break;
        }
        case ArgType::String: {
            int next = 0;
            body += name + QLatin1Char('[') + decodeString(data, offset + 1, &next) + QLatin1Char(']');
            break;
        }
        case ArgType::StringList: {
            const qint32 n = readLittleEndian<qint32>(payload);
            QStringList texts;
            // Skips the tag and the four-byte count; from there the walk is the one in
            // getStringList.
            int at = offset + 1 + 4;
            for (qint32 i = 0; i < n; ++i)
                texts.append(decodeString(data, at, &at));
            body += name + QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
            break;
        }
        // Both are two 32-bit numbers and differ only in the name printed.
        case ArgType::Point:
        case ArgType::Size:
            body += name + QLatin1Char('[') + QString::number(readLittleEndian<qint32>(payload)) + QStringLiteral(", ")
                    + QString::number(readLittleEndian<qint32>(payload + 4)) + QLatin1Char(']');
            break;
        // Four 32-bit numbers, the last two joined by "x": 1, 2, 3, 4 prints as [1, 2, 3x4].
        case ArgType::Rect:
            body += name + QLatin1Char('[') + QString::number(readLittleEndian<qint32>(payload)) + QStringLiteral(", ")
                    + QString::number(readLittleEndian<qint32>(payload + 4)) + QStringLiteral(", ")
                    + QString::number(readLittleEndian<qint32>(payload + 8)) + QLatin1Char('x')
                    + QString::number(readLittleEndian<qint32>(payload + 12)) + QLatin1Char(']');
            break;
        default: // a list never holds other tags
            body += name;
            break;
        }
    }
    return QStringLiteral("ArgList[") + body + QLatin1Char(']');
}
