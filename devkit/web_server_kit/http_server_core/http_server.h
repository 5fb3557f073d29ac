#pragma once

#include "http_server_core/http_session_pool.h"
#include "http_server_core/impl/http_read_limits.h"

#include <QObject>

class HttpRequest;
class HttpRequestContext;
class HttpSession;
class QTcpSocket;

// The bounds and waits of serving connections. Tests shorten them.
struct HttpServerLimits {
    // A connection awaiting a request, or the rest of one, closes after this
    // long without input, as does one whose head stays incomplete that long,
    // or one whose reply makes no progress that long. A body is timed by
    // this alone: one that keeps coming, however slowly, is never refused,
    // as uploads over slow links take what they take.
    static constexpr int DefaultIdleTimeoutMs = 60000;
    static constexpr int DefaultRefusalCloseTimeoutMs = 2000;
    // What a socket buffers while its request is answered: beyond it TCP
    // holds the client back.
    static constexpr qint64 DefaultReadBufferBytes = 1024 * 1024;

    int idleTimeoutMs = DefaultIdleTimeoutMs;
    int refusalCloseTimeoutMs = DefaultRefusalCloseTimeoutMs;
    qint64 readBufferBytes = DefaultReadBufferBytes;
    http_server_core_impl::HttpReadLimits readLimits;
    HttpSessionPoolLimits sessionLimits;
};

// Serves HTTP/1.1 on sockets it is handed (it never listens) and emits each
// request in a context for the application to answer.
class HttpServer : public QObject {
    Q_OBJECT

public:
    explicit HttpServer(QObject *parent = nullptr, const HttpServerLimits &limits = HttpServerLimits());

    HttpSessionPool *sessionPool() const { return m_sessionPool; }
    const HttpServerLimits &limits() const { return m_limits; }
    // Whether each request is bound to a session, a new one with its cookie.
    // On by default; an application whose clients never keep the cookie
    // turns it off, or every request would make a session nothing uses.
    bool sessionsEnabled() const { return m_sessionsEnabled; }
    void setSessionsEnabled(bool enabled) { m_sessionsEnabled = enabled; }
    // Whether a request that declares a body (one whose method takes none
    // too: that body is drained) is first shown by its head in
    // httpRequestHead, its body read only once admitted. Off by default.
    bool headsChecked() const { return m_headsChecked; }
    void setHeadsChecked(bool checked) { m_headsChecked = checked; }

    // Whether the connection this kit serves on the socket waits for a
    // request or for the rest of its head: the application has nothing of
    // it and no body is being read, so closing it loses no work. False for
    // a socket the kit does not serve.
    static bool isAwaitingRequest(const QTcpSocket *socket);

    // A new session with no parent; the pool adopts it.
    virtual HttpSession *createHttpSession();
    virtual HttpRequestContext *createHttpRequestContext(HttpRequest *request);

signals:
    // The receiver fills context->response() and sends it; the kit owns the
    // context.
    void httpRequest(HttpRequestContext *context);
    // With heads checked: the head of a request whose body has not been
    // read, in a context of its own (see HttpRequestContext::admit). The kit
    // owns the context.
    void httpRequestHead(HttpRequestContext *context);

public slots:
    // Takes the socket over, bytes already waiting in it included.
    void handleIncomingConnection(QTcpSocket *socket);

private:
    HttpServerLimits m_limits;
    HttpSessionPool *m_sessionPool;
    bool m_sessionsEnabled = true;
    bool m_headsChecked = false;
};
