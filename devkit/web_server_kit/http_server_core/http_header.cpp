#include "http_server_core/http_header.h"

#include <QStringList>

namespace {

// Names of other lengths never match: most comparisons end there, before
// the letter-case folding.
bool sameName(const QString &a, const QString &b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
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

// Every response renders its head here: the lines are joined as text and
// encoded once, which gives the same bytes as encoding them one by one.
QByteArray HttpHeaderList::toByteArray() const
{
    int length = 0;
    for (const HttpHeader &header : *this)
        length += header.name().size() + header.value().size() + 4;
    QString text;
    text.reserve(length);
    for (const HttpHeader &header : *this) {
        text += header.name();
        text += QLatin1String(": ");
        text += header.value();
        text += QLatin1String("\r\n");
    }
    return text.toUtf8();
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
