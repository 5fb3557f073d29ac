#pragma once

#include "http_server_core/http_method.h"

#include <QRegExp>
#include <QString>

class HttpRequest;

namespace http_request_processor_impl {

// The method and the path under "/api/v1/" of one endpoint. The pattern is
// case-sensitive and must match the whole rest of the path.
class JsonRoute {
public:
    JsonRoute(HttpMethod method, const QString &pattern);

    // The path after "/api/v1/" when method and pattern match, else null.
    QString matchedSubPath(HttpRequest *request) const;
    bool matches(HttpRequest *request) const { return !matchedSubPath(request).isNull(); }

private:
    HttpMethod m_method;
    QRegExp m_pattern;
};

} // namespace http_request_processor_impl
