#include "http_server_core/http_header.h"

#include <QStringList>

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString listText(const char *className, const QVector<HttpHeader> &items)
{
    QStringList pieces;
    for (const HttpHeader &item : items)
        pieces << item.name() + QLatin1Char('=') + item.value();
    return QLatin1String(className) + QLatin1Char('[') + pieces.join(QLatin1String(", ")) + QLatin1Char(']');
}

} // namespace

QString HttpHeaderList::value(const QString &name) const
{
    for (const HttpHeader &header : *this) {
        if (sameName(header.name(), name))
            return header.value();
    }
    return QString();
}

bool HttpHeaderList::contains(const QString &name) const
{
    for (const HttpHeader &header : *this) {
        if (sameName(header.name(), name))
            return true;
    }
    return false;
}

void HttpHeaderList::remove(const QString &name)
{
    for (int i = size() - 1; i >= 0; --i) {
        if (sameName(at(i).name(), name))
            removeAt(i);
    }
}

void HttpHeaderList::set(const QString &name, const QString &value)
{
    remove(name);
    add(name, value);
}

QByteArray HttpHeaderList::toByteArray() const
{
    QByteArray result;
    for (const HttpHeader &header : *this)
        result += header.name().toUtf8() + ": " + header.value().toUtf8() + "\r\n";
    return result;
}

// Header values can hold credentials: the text form is for tests, not logs.
QString HttpHeaderList::toString() const
{
    return listText("HttpHeaderList", *this);
}

QString HttpRequestParams::value(const QString &name) const
{
    for (const HttpRequestParam &param : *this) {
        if (param.name() == name)
            return param.value();
    }
    return QString();
}

QString HttpRequestParams::toString() const
{
    return listText("HttpRequestParams", *this);
}
