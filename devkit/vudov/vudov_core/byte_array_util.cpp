#include "vudov_core/byte_array_util.h"

#include <QtDebug>

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The text may be a token or key with a typo: its length is enough to
// diagnose, the text itself stays out of the log.
void logWrongHex(const QByteArray &hexEncoded)
{
    qCritical() << "Wrong hexEncoded arg:" << hexEncoded.size() << "characters";
}

} // namespace

bool ByteArrayUtil::fromHex(const QByteArray &hexEncoded, QByteArray *out)
{
    if (hexEncoded.size() % 2 != 0) {
        logWrongHex(hexEncoded);
        return false;
    }
    QByteArray bytes;
    bytes.reserve(hexEncoded.size() / 2);
    for (int i = 0; i < hexEncoded.size(); i += 2) {
        // Qt's number conversion alone would take "+f" or " f" as well.
        bool ok = isHexDigit(hexEncoded.at(i)) && isHexDigit(hexEncoded.at(i + 1));
        const ushort value = ok ? hexEncoded.mid(i, 2).toUShort(&ok, 16) : 0;
        if (!ok) {
            logWrongHex(hexEncoded);
            return false;
        }
        bytes.append(char(value));
    }
    *out = bytes;
    return true;
}
