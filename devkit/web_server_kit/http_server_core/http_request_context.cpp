/*
 * Ties a request to a new response and, when sessions are on, to a session found by cookie or
 * freshly created. The response's ready signal is passed on as the context's own.
 */
#include "http_server_core/http_request_context.h"

#include "http_server_core/http_request.h"
#include "http_server_core/http_response.h"
#include "http_server_core/http_server.h"
#include "http_server_core/http_session.h"
#include "http_server_core/http_session_pool.h"

#include "vudov_network/tls_socket_face.h"

namespace {

const QString SessionCookieName = QStringLiteral("SessionId");

} // namespace

HttpRequestContext::HttpRequestContext(HttpServer *server, HttpRequest *request)
    : QObject(server)
    , m_server(server)
    , m_request(request)
    , m_response(new HttpResponse(this))
{
    request->setParent(this);
    connect(m_response, &HttpResponse::responseReady, this, &HttpRequestContext::responseReady);
    // Comes last, as it reads the request's cookies and may add a cookie to the response.
    bindSession();
}

void HttpRequestContext::admit(const QVariant &admission)
{
    // Stored before the signal, so a directly connected slot can already read it.
    m_admission = admission;
    emit admitted();
}

void HttpRequestContext::bindSession()
{
    if (!m_server->sessionsEnabled())
        return;
    HttpSessionPool *pool = m_server->sessionPool();
    const HttpCookie cookie = m_request->cookie(SessionCookieName);
    if (!cookie.isNull()) {
        // An id the pool does not know falls through to a new session, whose cookie replaces the
        // client's.
        m_session = pool->session(cookie.value());
        if (m_session != nullptr) {
            m_session->touch();
            return;
        }
    }
    m_session = pool->createSession();
    HttpCookie sessionCookie(SessionCookieName, m_session->id());
    sessionCookie.setPath(QStringLiteral("/"));
    // Secure only over TLS: a browser would not send such a cookie back over plain HTTP, and each
    // request would get a new session.
    sessionCookie.setSecure(tls_socket_face::isEncryptedConnection(m_request->socket()));
    sessionCookie.setHttpOnly(true);
    m_response->setCookie(sessionCookie);
}
