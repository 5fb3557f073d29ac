/*
 * Converts numbers to and from little-endian bytes, whatever the byte order of the host. Single
 * values are copied into an unsigned integer of the same width and swapped there if the host needs
 * it. The array forms copy the whole block at once on little-endian hosts and go item by item
 * elsewhere, with the same bytes as result.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>
#include <QtGlobal>

#include <cstring>
#include <type_traits>

namespace vudov_core_impl {

// Left undefined, so a number of any other width, such as a 16-byte long double, fails to compile.
template <int Size>
struct UnsignedOfSize;
template <>
struct UnsignedOfSize<1> {
    using Type = quint8;
};
template <>
struct UnsignedOfSize<2> {
    using Type = quint16;
};
template <>
struct UnsignedOfSize<4> {
    using Type = quint32;
};
template <>
struct UnsignedOfSize<8> {
    using Type = quint64;
};

// Integers and IEEE floats alike go through their unsigned bit pattern, so no
// unaligned or type-punned access happens.
template <typename T>
T readLittleEndian(const char *source)
{
    static_assert(std::is_arithmetic<T>::value, "numbers only");
    using Bits = typename UnsignedOfSize<sizeof(T)>::Type;
    // The bytes 01 02 00 00 read as qint32 give 0x0201, which is 513, on every host.
    Bits bits;
    std::memcpy(&bits, source, sizeof(bits));
    bits = qFromLittleEndian(bits);
    T value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// target needs room for sizeof(T) bytes but no particular alignment.
template <typename T>
void writeLittleEndian(T value, char *target)
{
    static_assert(std::is_arithmetic<T>::value, "numbers only");
    using Bits = typename UnsignedOfSize<sizeof(T)>::Type;
    Bits bits;
    std::memcpy(&bits, &value, sizeof(bits));
    bits = qToLittleEndian(bits);
    std::memcpy(target, &bits, sizeof(bits));
}

template <typename T>
void appendLittleEndian(QByteArray *target, T value)
{
    char buffer[sizeof(T)];
    writeLittleEndian(value, buffer);
    target->append(buffer, int(sizeof(T)));
}

// count items of T from source into target (which holds room for them).
template <typename T>
void readLittleEndianArray(const char *source, int count, T *target)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // A negative count would become a huge size_t, and an empty array may come with a null
    // pointer.
    if (count > 0)
        std::memcpy(target, source, size_t(count) * sizeof(T));
#else
    for (int i = 0; i < count; ++i)
        target[i] = readLittleEndian<T>(source + size_t(i) * sizeof(T));
#endif
}

template <typename T>
void appendLittleEndianArray(QByteArray *target, const T *source, int count)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // The byte count must fit an int: for 8-byte items, count must stay below 2^28.
    if (count > 0)
        target->append(reinterpret_cast<const char *>(source), int(size_t(count) * sizeof(T)));
#else
    for (int i = 0; i < count; ++i)
        appendLittleEndian(target, source[i]);
#endif
}

} // namespace vudov_core_impl
