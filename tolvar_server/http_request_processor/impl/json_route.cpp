#include "http_request_processor/impl/json_route.h"

#include "http_server_core/http_request.h"

namespace http_request_processor_impl {

namespace {

const QString ApiPrefix = QStringLiteral("/api/v1/");

} // namespace

JsonRoute::JsonRoute(HttpMethod method, const QString &pattern)
    : m_method(method)
    , m_pattern(pattern, Qt::CaseSensitive, QRegExp::RegExp)
{
}

QString JsonRoute::matchedSubPath(HttpRequest *request) const
{
    const QString path = request->path();
    if (request->method() != m_method || !path.startsWith(ApiPrefix, Qt::CaseSensitive))
        return QString();
    const QString subPath = path.mid(ApiPrefix.size());
    if (!m_pattern.exactMatch(subPath))
        return QString();
    // Not null even when empty: an empty rest that the pattern takes matches.
    return subPath.isNull() ? QStringLiteral("") : subPath;
}

} // namespace http_request_processor_impl
