#pragma once

#include "http_server_core/http_server.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVariant>

class HttpRequest;
class HttpRequestContext;
class HttpResponse;
class QTcpSocket;

namespace http_server_core_impl {

class HttpRequestBuilder;
class HttpRequestStreamReader;
class HttpResponseStreamWriter;

// One connection: reads a request, hands it to the application, writes the
// reply, then keeps the connection for the next request or closes it. A
// refused request is answered with its status before the close. Owns its
// socket and every context of the connection, and goes once the socket
// disconnects.
class ServerSocketHandler : public QObject {
    Q_OBJECT

public:
    ServerSocketHandler(QTcpSocket *socket, HttpServer *server);
    ~ServerSocketHandler() override;

    // See HttpServer::isAwaitingRequest.
    bool isAwaitingRequest() const;

signals:
    void httpRequest(HttpRequestContext *context);
    void httpRequestHead(HttpRequestContext *context);

public slots:
    void onHttpRequestCreated(HttpRequest *request);
    void onHttpRequestStreamReaderError();
    void onHttpResponseStreamWriterError();
    void onHttpResponseStreamWriterFinished();
    void onHttpRequestContextResponseReady();

private:
    enum State {
        // Reading a request, or waiting for one.
        Awaiting = 0,
        // The application has the request.
        Answering = 1,
        Writing = 2,
        // A refusal goes out; input is dropped.
        Refusing = 3,
        Closing = 4,
        // The application judges a request's head; its body waits.
        Checking = 5,
    };

    void onSocketReadyRead();
    void onSocketBytesWritten();
    void onSocketDisconnected();
    void onInputTimer();
    void onHeadRead();
    void onHeadAdmitted();
    void onHeadRefused();
    void sendContinueWhenExpected();
    bool headIncomplete() const;
    void refuse(int statusCode, const QString &errorText);
    // Sends the response (with Connection: close and its length) and
    // closes, dropping what arrives meanwhile.
    void refuseWith(HttpResponse *response, const QByteArray &body);
    void closeSocket();
    bool partOfRequestRead() const;

    HttpServer *m_server;
    QTcpSocket *m_socket;
    HttpRequestStreamReader *m_reader;
    HttpResponseStreamWriter *m_writer;
    HttpRequestBuilder *m_builder;
    HttpServerLimits m_limits;
    State m_state = Awaiting;
    // Whether the request being answered asked to keep the connection.
    bool m_keepAlive = false;
    bool m_disconnected = false;
    // Restarted by every arrival while a request is awaited.
    QElapsedTimer m_lastInput;
    // Started by the first arrival of a request, whose head must be
    // complete within the idle limit too.
    QElapsedTimer m_headStart;
    // Restarted whenever the reply being written makes progress.
    QElapsedTimer m_lastOutput;
    // What the application's head check gave the request being read.
    QVariant m_admission;
    QTimer m_inputTimer;
    QTimer m_refusalTimer;
};

} // namespace http_server_core_impl
