/*
 * Holds a cookie's name, value and attributes, and a list that finds cookies by name. A cookie is
 * null until built from a name and a value; rendering, comparing and looking up all rest on that
 * state.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

class HttpCookie {
public:
    HttpCookie() = default;
    HttpCookie(const QString &name, const QString &value)
        : m_isNull(false)
        , m_name(name)
        , m_value(value)
    {
    }

    bool isNull() const { return m_isNull; }
    bool isSecure() const { return m_secure; }
    bool isHttpOnly() const { return m_httpOnly; }
    qint64 maxAge() const { return m_maxAge; }
    QString name() const { return m_name; }
    QString value() const { return m_value; }
    QString path() const { return m_path; }
    QString domain() const { return m_domain; }
    QDateTime expires() const { return m_expires; }

    void setSecure(bool secure) { m_secure = secure; }
    void setHttpOnly(bool httpOnly) { m_httpOnly = httpOnly; }
    void setMaxAge(qint64 seconds) { m_maxAge = seconds; }
    void setPath(const QString &path) { m_path = path; }
    void setDomain(const QString &domain) { m_domain = domain; }
    void setExpires(const QDateTime &expires) { m_expires = expires; }

    // The cookie as a Set-Cookie header value; empty for a null cookie.
    QString toHeaderValue() const;

    // Compares the rendered text, so any two null cookies are equal, whatever their attributes,
    // and a null one never equals a real one, whose text has at least "=;".
    friend bool operator==(const HttpCookie &a, const HttpCookie &b) { return a.toHeaderValue() == b.toHeaderValue(); }

private:
    // Only the two-argument constructor clears this; the setters do not, so a default cookie given
    // a path still renders as empty.
    bool m_isNull = true;
    bool m_secure = false;
    bool m_httpOnly = false;
    qint64 m_maxAge = 0;
    QString m_name;
    QString m_value;
    QString m_path;
    QString m_domain;
    QDateTime m_expires;
};

class HttpCookieList : public QVector<HttpCookie> {
public:
    // The first cookie of exactly that name, else a null cookie.
    HttpCookie value(const QString &name) const;
};
