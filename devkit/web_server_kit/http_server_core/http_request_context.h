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
    // Takes the request as its child and binds a session.
    HttpRequestContext(HttpServer *server, HttpRequest *request);

    HttpServer *server() const { return m_server; }
    HttpRequest *request() const { return m_request; }
    HttpResponse *response() const { return m_response; }
    // Owned by the server's pool; never null.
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
