#include "http_request_processor/impl/json_reply.h"

#include "client_server_protocol/response.h"
#include "http_server_core/http_response.h"
#include "network_message_processor/request_result.h"

#include <QJsonParseError>

namespace http_request_processor_impl {

JsonReply::JsonReply()
    : m_httpStatusCode(200)
{
}

JsonReply::JsonReply(HttpResponseStatusCode httpStatusCode, const QString &errorText)
    : m_httpStatusCode(httpStatusCode)
    , m_errorText(errorText)
{
}

JsonReply::JsonReply(const QJsonObject &object)
    : m_httpStatusCode(200)
    , m_object(object)
{
}

JsonReply::JsonReply(const RequestResult &result)
    : JsonReply(result.response.isNull() ? JsonReply(500, result.errorText) : forResponse(*result.response))
{
}

JsonReply::JsonReply(const QString &errorText)
    : m_httpStatusCode(400)
    , m_errorText(errorText)
{
}

JsonReply::JsonReply(const QJsonParseError &parseError)
    : m_httpStatusCode(400)
    , m_errorText(QStringLiteral("JSON Parse Error: ") + parseError.errorString())
{
}

JsonReply JsonReply::pathParseError()
{
    return JsonReply(QStringLiteral("Path Parse Error"));
}

JsonReply JsonReply::forResponse(const client_server_protocol::Response &response)
{
    const client_server_protocol::ResponseError &error = response.error();
    if (error.errorCode() == client_server_protocol::ResponseErrorCode::NoError)
        return JsonReply();
    return JsonReply(500, error.errorText().isEmpty() ? error.errorCode().name() : error.errorText());
}

void JsonReply::writeTo(HttpResponse *response) const
{
    response->setStatusCode(m_httpStatusCode);
    response->send(HttpResponse::jsonReplyBody(m_object, m_httpStatusCode.code(), m_errorText));
}

} // namespace http_request_processor_impl
