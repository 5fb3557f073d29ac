#pragma once

#include "http_server_core/http_header.h"
#include "http_server_core/http_method.h"
#include "http_server_core/http_multipart.h"
#include "http_server_core/impl/http_read_limits.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QIODevice;

namespace http_server_core_impl {

class HttpMultipartBodyParser;

// One request as read, before the builder makes an HttpRequest of it.
struct HttpRawRequest {
    enum ParseState {
        RequestLine = 0,
        Headers = 1,
        Body = 2,
        MultipartBody = 3,
        Complete = 4,
        Malformed = 5,
    };

    // One line (with its line end) or, in state Body, body bytes.
    void processData(const QByteArray &data);
    void endHeaders();
    bool readContentLength();
    void prepareBody();
    void parseBoundary();

    ParseState parseState = RequestLine;
    HttpMethod method = HttpMethod::Get;
    QString url;
    QString version;
    HttpHeaderList headers;
    qint64 contentLength = 0;
    QByteArray body;
    HttpMultipartBody multipartBody;
    bool noBody = false;
    // Why the request is Malformed when not for its syntax.
    HttpReadError refusal = NoReadError;
};

// Reads one request at a time from a connection's device (its socket): the
// request line, the headers, then nothing, a body of declared length, or a
// multipart body streamed through the parser. Emits requestReady, or error
// once with the status the request is refused with; never writes.
class HttpRequestStreamReader : public QObject {
    Q_OBJECT

public:
    enum State {
        Idle = 0,
        Reading = 1,
        Ready = 2,
        Malformed = 3,
        TooLarge = 4,
    };

    explicit HttpRequestStreamReader(QIODevice *device, QObject *parent = nullptr,
                                     const HttpReadLimits &limits = HttpReadLimits());
    ~HttpRequestStreamReader() override;

    // After a reply on a kept-alive connection: ready for the next request.
    void reset();
    // With held bodies, a request's body is read only after releaseBody():
    // the head can be judged first.
    void setBodiesHeld(bool held) { m_bodiesHeld = held; }
    void releaseBody();
    const HttpRawRequest *rawRequest() const { return m_rawRequest.get(); }
    State state() const { return m_state; }
    // The status to refuse with once error() was emitted: 400, 413, 414,
    // 431, 500, 501 or 503.
    HttpReadError errorStatus() const { return m_error; }
    QIODevice *device() const { return m_device; }

signals:
    // The head is read and a body follows (held, when bodies are).
    void headRead();
    void requestReady();
    void error();

public slots:
    void onTcpSocketReadyRead();

private:
    void readHeaderLines();
    void readPlainBody();
    void readMultipartBody();
    void fail(HttpReadError error);
    bool dropLeftoverBody();
    void readLaterWhenBytesWait();
    void readLater();
    void keepSocketReading();

    QPointer<QIODevice> m_device;
    HttpReadLimits m_limits;
    State m_state = Idle;
    std::unique_ptr<HttpRawRequest> m_rawRequest;
    HttpMultipartBodyParser *m_parser = nullptr;
    HttpReadError m_error = NoReadError;
    // Declared bytes of the last multipart body after its closing delimiter.
    qint64 m_leftoverBodyBytes = 0;
    qint64 m_skippedEmptyLineBytes = 0;
    bool m_readScheduled = false;
    bool m_bodiesHeld = false;
    // headRead was emitted for the request being read.
    bool m_headAnnounced = false;
    bool m_awaitingRelease = false;
};

} // namespace http_server_core_impl
