#pragma once

#include "http_server_core/http_cookie.h"
#include "http_server_core/http_header.h"

#include <QObject>
#include <QString>

class HttpRequest;

namespace http_server_core_impl {

class HttpRequestStreamReader;

// Makes an HttpRequest of each request the reader completes: path and query,
// cookies, and the Content-Disposition parameters of every part.
class HttpRequestBuilder : public QObject {
    Q_OBJECT

public:
    explicit HttpRequestBuilder(HttpRequestStreamReader *reader, QObject *parent = nullptr);

    static HttpRequestParams parseQueryParams(const QString &text);
    static HttpCookieList parseCookieHeaderValue(const QString &text);
    static HttpRequestParams parseContentDisposition(const HttpHeaderList &partHeaders);
    // The request being read as its head tells it, without a body; no
    // parent.
    HttpRequest *buildHead() const;

signals:
    // The request has no parent; the receiver adopts it.
    void httpRequestCreated(HttpRequest *request);

public slots:
    void onHttpRequestReady();

private:
    HttpRequest *build(bool withBody) const;

    HttpRequestStreamReader *m_reader;
};

} // namespace http_server_core_impl
