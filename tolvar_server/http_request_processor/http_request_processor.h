#pragma once

#include <QObject>

class NetworkMessageProcessor;
class QTcpSocket;
class TolvarServer;
class TransactionEvents;

// The web API and the static pages on the server's own port: takes the HTTP
// sockets the server recognised and answers their requests. Main thread only.
class HttpRequestProcessor : public QObject {
public:
    // The processor is the parent's child (the start-up passes the server).
    static HttpRequestProcessor *create(TolvarServer *server, NetworkMessageProcessor *networkMessageProcessor,
                                        QObject *parent);

    // Takes the socket over, bytes already waiting in it included.
    virtual void handleIncomingConnection(QTcpSocket *socket) = 0;
    // A reply that tells of a stored change waits for the face's COMMIT, and
    // says 503 when the change was lost; null (the default) lets replies go
    // at once.
    virtual void followTransactions(TransactionEvents *transactions) = 0;

protected:
    explicit HttpRequestProcessor(QObject *parent)
        : QObject(parent)
    {
    }
};

// Registers the static pages with Qt's resource system; repeated calls do
// nothing more. The program calls it at start, the processor on first use.
void registerHttpRequestProcessorResources();
