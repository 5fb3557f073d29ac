/*
 * Runs a TLS session over a transport that may take or give only part of what is asked. OpenSSL
 * reaches the transport through a custom BIO whose callbacks find the pump by its stored pointer.
 * Outgoing records pass through bioWrite, which collects them in m_pending during a handshake and
 * afterwards sends directly, keeping only what the transport left. The callbacks set retry flags,
 * which SSL_get_error turns into WantRead or WantWrite. One of the start methods must come before
 * handshake(), and the owner calls sendPending() to move leftovers on.
 */
#include "vudov_network/impl/tls_record_pump.h"

#include "vudov_network/tls_server_context.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>

namespace vudov_network_impl {

TlsRecordPump::TlsRecordPump(ssl_ctx_st *context, std::unique_ptr<Transport> transport)
    : m_transport(std::move(transport))
    , m_ssl(SSL_new(context))
{
    // The object stays usable only as far as isValid(): the other methods hand m_ssl to OpenSSL
    // unchecked.
    if (m_ssl == nullptr)
        return;
    BIO *bio = BIO_new(bioMethod());
    if (bio == nullptr) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
        return;
    }
    // The callbacks cast this pointer back to the pump, so the pump must stay at one address for
    // as long as the session lives.
    BIO_set_data(bio, this);
    BIO_set_init(bio, 1);
    // The session takes over the BIO. Given the same one for reading and writing it consumes a
    // single reference, so SSL_free releases the BIO too and nothing else may free it.
    SSL_set_bio(m_ssl, bio, bio);
}

TlsRecordPump::~TlsRecordPump()
{
    SSL_free(m_ssl);
}

void TlsRecordPump::startAccept()
{
    m_handshaking = true;
    SSL_set_accept_state(m_ssl);
}

void TlsRecordPump::startConnect()
{
    m_handshaking = true;
    SSL_set_connect_state(m_ssl);
}

TlsRecordPump::Result TlsRecordPump::handshake(QString *failure)
{
    // SSL_get_error also looks at the thread's error queue, so an entry left by another connection
    // on this thread would turn a plain wait into a failure.
    ERR_clear_error();
    m_transportError = 0;
    const int result = SSL_do_handshake(m_ssl);
    if (result == 1) {
        // From here bioWrite stops collecting and hands records straight to the transport.
        m_handshaking = false;
        return Result::Done;
    }
    const int error = SSL_get_error(m_ssl, result);
    if (error == SSL_ERROR_WANT_READ)
        return Result::WantRead;
    // A handshake writes through a buffer of OpenSSL's own, which does not
    // pass on that the flush of a flight waits for the transport: then
    // SSL_get_error answers SSL_ERROR_SYSCALL though nothing failed.
    const bool flushWaits = error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0 && m_sendError == 0
                            && !m_pending.isEmpty() && BIO_should_write(SSL_get_wbio(m_ssl));
    if (error == SSL_ERROR_WANT_WRITE || flushWaits)
        return Result::WantWrite;
    *failure = takeOpenSslErrors();
    return Result::Failed;
}

TlsRecordPump::Result TlsRecordPump::read(char *data, int maxSize, int *read, QString *failure)
{
    ERR_clear_error();
    m_transportError = 0;
    *read = 0;
    const int result = SSL_read(m_ssl, data, maxSize);
    if (result > 0) {
        *read = result;
        return Result::Done;
    }
    const int error = SSL_get_error(m_ssl, result);
    if (error == SSL_ERROR_WANT_READ)
        return Result::WantRead;
    if (error == SSL_ERROR_WANT_WRITE)
        return Result::WantWrite;
    // Three endings count as the peer's: close_notify, the transport's end without one (result 0),
    // and a reset. The last two count only while the error queue is empty, so a protocol error
    // still comes out as Failed.
    if (error == SSL_ERROR_ZERO_RETURN
        || (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0 && (result == 0 || m_transportError == ECONNRESET)))
        return Result::PeerClosed;
    *failure = failureText();
    return Result::Failed;
}

TlsRecordPump::Result TlsRecordPump::write(const char *data, int size, int *written, QString *failure)
{
    ERR_clear_error();
    m_transportError = 0;
    *written = 0;
    const int result = SSL_write(m_ssl, data, size);
    if (result > 0) {
        *written = result;
        return Result::Done;
    }
    const int error = SSL_get_error(m_ssl, result);
    if (error == SSL_ERROR_WANT_WRITE)
        return Result::WantWrite;
    if (error == SSL_ERROR_WANT_READ)
        return Result::WantRead;
    *failure = failureText();
    return Result::Failed;
}

void TlsRecordPump::shutdown()
{
    ERR_clear_error();
    SSL_shutdown(m_ssl);
    // Whatever the transport does not take now stays in m_pending, and the outcome is ignored. The
    // queue is then cleared so that no error from here reaches the thread's next OpenSSL call.
    sendPending();
    ERR_clear_error();
}

bool TlsRecordPump::isSessionResumed() const
{
    return SSL_session_reused(m_ssl) == 1;
}

bool TlsRecordPump::sendPending()
{
    int sent = 0;
    const bool ok = send(m_pending.data(), m_pending.size(), &sent);
    // Bytes already taken are dropped even when the send failed, or they would go out twice. With
    // 5,000 waiting and 3,000 taken before the transport is full, 2,000 stay and the result is
    // still true.
    m_pending.drop(sent);
    return ok;
}

qint64 TlsRecordPump::takeSentBytes()
{
    const qint64 sent = m_sent;
    m_sent = 0;
    return sent;
}

bool TlsRecordPump::send(const char *data, int size, int *sent)
{
    *sent = 0;
    // The first lasting error is kept, and the transport is not asked again after it.
    if (m_sendError != 0)
        return false;
    while (*sent < size) {
        int error = 0;
        const long written = m_transport->send(data + *sent, long(size - *sent), &error);
        if (written > 0) {
            *sent += int(written);
            m_sent += written;
            continue;
        }
        if (written < 0 && error == EINTR)
            continue;
        // OpenSSL reads errno after a failed write, as it would after a
        // socket's own.
        m_transportError = written < 0 ? error : EPIPE;
        errno = m_transportError;
        // A full transport is no failure: the caller sees *sent below size and must keep the rest.
        if (written < 0 && (error == EAGAIN || error == EWOULDBLOCK))
            return true;
        // A reset peer's socket stays writable: retrying would spin.
        m_sendError = m_transportError;
        return false;
    }
    return true;
}

QString TlsRecordPump::failureText() const
{
    const QString errors = takeOpenSslErrors();
    return errors.isEmpty() ? QString::fromLocal8Bit(std::strerror(m_transportError)) : errors;
}

// The records go through the pump's transport; the method counts what the
// transport takes.
bio_method_st *TlsRecordPump::bioMethod()
{
    // Built on the first call and shared by every pump; it is not freed. What belongs to one
    // connection lives behind BIO_get_data instead.
    static BIO_METHOD *const method = [] {
        BIO_METHOD *made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tolvar socket");
        BIO_meth_set_write(made, &TlsRecordPump::bioWrite);
        BIO_meth_set_read(made, &TlsRecordPump::bioRead);
        BIO_meth_set_ctrl(made, &TlsRecordPump::bioControl);
        return made;
    }();
    return method;
}

int TlsRecordPump::bioWrite(bio_st *bio, const char *data, int size)
{
    auto *pump = static_cast<TlsRecordPump *>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    TlsBuffer &pending = pump->m_pending;
    // A handshake's messages wait for its flight's flush, so that a flight
    // goes out in one piece: sent one by one, Nagle's algorithm would hold
    // the later ones back for the client's delayed acknowledgement.
    if (pump->m_handshaking) {
        // Reporting the full size tells OpenSSL the message is written, though it leaves only when
        // bioControl gets the flush.
        pending.append(data, size);
        return size;
    }
    // Older ciphertext goes first: the peer can only decrypt records in the order they were made.
    if (!pending.isEmpty() && !pump->sendPending())
        return -1;
    // The bound is checked before a write is taken, not after, so the buffer may pass it by one
    // write. With 17,000 bytes waiting, below the bound of 17,408, a write of 1,000 is still
    // accepted and leaves 18,000.
    if (pending.size() >= CiphertextBufferBound) {
        BIO_set_retry_write(bio);
        return -1;
    }
    int sent = 0;
    // The transport is tried only when nothing waits. Otherwise sent stays 0 and the whole write
    // joins the end of the queue.
    if (pending.isEmpty() && !pump->send(data, size, &sent))
        return -1;
    if (sent < size)
        pending.append(data + sent, size - sent);
    return size;
}

long TlsRecordPump::bioControl(bio_st *bio, int command, long, void *)
{
    if (command != BIO_CTRL_FLUSH)
        return 0;
    auto *pump = static_cast<TlsRecordPump *>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    if (!pump->sendPending())
        return -1;
    if (pump->m_pending.isEmpty())
        return 1;
    // A partly sent flight asks for a retry, and handshake() checks this flag to answer WantWrite
    // rather than Failed.
    BIO_set_retry_write(bio);
    return -1;
}

int TlsRecordPump::bioRead(bio_st *bio, char *data, int size)
{
    auto *pump = static_cast<TlsRecordPump *>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    int error = 0;
    const long read = pump->m_transport->receive(data, long(size), &error);
    // An end of 0 passes through without a retry flag, which lets read() tell it from a transport
    // that has nothing yet.
    if (read >= 0)
        return int(read);
    pump->m_transportError = error;
    errno = error;
    // EINTR is not retried here, unlike in send(): it surfaces as WantRead and the owner calls
    // again.
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
        BIO_set_retry_read(bio);
    return -1;
}

long TlsDescriptorTransport::send(const char *data, long size, int *error)
{
    // Not write(): a peer gone would raise SIGPIPE.
    const ssize_t written = ::send(m_descriptor, data, size_t(size), MSG_NOSIGNAL);
    if (written < 0)
        *error = errno;
    return long(written);
}

long TlsDescriptorTransport::receive(char *data, long size, int *error)
{
    // A result of 0 is the peer's orderly end and leaves *error untouched.
    const ssize_t read = ::recv(m_descriptor, data, size_t(size), 0);
    if (read < 0)
        *error = errno;
    return long(read);
}

} // namespace vudov_network_impl
