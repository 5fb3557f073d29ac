/*
 * Converts host text to an address without any name lookup, ignoring surrounding spaces and
 * leaving the output untouched on failure.
 */
#include "vudov_network/host_address.h"

bool hostAddressFromText(const QString &host, QHostAddress *address)
{
    QString text = host.trimmed();
    if (text.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        *address = QHostAddress(QHostAddress::LocalHost);
        return true;
    }
    if (text.size() > 2 && text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
        text = text.mid(1, text.size() - 2);
        if (!text.contains(QLatin1Char(':')))
            return false;
    }
    const QHostAddress parsed(text);
    if (parsed.isNull())
        return false;
    *address = parsed;
    return true;
}
