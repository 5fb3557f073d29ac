#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// For the serializer fuzzers: the first input byte chooses a reader, and what
// the reader accepts must encode, and the encoding must read back to a value
// that encodes to the same bytes.
namespace serializer_fuzzing {

inline void dropLogLine(QtMsgType, const QMessageLogContext &, const QString &)
{
}

template <typename Serializer, typename T>
void roundTrip(const QByteArray &bytes)
{
    T value;
    if (!Serializer::fromByteArray(bytes, &value))
        return;
    const QByteArray encoded = Serializer::toByteArray(value);
    T again;
    if (!Serializer::fromByteArray(encoded, &again) || Serializer::toByteArray(again) != encoded)
        abort();
}

using Reader = void (*)(const QByteArray &bytes);

// Reader number data[0] modulo N gets the bytes after the first; log lines
// are dropped.
template <size_t N>
int feedChosenReader(const uint8_t *data, size_t size, const Reader (&readers)[N])
{
    static const QtMessageHandler previous = qInstallMessageHandler(dropLogLine);
    Q_UNUSED(previous)
    if (size == 0)
        return 0;
    readers[data[0] % N](QByteArray(reinterpret_cast<const char *>(data) + 1, int(size - 1)));
    return 0;
}

} // namespace serializer_fuzzing
