/*
 * Stores the parsed pieces of a request and renders them all as one line of text. The values are
 * only copied in here; no parsing or checking takes place.
 */
#include "http_server_core/http_request.h"

#include <QStringList>

HttpRequest::HttpRequest(QTcpSocket *socket, HttpMethod method, const QString &path, const QString &url,
                         const HttpHeaderList &headers, const HttpRequestParams &queryParams,
                         const HttpCookieList &cookies, const QByteArray &messageBody,
                         const HttpMultipartBody &multipartBody, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_method(method)
    , m_path(path)
    , m_url(url)
    , m_headers(headers)
    , m_queryParams(queryParams)
    , m_cookies(cookies)
    , m_messageBody(messageBody)
    , m_multipartBody(multipartBody)
{
}

QString HttpRequest::toString() const
{
    QStringList cookies;
    for (const HttpCookie &cookie : m_cookies)
        cookies << cookie.name() + QLatin1Char('=') + cookie.value();
    // Part data is read from the devices the parts share, which moves their read position. Hex
    // keeps binary bytes printable: "AB" becomes 4142.
    QStringList partData;
    for (const HttpMultipartPart &part : m_multipartBody.parts())
        partData << QString::fromLatin1(part.content().readAll().toHex());
    // One arg() call takes all nine values and replaces the markers in a single pass, so a "%1"
    // inside a url or a header value stays as it is. Chained calls would replace it.
    return QStringLiteral("HttpRequest[method=%1, path=%2, url=%3, headers=%4, queryParams=%5, cookies={%6}, "
                          "messageBody=%7, multipartBody=%8, partData={%9}]")
        .arg(m_method.name(), m_path, m_url, m_headers.toString(), m_queryParams.toString(),
             cookies.join(QLatin1String(", ")), QString::fromLatin1(m_messageBody.toHex()), m_multipartBody.toString(),
             partData.join(QLatin1String(", ")));
}
