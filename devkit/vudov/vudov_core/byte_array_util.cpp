#include "vudov_core/byte_array_util.h"

#include <QtDebug>

namespace {

// The digit's value, or -1 for any other character (Qt's number conversion
// would take "+f" or " f" as well).
int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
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
    // Digit by digit: web API requests decode their token with every call.
    QByteArray bytes(hexEncoded.size() / 2, Qt::Uninitialized);
    for (int i = 0; i < hexEncoded.size(); i += 2) {
        const int high = hexDigitValue(hexEncoded.at(i));
        const int low = hexDigitValue(hexEncoded.at(i + 1));
        if (high < 0 || low < 0) {
            logWrongHex(hexEncoded);
            return false;
        }
        bytes[i / 2] = char(high * 16 + low);
    }
    *out = bytes;
    return true;
}
