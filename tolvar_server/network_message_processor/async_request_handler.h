#pragma once

#include <QObject>

#include <memory>

class TolvarServer;

namespace client_server_protocol {
class Response;
}

// A request whose answer comes later. Created without a parent, connected,
// then started; once it has its response it says so and deletes itself
// later, the response with it.
class AsyncRequestHandler : public QObject {
    Q_OBJECT

public:
    ~AsyncRequestHandler() override;

    virtual void start() = 0;

    qint64 userId() const { return m_userId; }
    TolvarServer *server() const { return m_server; }
    // Null until finished; the handler keeps it, so a receiver that keeps it
    // clones it.
    const client_server_protocol::Response *response() const { return m_response.get(); }

signals:
    // Once, on the handler's thread; the handler is alive until control
    // returns to its event loop.
    void finished(AsyncRequestHandler *handler);

protected:
    // The requester and the server; a subclass keeps its own copy of the
    // request.
    AsyncRequestHandler(qint64 userId, TolvarServer *server);

    // Keeps the response, tells every receiver and deletes the handler later.
    void finalize(std::unique_ptr<client_server_protocol::Response> response);

private:
    qint64 m_userId;
    TolvarServer *m_server;
    std::unique_ptr<client_server_protocol::Response> m_response;
};
