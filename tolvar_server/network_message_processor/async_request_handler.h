#pragma once

#include <QObject>

class TolvarServer;

namespace client_server_protocol {
class Response;
}

// A request whose answer comes later. Created without a parent, connected,
// then started; it deletes itself once it has finished.
class AsyncRequestHandler : public QObject {
    Q_OBJECT

public:
    virtual void start() = 0;

    qint64 userId() const { return m_userId; }
    TolvarServer *server() const { return m_server; }

signals:
    // The receiver owns the response.
    void responseCreated(client_server_protocol::Response *response);

protected:
    // The requester and the server; a subclass keeps its own copy of the
    // request.
    AsyncRequestHandler(qint64 userId, TolvarServer *server)
        : m_userId(userId)
        , m_server(server)
    {
    }

protected slots:
    // Takes the heap response: hands it to the receiver, or deletes it when
    // nobody listens any more (the connection went while the work ran).
    // Either way the handler deletes itself later.
    void finalize(client_server_protocol::Response *response);

private:
    qint64 m_userId;
    TolvarServer *m_server;
};
