#pragma once

#include <QObject>
#include <QPointer>

class HttpRequestContext;
class QIODevice;
class QTcpSocket;

namespace http_server_core_impl {

class HttpResponseBodyReader;
class HttpResponseHeadersReader;

// Bytes a socket still has to send, those TLS has encrypted included.
qint64 socketPendingBytes(const QTcpSocket *socket);

// Writes one response at a time to the connection's socket in bounded
// pieces paced by bytesWritten: the head, then the body while little waits
// in the socket.
class HttpResponseStreamWriter : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 HeadStepBytes = 2048;
    static constexpr qint64 BodyStepBytes = 16384;
    // Body bytes go out only while fewer than this wait in the socket.
    static constexpr qint64 PendingLimitBytes = 8192;

    explicit HttpResponseStreamWriter(QTcpSocket *socket, QObject *parent = nullptr);

    // False when the response cannot be started.
    bool writeResponse(HttpRequestContext *context);
    // Deletes later the context and both readers.
    void reset();
    HttpRequestContext *context() const { return m_context; }

signals:
    // Everything handed to the socket and sent.
    void finished();
    void error();

public slots:
    qint64 write();
    void onBytesWritten(qint64 bytes);

private:
    bool bodyAtEnd() const;

    HttpRequestContext *m_context = nullptr;
    QTcpSocket *m_socket;
    HttpResponseHeadersReader *m_headersReader = nullptr;
    HttpResponseBodyReader *m_bodyReader = nullptr;
    // HEAD: the body's length is told, its bytes are not sent.
    bool m_headOnly = false;
    bool m_finished = false;
};

} // namespace http_server_core_impl
