#pragma once

#include "http_server_core/http_cookie.h"
#include "http_server_core/http_header.h"
#include "http_server_core/http_response_status_code.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

class QIODevice;

// The reply being built for one request; the application fills it and makes
// it ready once with send().
class HttpResponse : public QObject {
    Q_OBJECT

public:
    explicit HttpResponse(QObject *parent = nullptr);

    HttpResponseStatusCode statusCode() const { return m_statusCode; }
    void setStatusCode(HttpResponseStatusCode code) { m_statusCode = code; }
    HttpHeaderList &headers() { return m_headers; }
    const HttpHeaderList &headers() const { return m_headers; }
    void setContentType(const QString &contentType);
    // Adds a Set-Cookie header per call.
    void setCookie(const HttpCookie &cookie);
    // Replaces any earlier body.
    void setMessageBody(const QByteArray &bytes);
    // setMessageBody, then responseReady.
    void send(const QByteArray &bytes);
    // Null without a body; a child of the response.
    QIODevice *messageBody() const { return m_messageBody; }
    // "HTTP/1.1 <code> <phrase>", without line end.
    QByteArray statusLine() const;

    // The indented JSON of a reply: the object with "http_response_status_code"
    // and, when the text is not empty, "error_text" inserted.
    static QByteArray jsonReplyBody(const QJsonObject &object, int statusCode, const QString &errorText);

signals:
    void responseReady();

private:
    HttpResponseStatusCode m_statusCode;
    HttpHeaderList m_headers;
    QIODevice *m_messageBody = nullptr;
};
