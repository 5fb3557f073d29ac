#pragma once

#include "http_server_core/http_response_status_code.h"

#include <QJsonObject>
#include <QString>

class HttpResponse;
class RequestResult;
struct QJsonParseError;

namespace client_server_protocol {
class Response;
} // namespace client_server_protocol

namespace http_request_processor_impl {

// The outcome of a web API request: a payload, or a status and its error
// text. Every answer of the web API other than a page is one.
class JsonReply {
public:
    // 200, empty payload.
    JsonReply();
    JsonReply(HttpResponseStatusCode httpStatusCode, const QString &errorText);
    // 200 with the payload.
    explicit JsonReply(const QJsonObject &object);
    // 200; 500 with the result's error text when it has no response, or
    // with the response's error (see forResponse).
    explicit JsonReply(const RequestResult &result);
    // 400 with the text.
    explicit JsonReply(const QString &errorText);
    // 400 "JSON Parse Error: " and the parser's text.
    explicit JsonReply(const QJsonParseError &parseError);
    // 400 "Path Parse Error".
    static JsonReply pathParseError();
    // 200, or 500 when the response carries an error: its text, or the
    // code's name when the text is empty. A refusal is never a success.
    static JsonReply forResponse(const client_server_protocol::Response &response);

    bool isOk() const { return m_httpStatusCode.code() == 200; }
    HttpResponseStatusCode httpStatusCode() const { return m_httpStatusCode; }
    const QJsonObject &object() const { return m_object; }
    const QString &errorText() const { return m_errorText; }

    // Status, then the indented JSON body, and sends the response.
    void writeTo(HttpResponse *response) const;

private:
    HttpResponseStatusCode m_httpStatusCode;
    QJsonObject m_object;
    QString m_errorText;
};

} // namespace http_request_processor_impl
