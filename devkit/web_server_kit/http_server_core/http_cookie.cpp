/*
 * Turns a cookie into Set-Cookie text and looks cookies up by name in a list.
 */
#include "http_server_core/http_cookie.h"

#include <QLocale>

QString HttpCookie::toHeaderValue() const
{
    if (m_isNull)
        return QString();
    // Each piece ends with its own semicolon and no space follows: name a, value 1 and path / give
    // "a=1;Path=/;".
    QString text = m_name + QLatin1Char('=') + m_value + QLatin1Char(';');
    if (!m_path.isEmpty())
        text += QLatin1String("Path=") + m_path + QLatin1Char(';');
    if (m_expires.isValid()) {
        static const QLocale english(QLocale::English, QLocale::UnitedKingdom);
        text += QLatin1String("Expires=") + english.toString(m_expires, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"))
                + QLatin1String(" GMT;");
    }
    if (!m_domain.isEmpty())
        text += QLatin1String("Domain=") + m_domain + QLatin1Char(';');
    // Zero stands for "not set", so Max-Age=0 is never written.
    if (m_maxAge != 0)
        text += QLatin1String("Max-Age=") + QString::number(m_maxAge) + QLatin1Char(';');
    if (m_secure)
        text += QLatin1String("Secure;");
    if (m_httpOnly)
        text += QLatin1String("HttpOnly;");
    return text;
}

HttpCookie HttpCookieList::value(const QString &name) const
{
    // The comparison is case-sensitive, and of duplicate names the first one wins.
    for (const HttpCookie &cookie : *this) {
        if (cookie.name() == name)
            return cookie;
    }
    return HttpCookie();
}
