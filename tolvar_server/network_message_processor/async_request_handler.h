#pragma once

#include <QObject>

namespace client_server_protocol {
class Response;
}

// A request whose answer comes later. Created without a parent, connected,
// then started; it deletes itself once it has finished.
class AsyncRequestHandler : public QObject {
    Q_OBJECT

public:
    virtual void start() = 0;

signals:
    // The receiver owns the response.
    void responseCreated(client_server_protocol::Response *response);

protected slots:
    // Takes the heap response: hands it to the receiver, or deletes it when
    // nobody listens any more (the connection went while the work ran).
    // Either way the handler deletes itself later.
    void finalize(client_server_protocol::Response *response);
};
