#pragma once

#include <QObject>
#include <QVariant>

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

    // A head's context (HttpServer::httpRequestHead) is answered either with
    // a response, which refuses the request unread, or with admit(), which
    // has its body read. The whole request then comes in a context of its
    // own that carries the value given here as its admission.
    void admit(const QVariant &admission = QVariant());
    // What admitted the request's head; invalid when nothing was given.
    QVariant admission() const { return m_admission; }
    void setAdmission(const QVariant &admission) { m_admission = admission; }

signals:
    void responseReady();
    void admitted();

private:
    void bindSession();

    HttpServer *m_server;
    HttpRequest *m_request;
    HttpResponse *m_response;
    HttpSession *m_session = nullptr;
    QVariant m_admission;
};
