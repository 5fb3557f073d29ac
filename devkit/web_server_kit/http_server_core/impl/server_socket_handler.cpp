#include "http_server_core/impl/server_socket_handler.h"

#include "http_server_core/http_request.h"
#include "http_server_core/http_request_context.h"
#include "http_server_core/http_response.h"
#include "http_server_core/impl/http_request_builder.h"
#include "http_server_core/impl/http_request_stream_reader.h"
#include "http_server_core/impl/http_response_readers.h"
#include "http_server_core/impl/http_response_stream_writer.h"

#include <QDebug>
#include <QSslSocket>
#include <QTcpSocket>

namespace {

bool asksKeepAlive(const HttpRequest *request)
{
    return request->headers()
        .value(QStringLiteral("Connection"))
        .contains(QLatin1String("Keep-Alive"), Qt::CaseInsensitive);
}

QString refusalText(int statusCode)
{
    switch (statusCode) {
    case http_server_core_impl::MalformedRequest:
        return QStringLiteral("Malformed request.");
    case http_server_core_impl::BodyTooLarge:
        return QStringLiteral("Request body too large.");
    case http_server_core_impl::RequestLineTooLong:
        return QStringLiteral("Request line too long.");
    case http_server_core_impl::HeaderSectionTooLarge:
        return QStringLiteral("Request header fields too large.");
    case http_server_core_impl::TransferCodingNotImplemented:
        return QStringLiteral("Transfer codings are not supported.");
    case http_server_core_impl::PartNotStored:
        return QStringLiteral("Uploaded part could not be stored.");
    case http_server_core_impl::SpillCapReached:
        return QStringLiteral("Too many uploads in progress; try again later.");
    default:
        return HttpResponseStatusCode(statusCode).reasonPhrase();
    }
}

constexpr int RequestTimeoutStatus = 408;

// In place, so the header keeps its place in the head.
void sayClose(HttpHeaderList *headers)
{
    const QString name = QStringLiteral("Connection");
    for (HttpHeader &header : *headers) {
        if (header.name().compare(name, Qt::CaseInsensitive) == 0) {
            header = HttpHeader(header.name(), QStringLiteral("close"));
            return;
        }
    }
    headers->add(name, QStringLiteral("close"));
}

} // namespace

namespace http_server_core_impl {

ServerSocketHandler::ServerSocketHandler(QTcpSocket *socket, HttpServer *server)
    : m_server(server)
    , m_socket(socket)
    , m_reader(new HttpRequestStreamReader(socket, this, server->limits().readLimits))
    , m_writer(new HttpResponseStreamWriter(socket, this))
    , m_builder(new HttpRequestBuilder(m_reader, this))
    , m_limits(server->limits())
{
    socket->setParent(this);
    // While a request is answered nothing is read: the bound lets TCP hold
    // a client back that keeps sending.
    socket->setReadBufferSize(m_limits.readBufferBytes);
    // The handler goes with its connection and takes the socket with it, so
    // nothing that still runs for the connection meets a freed socket.
    connect(socket, &QAbstractSocket::disconnected, this, &ServerSocketHandler::onSocketDisconnected);
    // Nor does a connection outlive its server, whose factories it calls.
    connect(server, &QObject::destroyed, this, [this]() { delete this; });
    connect(socket, &QIODevice::readyRead, this, &ServerSocketHandler::onSocketReadyRead);
    connect(socket, &QIODevice::bytesWritten, this, &ServerSocketHandler::onSocketBytesWritten);
    if (auto *sslSocket = qobject_cast<QSslSocket *>(socket))
        connect(sslSocket, &QSslSocket::encryptedBytesWritten, this, &ServerSocketHandler::onSocketBytesWritten);

    connect(m_builder, &HttpRequestBuilder::httpRequestCreated, this, &ServerSocketHandler::onHttpRequestCreated);
    connect(m_writer, &HttpResponseStreamWriter::finished, this,
            &ServerSocketHandler::onHttpResponseStreamWriterFinished);
    connect(m_reader, &HttpRequestStreamReader::error, this, &ServerSocketHandler::onHttpRequestStreamReaderError);
    connect(m_writer, &HttpResponseStreamWriter::error, this, &ServerSocketHandler::onHttpResponseStreamWriterError);

    m_inputTimer.setSingleShot(true);
    m_refusalTimer.setSingleShot(true);
    m_refusalTimer.setInterval(m_limits.refusalCloseTimeoutMs);
    connect(&m_inputTimer, &QTimer::timeout, this, &ServerSocketHandler::onInputTimer);
    connect(&m_refusalTimer, &QTimer::timeout, this, [this]() {
        qDebug() << "Closing a connection whose refusal was not taken in time.";
        m_socket->abort();
    });

    if (socket->state() != QAbstractSocket::ConnectedState) {
        // Gone before the hand-over: no disconnected will come.
        m_disconnected = true;
        deleteLater();
        return;
    }
    m_lastInput.start();
    if (socket->bytesAvailable() > 0)
        m_headStart.start();
    m_inputTimer.start(m_limits.idleTimeoutMs);
}

// The children go in the order they were made: reader, writer and builder
// (with their timers) before the socket; the contexts after it touch no
// socket as they go.
ServerSocketHandler::~ServerSocketHandler() = default;

void ServerSocketHandler::onSocketReadyRead()
{
    if (m_state == Refusing) {
        m_socket->readAll();
        return;
    }
    if (m_state != Awaiting || m_disconnected)
        return;
    m_lastInput.start();
    if (!m_headStart.isValid())
        m_headStart.start();
}

bool ServerSocketHandler::partOfRequestRead() const
{
    return m_reader->state() == HttpRequestStreamReader::Reading || m_socket->bytesAvailable() > 0;
}

bool ServerSocketHandler::headIncomplete() const
{
    const HttpRawRequest *raw = m_reader->rawRequest();
    if (m_reader->state() == HttpRequestStreamReader::Idle)
        return m_socket->bytesAvailable() > 0;
    return m_reader->state() == HttpRequestStreamReader::Reading && raw != nullptr
           && (raw->parseState == HttpRawRequest::RequestLine || raw->parseState == HttpRawRequest::Headers);
}

// One timer, re-armed for what is left, serves both waits: restarting
// timers on every arrival would cost each request more than its reading.
void ServerSocketHandler::onInputTimer()
{
    if (m_disconnected || m_state == Refusing || m_state == Closing)
        return;
    const qint64 limit = m_limits.idleTimeoutMs;
    if (m_state != Awaiting) {
        // The application's reply and its writing are not timed.
        m_inputTimer.start(int(limit));
        return;
    }
    const qint64 idleLeft = limit - m_lastInput.elapsed();
    const qint64 headLeft = m_headStart.isValid() && headIncomplete() ? limit - m_headStart.elapsed() : limit;
    if (idleLeft > 0 && headLeft > 0) {
        m_inputTimer.start(int(qMin(idleLeft, headLeft)));
        return;
    }
    if (partOfRequestRead()) {
        qDebug().nospace() << "Refusing a request not received within " << limit << " ms.";
        refuse(RequestTimeoutStatus, QStringLiteral("Request not received in time."));
        return;
    }
    qDebug().nospace() << "Closing a connection idle for " << limit << " ms.";
    closeSocket();
}

void ServerSocketHandler::onHttpRequestCreated(HttpRequest *request)
{
    if (m_disconnected || m_state != Awaiting) {
        delete request;
        return;
    }
    m_headStart.invalidate();
    m_state = Answering;
    m_keepAlive = asksKeepAlive(request);
    HttpRequestContext *context = m_server->createHttpRequestContext(request);
    context->setParent(this);
    connect(context, &HttpRequestContext::responseReady, this, &ServerSocketHandler::onHttpRequestContextResponseReady);
    emit httpRequest(context);
}

void ServerSocketHandler::onHttpRequestContextResponseReady()
{
    auto *context = qobject_cast<HttpRequestContext *>(sender());
    if (m_disconnected || m_state != Answering || context == nullptr) {
        qDebug() << "Dropping an HTTP reply: its connection is gone or not waiting for it.";
        return;
    }
    // The rule below closes every connection whose request did not ask to
    // be kept: the reply says so.
    if (!m_keepAlive)
        sayClose(&context->response()->headers());
    m_state = Writing;
    if (!m_writer->writeResponse(context)) {
        qCritical() << "HttpResponseStreamWriter error occured.";
        closeSocket();
    }
}

void ServerSocketHandler::onHttpResponseStreamWriterFinished()
{
    if (m_disconnected || m_state != Writing)
        return;
    HttpRequestContext *context = m_writer->context();
    if (context != nullptr && m_keepAlive) {
        m_writer->reset();
        m_state = Awaiting;
        m_lastInput.start();
        m_reader->reset();
        return;
    }
    m_state = Closing;
    QTimer::singleShot(0, m_socket, [socket = m_socket]() { socket->disconnectFromHost(); });
}

void ServerSocketHandler::onHttpRequestStreamReaderError()
{
    if (m_disconnected)
        return;
    qCritical() << "HttpRequestStreamReader error occurred.";
    refuse(int(m_reader->errorStatus()), refusalText(int(m_reader->errorStatus())));
}

void ServerSocketHandler::onHttpResponseStreamWriterError()
{
    if (m_disconnected)
        return;
    qCritical() << "HttpResponseStreamWriter error occured.";
    closeSocket();
}

void ServerSocketHandler::refuse(int statusCode, const QString &errorText)
{
    m_inputTimer.stop();
    m_state = Refusing;
    HttpResponse response;
    response.setStatusCode(statusCode);
    sayClose(&response.headers());
    response.setContentType(QStringLiteral("application/json"));
    const QByteArray body = HttpResponse::jsonReplyBody(QJsonObject(), statusCode, errorText);
    response.headers().set(QStringLiteral("Content-Length"), QString::number(body.size()));
    m_socket->readAll();
    m_socket->write(HttpResponseHeadersReader::renderHead(response) + body);
    m_refusalTimer.start();
}

void ServerSocketHandler::onSocketBytesWritten()
{
    if (m_state != Refusing || m_disconnected || socketPendingBytes(m_socket) > 0)
        return;
    m_refusalTimer.stop();
    m_socket->readAll();
    closeSocket();
}

void ServerSocketHandler::closeSocket()
{
    m_state = Closing;
    m_inputTimer.stop();
    m_socket->disconnectFromHost();
}

void ServerSocketHandler::onSocketDisconnected()
{
    if (m_disconnected)
        return;
    m_disconnected = true;
    m_inputTimer.stop();
    m_refusalTimer.stop();
    deleteLater();
}

} // namespace http_server_core_impl
