/*
 * Checks that a byte buffer is a well-formed run of tagged arguments, without decoding the values.
 * The two width tables sort a tag into fixed-size or counted payloads, and validateArgList uses
 * them to step from one tag to the next, calling itself for nested lists. Lengths are checked
 * against the input before any bytes behind them are read.
 */
#include "vudov_core/impl/arg_list_validator.h"

#include "vudov_core/arg_type.h"
#include "vudov_core/impl/little_endian.h"

// Payload bytes after the tag. 0 means the tag has no fixed width, which sends validateArgList on
// to its next test.
int vudov_core_impl::fixedWidthOfTag(quint8 tag)
{
    switch (tag) {
    case ArgType::Bool:
    case ArgType::Int8:
    case ArgType::UInt8:
        return 1;
    case ArgType::Int16:
    case ArgType::UInt16:
        return 2;
    case ArgType::Int32:
    case ArgType::UInt32:
    case ArgType::Float:
        return 4;
    case ArgType::Int64:
    case ArgType::UInt64:
    case ArgType::Double:
    case ArgType::Point:
    case ArgType::Size:
        return 8;
    case ArgType::Rect:
        return 16;
    default:
        return 0;
    }
}

// Bytes per item of a payload that starts with a 32-bit item count; 0 means the tag is not of this
// kind.
int vudov_core_impl::itemWidthOfTag(quint8 tag)
{
    switch (tag) {
    case ArgType::Int8Vector:
    case ArgType::UInt8Vector:
    case ArgType::ByteArray:
    case ArgType::String:
        return 1;
    case ArgType::Int16Vector:
    case ArgType::UInt16Vector:
        return 2;
    case ArgType::Int32Vector:
    case ArgType::UInt32Vector:
    case ArgType::FloatVector:
        return 4;
    case ArgType::Int64Vector:
    case ArgType::UInt64Vector:
    case ArgType::DoubleVector:
        return 8;
    default:
        return 0;
    }
}

// An empty buffer is a valid list with no arguments. *offsets gets the position of each top-level
// tag, and only on success; after a failure it is unchanged.
bool vudov_core_impl::validateArgList(const char *data, qint64 size, int depth, int maxDepth, QVector<qint32> *offsets)
{
    QVector<qint32> found;
    qint64 pos = 0;
    while (pos < size) {
        if (offsets)
            found.append(qint32(pos));
        const quint8 tag = quint8(data[pos]);
        const qint64 p = pos + 1;
        qint64 end = -1;
        // An Int32 tag at position 0 has its payload at 1 and ends at 5.
        if (const int width = fixedWidthOfTag(tag)) {
            end = p + width;
        } else if (const int width = itemWidthOfTag(tag)) {
            if (p + 4 > size)
                return false;
            const qint64 n = readLittleEndian<qint32>(data + p);
            if (n < 0)
                return false;
            // A String of 3 bytes with its tag at 10 has its count at 11 and its end at 11 + 4 + 3
            // = 18.
            end = p + 4 + n * width; // at most 2^31 * 8: no wrap in 64 bits
        } else if (tag == ArgType::StringList) {
            if (p + 4 > size)
                return false;
            const qint32 n = readLittleEndian<qint32>(data + p);
            qint64 at = p + 4;
            // Each string needs at least its 4-byte length, so a huge count
            // fails on the input's end long before the loop could run long.
            for (qint32 i = 0; i < n; ++i) {
                if (at + 4 > size)
                    return false;
                const qint64 length = readLittleEndian<qint32>(data + at);
                if (length < 0)
                    return false;
                at += 4 + length;
                if (at > size)
                    return false;
            }
            end = at;
        } else if (tag == ArgType::ArgList) {
            if (p + 4 > size)
                return false;
            const qint64 length = readLittleEndian<qint32>(data + p);
            if (length < 0)
                return false;
            end = p + 4 + length;
            // Tested before the recursion, which would otherwise read past the buffer.
            if (end > size)
                return false;
            // Bounds the recursion, so deeply nested input cannot exhaust the stack.
            if (depth + 1 > maxDepth)
                return false;
            // Offsets inside a nested list would count from its own start, so none are collected.
            if (!validateArgList(data + p + 4, length, depth + 1, maxDepth, nullptr))
                return false;
        } else {
            return false; // Invalid, the tags without a defined payload, and above 35
        }
        // Covers the fixed and counted payloads, whose ends were computed but not yet compared; an
        // end equal to size is the last argument.
        if (end > size)
            return false;
        // The end lies beyond the tag in every branch that gets here, so the loop always advances.
        pos = end;
    }
    if (offsets)
        *offsets = found;
    return true;
}
