/*
 * Finds the reason phrase for a status code. The exact table is tried first, then a general phrase
 * for the code's hundred, and last the number itself, so the result is never empty.
 */
#include "http_server_core/http_response_status_code.h"

#include <QDebug>

namespace {

struct Phrase {
    int code;
    const char *text;
};

// Searched from the top in full, so the order does not matter for correctness; a code missing here
// gets its range's phrase.
const Phrase Phrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Time-out"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Large"},
    {415, "Unsupported Media Type"},
    {416, "Requested range not satisfiable"},
    {417, "Expectation Failed"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Time-out"},
    {505, "HTTP Version not supported"},
};

// Indexed by the code's first digit less one, so the five entries must stay in the order 1xx to
// 5xx.
const char *const RangePhrases[] = {"Informational", "Success", "Redirection", "Client-Error", "Server-Error"};

} // namespace

QString HttpResponseStatusCode::reasonPhrase() const
{
    for (const Phrase &phrase : Phrases) {
        if (phrase.code == m_value)
            return QLatin1String(phrase.text);
    }
    // The bounds keep the index within 0 to 4. For example 418 is not in the table: 418 / 100 - 1
    // = 3 gives "Client-Error".
    if (m_value >= 100 && m_value <= 599)
        return QLatin1String(RangePhrases[m_value / 100 - 1]);
    // Outside 100 to 599 the code is logged and serves as its own phrase: 600 gives "600".
    qCritical() << "Unexpected m_value:" << QString::number(m_value);
    return QString::number(m_value);
}
