/*
 * Carries one parsed request: its socket, method, target, headers, cookies and body. There are no
 * setters, so a reader sees the same values for as long as the object lives.
 */
#pragma once

#include "http_server_core/http_cookie.h"
#include "http_server_core/http_header.h"
#include "http_server_core/http_method.h"
#include "http_server_core/http_multipart.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

// One request as the web API receives it; fixed at construction.
class HttpRequest : public QObject {
    Q_OBJECT

public:
    HttpRequest(QTcpSocket *socket, HttpMethod method, const QString &path, const QString &url,
                const HttpHeaderList &headers, const HttpRequestParams &queryParams, const HttpCookieList &cookies,
                const QByteArray &messageBody, const HttpMultipartBody &multipartBody, QObject *parent = nullptr);

    QTcpSocket *socket() const { return m_socket; }
    HttpMethod method() const { return m_method; }
    // The target up to its first '?', not percent-decoded.
    QString path() const { return m_path; }
    QString url() const { return m_url; }
    // This and the other getters that return references point into the request; copy the value if
    // it must outlive the request.
    const HttpHeaderList &headers() const { return m_headers; }
    const HttpRequestParams &queryParams() const { return m_queryParams; }
    const HttpCookieList &cookies() const { return m_cookies; }
    // A null cookie when the request has none of that name, which differs from a cookie with an
    // empty value.
    HttpCookie cookie(const QString &name) const { return m_cookies.value(name); }
    const QByteArray &messageBody() const { return m_messageBody; }
    const HttpMultipartBody &multipartBody() const { return m_multipartBody; }

    // Every field, cookie values and body bytes included: for tests only.
    QString toString() const;

private:
    // Not owned: the request neither deletes the socket nor clears this pointer when the socket
    // goes.
    QTcpSocket *m_socket;
    HttpMethod m_method;
    QString m_path;
    QString m_url;
    HttpHeaderList m_headers;
    HttpRequestParams m_queryParams;
    HttpCookieList m_cookies;
    QByteArray m_messageBody;
    HttpMultipartBody m_multipartBody;
};
