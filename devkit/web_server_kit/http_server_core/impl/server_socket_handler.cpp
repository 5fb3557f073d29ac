#include "http_server_core/impl/server_socket_handler.h"

#include "http_server_core/http_request.h"
#include "http_server_core/http_request_context.h"
#include "http_server_core/http_response.h"
#include "http_server_core/impl/http_request_builder.h"
#include "http_server_core/impl/http_request_stream_reader.h"
#include "http_server_core/impl/http_response_readers.h"
#include "http_server_core/impl/http_response_stream_writer.h"

#include "vudov_network/tls_socket_face.h"

#include <QDebug>
#include <QTcpSocket>

namespace {

// Connection options are a list of tokens, in one header or in several.
bool hasConnectionOption(const HttpHeaderList &headers, QLatin1String option)
{
    for (const HttpHeader &header : headers) {
        if (header.name().compare(QLatin1String("Connection"), Qt::CaseInsensitive) != 0)
            continue;
        const QStringList tokens = header.value().split(QLatin1Char(','));
        for (const QString &token : tokens) {
            if (token.trimmed().compare(option, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

// HTTP/1.1 keeps the connection unless the request says close; an older
// version only when the request asks to keep it.
bool keepsConnection(const QString &version, const HttpHeaderList &headers)
{
    if (hasConnectionOption(headers, QLatin1String("close")))
        return false;
    return version == QLatin1String("HTTP/1.1") || hasConnectionOption(headers, QLatin1String("keep-alive"));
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
    tls_socket_face::connectEncryptedBytesWritten(socket, this, &ServerSocketHandler::onSocketBytesWritten);

    connect(m_builder, &HttpRequestBuilder::httpRequestCreated, this, &ServerSocketHandler::onHttpRequestCreated);
    connect(m_writer, &HttpResponseStreamWriter::finished, this,
            &ServerSocketHandler::onHttpResponseStreamWriterFinished);
    connect(m_reader, &HttpRequestStreamReader::error, this, &ServerSocketHandler::onHttpRequestStreamReaderError);
    connect(m_reader, &HttpRequestStreamReader::headRead, this, &ServerSocketHandler::onHeadRead);
    m_reader->setBodiesHeld(server->headsChecked());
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

bool ServerSocketHandler::isAwaitingRequest() const
{
    return m_state == Awaiting && !m_disconnected && (!partOfRequestRead() || headIncomplete());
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
    if (m_state == Writing) {
        // A client that never reads would hold its reply (and the socket)
        // for ever.
        const qint64 stalledLeft = limit - m_lastOutput.elapsed();
        if (stalledLeft > 0) {
            m_inputTimer.start(int(stalledLeft));
            return;
        }
        qDebug().nospace() << "Closing a connection whose reply made no progress for " << limit << " ms.";
        m_state = Closing;
        m_inputTimer.stop();
        m_socket->abort();
        return;
    }
    if (m_state != Awaiting) {
        // The application's reply (or its check of a head) is not timed.
        m_inputTimer.start(int(limit));
        return;
    }
    // A body, however slow, is timed by its pauses alone.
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
    m_keepAlive = keepsConnection(m_reader->rawRequest()->version, request->headers());
    HttpRequestContext *context = m_server->createHttpRequestContext(request);
    context->setParent(this);
    context->setAdmission(m_admission);
    m_admission = QVariant();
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
    // A connection that is not kept closes after the reply: the reply says
    // so.
    if (!m_keepAlive)
        sayClose(&context->response()->headers());
    m_state = Writing;
    m_lastOutput.start();
    m_inputTimer.start(m_limits.idleTimeoutMs);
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
    HttpResponse response;
    response.setStatusCode(statusCode);
    sayClose(&response.headers());
    response.setContentType(QStringLiteral("application/json"));
    refuseWith(&response, HttpResponse::jsonReplyBody(QJsonObject(), statusCode, errorText));
}

void ServerSocketHandler::refuseWith(HttpResponse *response, const QByteArray &body)
{
    m_inputTimer.stop();
    m_state = Refusing;
    sayClose(&response->headers());
    response->headers().set(QStringLiteral("Content-Length"), QString::number(body.size()));
    m_socket->readAll();
    m_socket->write(HttpResponseHeadersReader::renderHead(*response) + body);
    m_refusalTimer.start();
}

void ServerSocketHandler::onHeadRead()
{
    if (m_disconnected || m_state != Awaiting)
        return;
    m_headStart.invalidate();
    if (!m_server->headsChecked()) {
        sendContinueWhenExpected();
        return;
    }
    m_state = Checking;
    HttpRequestContext *context = m_server->createHttpRequestContext(m_builder->buildHead());
    context->setParent(this);
    connect(context, &HttpRequestContext::admitted, this, &ServerSocketHandler::onHeadAdmitted);
    connect(context, &HttpRequestContext::responseReady, this, &ServerSocketHandler::onHeadRefused);
    emit httpRequestHead(context);
}

void ServerSocketHandler::onHeadAdmitted()
{
    auto *context = qobject_cast<HttpRequestContext *>(sender());
    if (m_disconnected || m_state != Checking || context == nullptr)
        return;
    m_admission = context->admission();
    context->deleteLater();
    m_state = Awaiting;
    m_lastInput.start();
    sendContinueWhenExpected();
    m_reader->releaseBody();
}

// The request is refused as its head stands; its body is never read.
void ServerSocketHandler::onHeadRefused()
{
    auto *context = qobject_cast<HttpRequestContext *>(sender());
    if (m_disconnected || m_state != Checking || context == nullptr)
        return;
    QByteArray body;
    if (QIODevice *device = context->response()->messageBody()) {
        device->seek(0);
        body = device->readAll();
    }
    context->deleteLater();
    refuseWith(context->response(), body);
}

// A client that asked to wait for it before it sends the body (curl does
// so for large ones, a second at most): once the head is admitted, never
// for a refused one. An HTTP/1.0 client knows no such expectation.
void ServerSocketHandler::sendContinueWhenExpected()
{
    const HttpRawRequest *raw = m_reader->rawRequest();
    if (raw == nullptr || raw->version != QLatin1String("HTTP/1.1"))
        return;
    const QString expectation = raw->headers.value(QStringLiteral("Expect"));
    if (expectation.trimmed().compare(QLatin1String("100-continue"), Qt::CaseInsensitive) == 0)
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
}

void ServerSocketHandler::onSocketBytesWritten()
{
    if (m_state == Writing)
        m_lastOutput.start();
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
