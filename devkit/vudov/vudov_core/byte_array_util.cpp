#include "vudov_core/byte_array_util.h"

#include <QtDebug>

bool ByteArrayUtil::fromHex(const QByteArray &hexEncoded, QByteArray *out)
{
    if (hexEncoded.size() % 2 != 0) {
        qCritical() << "Wrong hexEncoded arg:" << hexEncoded;
        return false;
    }
    QByteArray bytes;
    bytes.reserve(hexEncoded.size() / 2);
    for (int i = 0; i < hexEncoded.size(); i += 2) {
        bool ok = false;
        const ushort value = hexEncoded.mid(i, 2).toUShort(&ok, 16);
        if (!ok) {
            qCritical() << "Wrong hexEncoded arg:" << hexEncoded;
            return false;
        }
        bytes.append(char(value));
    }
    *out = bytes;
    return true;
}
