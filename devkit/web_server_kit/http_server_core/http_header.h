#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// One header line, or one name/value parameter (query or Content-Disposition).
class HttpHeader {
public:
    HttpHeader() = default;
    HttpHeader(const QString &name, const QString &value)
        : m_isNull(false)
        , m_name(name)
        , m_value(value)
    {
    }

    bool isNull() const { return m_isNull; }
    QString name() const { return m_name; }
    QString value() const { return m_value; }

    friend bool operator==(const HttpHeader &a, const HttpHeader &b)
    {
        return a.m_isNull == b.m_isNull && a.m_name == b.m_name && a.m_value == b.m_value;
    }

private:
    bool m_isNull = true;
    QString m_name;
    QString m_value;
};
Q_DECLARE_TYPEINFO(HttpHeader, Q_MOVABLE_TYPE);

// Headers in the order received; duplicates keep their order. Names match
// in any letter case.
class HttpHeaderList : public QVector<HttpHeader> {
public:
    QString value(const QString &name) const;
    bool contains(const QString &name) const;
    QString contentType() const { return value(QStringLiteral("Content-Type")); }
    void add(const QString &name, const QString &value) { QVector<HttpHeader>::append(HttpHeader(name, value)); }
    using QVector<HttpHeader>::append;
    void remove(const QString &name);
    void set(const QString &name, const QString &value);
    // "Name: value\r\n" for each header, as UTF-8.
    QByteArray toByteArray() const;
    QString toString() const;
};

using HttpRequestParam = HttpHeader;

// Name/value pairs in order: a request's query, a part's Content-Disposition.
class HttpRequestParams : public QVector<HttpRequestParam> {
public:
    QString value(const QString &name) const;
    QString toString() const;
};
