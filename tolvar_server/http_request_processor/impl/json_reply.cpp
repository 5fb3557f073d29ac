/*
 * Turns the outcome of a web API request into a status code, a payload and an error text, and
 * renders the three as the JSON body of an HTTP response. The constructors settle these values,
 * mapping protocol and parse errors to 500 and 400; writeTo only reads them. It keeps the last
 * body that was small enough, per thread, so a reply equal to the one before is sent without
 * rendering.
 */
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

// Either branch builds a whole reply that is then copied; the response is dereferenced only once
// it is known to be there.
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

namespace {

// The last body rendered and what it was made of. Replies repeat (a health
// sample is kept for a second, a room's messages stay as they are), and
// rendering costs a reply more than comparing it; large bodies are not kept.
struct RenderedBody {
    static constexpr int MaxKeptBytes = 65536;

    QJsonObject object;
    int statusCode = 0;
    QString errorText;
    QByteArray body;
};

} // namespace

void JsonReply::writeTo(HttpResponse *response) const
{
    // One slot per thread, so no lock is needed.
    thread_local RenderedBody last;
    response->setStatusCode(m_httpStatusCode);
    const int statusCode = m_httpStatusCode.code();
    // A null body marks an empty slot. The cheap comparisons stand first, because comparing the
    // payloads walks through their contents.
    if (last.body.isNull() || last.statusCode != statusCode || last.errorText != m_errorText
        || last.object != m_object) {
        const QByteArray body = HttpResponse::jsonReplyBody(m_object, statusCode, m_errorText);
        // A body of exactly 65536 bytes is still kept; one of 65537 is sent and also empties the
        // slot, which frees the previous body.
        if (body.size() > RenderedBody::MaxKeptBytes) {
            last = RenderedBody();
            response->send(body);
            return;
        }
        last = RenderedBody {m_object, statusCode, m_errorText, body};
    }
    response->send(last.body);
}

} // namespace http_request_processor_impl
