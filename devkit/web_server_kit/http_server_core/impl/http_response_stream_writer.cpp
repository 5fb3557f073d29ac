/*
 * Drives a response through two readers, the head first and then the body, with the socket's own
 * progress signals as the clock. writeResponse() makes the first write() itself and
 * onBytesWritten() makes the later ones, so neither a loop nor a timer is needed. The response is
 * over once a call writes nothing, both readers are at their end and the socket's plain and
 * encrypted bytes are gone.
 */
#include "http_server_core/impl/http_response_stream_writer.h"

#include "http_server_core/http_deferred_delete.h"
#include "http_server_core/http_request.h"
#include "http_server_core/http_request_context.h"
#include "http_server_core/impl/http_response_readers.h"

#include "vudov_network/tls_socket_face.h"

namespace http_server_core_impl {

qint64 socketPendingBytes(const QTcpSocket *socket)
{
    return socket->bytesToWrite() + tls_socket_face::encryptedBytesToWrite(socket);
}

HttpResponseStreamWriter::HttpResponseStreamWriter(QTcpSocket *socket, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
{
    connect(socket, &QIODevice::bytesWritten, this, &HttpResponseStreamWriter::onBytesWritten);
    // On TLS, bytesWritten comes once bytes are encrypted; the end of the
    // response is known only when the encrypted bytes are sent too.
    tls_socket_face::connectEncryptedBytesWritten(socket, this, &HttpResponseStreamWriter::onBytesWritten);
}

bool HttpResponseStreamWriter::writeResponse(HttpRequestContext *context)
{
    reset();
    m_context = context;
    m_headOnly = context->request()->method() == HttpMethod::Head;
    // Made before the headers reader, because the head is rendered from headers the body reader
    // may still adjust. A false return undoes nothing: the context and the readers made so far
    // stay set until the next reset().
    m_bodyReader = HttpResponseBodyReader::create(context, this);
    if (m_bodyReader == nullptr)
        return false;
    m_headersReader = new HttpResponseHeadersReader(this);
    if (!m_headersReader->prepare(context))
        return false;
    return write() != -1;
}

void HttpResponseStreamWriter::reset()
{
    if (m_context != nullptr)
        HttpDeferredDelete::deleteSoon(m_context);
    if (m_bodyReader != nullptr)
        HttpDeferredDelete::deleteSoon(m_bodyReader);
    if (m_headersReader != nullptr)
        HttpDeferredDelete::deleteSoon(m_headersReader);
    m_context = nullptr;
    m_bodyReader = nullptr;
    m_headersReader = nullptr;
    m_headOnly = false;
    m_finished = false;
}

bool HttpResponseStreamWriter::bodyAtEnd() const
{
    return m_headOnly || m_bodyReader->atEnd();
}

qint64 HttpResponseStreamWriter::write()
{
    if (m_headersReader == nullptr || m_bodyReader == nullptr || m_finished)
        return 0;
    qint64 count = 0;
    if (!m_headersReader->atEnd()) {
        const qint64 written = m_headersReader->writeTo(m_socket, HeadStepBytes);
        if (written < 0)
            return -1;
        count += written;
        if (!m_headersReader->atEnd())
            return count;
    }
    // The limit is tested before the step, not after it: with 8191 bytes waiting a full step of
    // 16384 still goes out, so 24575 may wait before TLS adds its own. At 8192 no body is added
    // and a later bytesWritten resumes it.
    if (bodyAtEnd() || socketPendingBytes(m_socket) >= PendingLimitBytes)
        return count;
    const qint64 written = m_bodyReader->writeTo(m_socket, BodyStepBytes);
    if (written < 0)
        return -1;
    return count + written;
}

void HttpResponseStreamWriter::onBytesWritten(qint64 bytes)
{
    if (m_headersReader == nullptr || m_bodyReader == nullptr || m_finished)
        return;
    if (bytes == -1) {
        emit error();
        return;
    }
    const qint64 written = write();
    if (written == -1) {
        emit error();
        return;
    }
    // Zero alone may only mean that the pending limit held the body back, hence the checks of both
    // readers.
    if (written == 0 && m_headersReader->atEnd() && bodyAtEnd() && socketPendingBytes(m_socket) == 0) {
        m_finished = true;
        emit finished();
    }
}

} // namespace http_server_core_impl
