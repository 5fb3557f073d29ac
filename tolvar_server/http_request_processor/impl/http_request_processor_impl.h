#pragma once

#include "http_request_processor/http_request_processor.h"

#include <QByteArray>
#include <QHash>
#include <QString>

class HttpRequestContext;
class HttpResponse;
class HttpServer;
struct HttpServerLimits;

namespace http_request_processor_impl {

class ReplyGate;
class UserAuthenticator;

class HttpRequestProcessorImpl : public HttpRequestProcessor {
public:
    HttpRequestProcessorImpl(TolvarServer *server, NetworkMessageProcessor *networkMessageProcessor, QObject *parent);
    // With the kit's bounds of the caller's choice (tests shorten its waits).
    HttpRequestProcessorImpl(TolvarServer *server, NetworkMessageProcessor *networkMessageProcessor,
                             const HttpServerLimits &limits, QObject *parent);

    void handleIncomingConnection(QTcpSocket *socket) override;
    void followTransactions(TransactionEvents *transactions) override;

    HttpServer *httpServer() const { return m_httpServer; }
    UserAuthenticator *userAuthenticator() const { return m_userAuthenticator; }
    ReplyGate *replyGate() const { return m_replyGate; }

    void onHttpRequest(HttpRequestContext *context);
    // A request that declares a body, before the body is read: refused
    // unless its credentials hold (a preflight or a page request always).
    void onHttpRequestHead(HttpRequestContext *context);
    // True when the request named a page and has been answered.
    bool processStaticResourceRequest(HttpRequestContext *context);

private:
    // The headers every answer carries.
    static void stampResponse(HttpResponse *response);
    // Routes the authenticated request to its endpoint.
    void dispatch(HttpRequestContext *context, qint64 userId);
    // The page's bytes, empty when there is none.
    QByteArray pageData(const QString &path);

    TolvarServer *m_server;
    NetworkMessageProcessor *m_networkMessageProcessor;
    HttpServer *m_httpServer;
    UserAuthenticator *m_userAuthenticator;
    ReplyGate *m_replyGate;
    // The pages served so far by path: the compiled-in resources never
    // change, and a look-up costs more than the rest of serving a page.
    QHash<QString, QByteArray> m_pages;
};

} // namespace http_request_processor_impl
