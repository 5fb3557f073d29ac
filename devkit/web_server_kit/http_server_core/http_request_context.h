#pragma once

#include <QObject>

class HttpRequest;
class HttpResponse;
class HttpServer;
class HttpSession;

// Request, response and session of one exchange: what the application
// receives. Owned by the connection.
class HttpRequestContext : public QObject {
    Q_OBJECT

public:
    // Takes the request as its child and binds a session, unless the
    // server's sessions are off.
    HttpRequestContext(HttpServer *server, HttpRequest *request);

    HttpServer *server() const { return m_server; }
    HttpRequest *request() const { return m_request; }
    HttpResponse *response() const { return m_response; }
    // Owned by the server's pool; null only when the server's sessions are
    // off.
    HttpSession *session() const { return m_session; }

signals:
    void responseReady();

private:
    void bindSession();

    HttpServer *m_server;
    HttpRequest *m_request;
    HttpResponse *m_response;
    HttpSession *m_session = nullptr;
};
