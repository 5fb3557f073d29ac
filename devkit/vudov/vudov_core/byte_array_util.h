#pragma once

#include <QByteArray>

class ByteArrayUtil {
public:
    // Two hex digits per byte, either case. On failure logs a critical line
    // and leaves *out as it was; an empty text gives no bytes.
    static bool fromHex(const QByteArray &hexEncoded, QByteArray *out);
};
