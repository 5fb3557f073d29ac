#include "http_server_core/http_server.h"

#include "http_server_core/http_request_context.h"
#include "http_server_core/http_session.h"
#include "http_server_core/impl/server_socket_handler.h"

HttpServer::HttpServer(QObject *parent, const HttpServerLimits &limits)
    : QObject(parent)
    , m_limits(limits)
    , m_sessionPool(new HttpSessionPool(this, limits.sessionLimits))
{
}

HttpSession *HttpServer::createHttpSession()
{
    return new HttpSession();
}

HttpRequestContext *HttpServer::createHttpRequestContext(HttpRequest *request)
{
    return new HttpRequestContext(this, request);
}

void HttpServer::handleIncomingConnection(QTcpSocket *socket)
{
    auto *handler = new http_server_core_impl::ServerSocketHandler(socket, this);
    connect(handler, &http_server_core_impl::ServerSocketHandler::httpRequest, this, &HttpServer::httpRequest);
    connect(handler, &http_server_core_impl::ServerSocketHandler::httpRequestHead, this, &HttpServer::httpRequestHead);
}
