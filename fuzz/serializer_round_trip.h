#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdlib>

// For the serializer fuzzers: what a reader accepts must encode, and the
// encoding must read back to a value that encodes to the same bytes.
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

} // namespace serializer_fuzzing
