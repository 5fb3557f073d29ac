/*
 * Replaces the characters that would disturb a log line by hexadecimal escapes; a text without any
 * of them is returned as it is, with no new string built.
 */
#include "vudov_core/peer_text.h"

namespace {

bool needsEscape(QChar c)
{
    const ushort code = c.unicode();
    return code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 || code == 0x2029 || code == '\\';
}

} // namespace

QString PeerText::escapedForLog(const QString &text)
{
    int i = 0;
    while (i < text.size() && !needsEscape(text.at(i)))
        ++i;
    if (i == text.size())
        return text;
    QString escaped = text.left(i);
    escaped.reserve(text.size() + 16);
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!needsEscape(c)) {
            escaped += c;
            continue;
        }
        const ushort code = c.unicode();
        if (code <= 0xff)
            escaped += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        else
            escaped += QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
    }
    return escaped;
}

QString PeerText::quotedForLog(const QString &text)
{
    return QLatin1Char('"') + escapedForLog(text) + QLatin1Char('"');
}
