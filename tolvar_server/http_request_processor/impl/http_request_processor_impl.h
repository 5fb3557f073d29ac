#pragma once

#include "http_request_processor/http_request_processor.h"

class HttpRequestContext;
class HttpServer;
struct HttpServerLimits;

namespace http_request_processor_impl {

class UserAuthenticator;

class HttpRequestProcessorImpl : public HttpRequestProcessor {
public:
    HttpRequestProcessorImpl(TolvarServer *server, NetworkMessageProcessor *networkMessageProcessor, QObject *parent);
    // With the kit's bounds of the caller's choice (tests shorten its waits).
    HttpRequestProcessorImpl(TolvarServer *server, NetworkMessageProcessor *networkMessageProcessor,
                             const HttpServerLimits &limits, QObject *parent);

    void handleIncomingConnection(QTcpSocket *socket) override;

    HttpServer *httpServer() const { return m_httpServer; }

    void onHttpRequest(HttpRequestContext *context);
    // True when the request named a page and has been answered.
    bool processStaticResourceRequest(HttpRequestContext *context);

private:
    // Routes the authenticated request to its endpoint.
    void dispatch(HttpRequestContext *context, qint64 userId);

    TolvarServer *m_server;
    NetworkMessageProcessor *m_networkMessageProcessor;
    HttpServer *m_httpServer;
    UserAuthenticator *m_userAuthenticator;
};

} // namespace http_request_processor_impl
