/*
 * Wires each socket handed to the server to a handler of its own and passes that handler's request
 * signals on as the server's. The two factory methods are virtual: a subclass decides there which
 * session and context objects are made.
 */
#include "http_server_core/http_server.h"

#include "http_server_core/http_request_context.h"
#include "http_server_core/http_session.h"
#include "http_server_core/impl/server_socket_handler.h"

#include <QTcpSocket>

// The pool gets a lambda instead of a session because it makes sessions later: by then the virtual
// call reaches a subclass's override, which it would not do from inside this constructor.
HttpServer::HttpServer(QObject *parent, const HttpServerLimits &limits)
    : QObject(parent)
    , m_limits(limits)
    , m_sessionPool(new HttpSessionPool(
          this, [this] { return createHttpSession(); }, limits.sessionLimits))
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

bool HttpServer::isAwaitingRequest(const QTcpSocket *socket)
{
    // The handler is looked for as the socket's parent; qobject_cast yields null for a parent of
    // another type or none.
    const auto *handler = qobject_cast<const http_server_core_impl::ServerSocketHandler *>(socket->parent());
    return handler != nullptr && handler->isAwaitingRequest();
}

void HttpServer::handleIncomingConnection(QTcpSocket *socket)
{
    // A body goes out in steps as the socket drains: without this, each step
    // after the first would wait for the client's delayed acknowledgement.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto *handler = new http_server_core_impl::ServerSocketHandler(socket, this);
    connect(handler, &http_server_core_impl::ServerSocketHandler::httpRequest, this, &HttpServer::httpRequest);
    connect(handler, &http_server_core_impl::ServerSocketHandler::httpRequestHead, this, &HttpServer::httpRequestHead);
}
