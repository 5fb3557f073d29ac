#include "vudov_network/tls_socket.h"

#include "vudov_network/tls_server_context.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariant>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Why an OpenSSL call failed: its error queue, or else the system's error.
QString openSslFailure()
{
    const QString errors = takeOpenSslErrors();
    return errors.isEmpty() ? QString::fromLocal8Bit(std::strerror(errno)) : errors;
}

bool addressOf(int descriptor, bool peer, QHostAddress *address, quint16 *port)
{
    sockaddr_storage storage {};
    socklen_t length = sizeof storage;
    auto *raw = reinterpret_cast<sockaddr *>(&storage);
    if ((peer ? ::getpeername(descriptor, raw, &length) : ::getsockname(descriptor, raw, &length)) != 0)
        return false;
    address->setAddress(raw);
    if (storage.ss_family == AF_INET)
        *port = ntohs(reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
    else if (storage.ss_family == AF_INET6)
        *port = ntohs(reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port);
    else
        return false;
    return true;
}

bool optionLevelAndName(QAbstractSocket::SocketOption option, int *level, int *name)
{
    switch (option) {
    case QAbstractSocket::LowDelayOption:
        *level = IPPROTO_TCP;
        *name = TCP_NODELAY;
        return true;
    case QAbstractSocket::KeepAliveOption:
        *level = SOL_SOCKET;
        *name = SO_KEEPALIVE;
        return true;
    case QAbstractSocket::SendBufferSizeSocketOption:
        *level = SOL_SOCKET;
        *name = SO_SNDBUF;
        return true;
    case QAbstractSocket::ReceiveBufferSizeSocketOption:
        *level = SOL_SOCKET;
        *name = SO_RCVBUF;
        return true;
    default:
        return false;
    }
}

} // namespace

// OpenSSL's records go through the socket's own descriptor; the method
// counts what is written and never raises SIGPIPE.
bio_method_st *TlsSocket::socketBioMethod()
{
    static BIO_METHOD *const method = [] {
        BIO_METHOD *made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tolvar socket");
        BIO_meth_set_write(made, &TlsSocket::bioWrite);
        BIO_meth_set_read(made, &TlsSocket::bioRead);
        BIO_meth_set_ctrl(made, &TlsSocket::bioControl);
        return made;
    }();
    return method;
}

void TlsSocket::Buffer::append(const char *data, int size)
{
    if (m_head > 0 && m_head >= m_bytes.size() / 2) {
        m_bytes.remove(0, m_head);
        m_head = 0;
    }
    m_bytes.append(data, size);
}

int TlsSocket::Buffer::take(char *data, int maxSize)
{
    const int taken = qMin(maxSize, size());
    if (taken > 0)
        std::memcpy(data, this->data(), size_t(taken));
    drop(taken);
    return taken;
}

void TlsSocket::Buffer::drop(int size)
{
    m_head += size;
    releaseIdle();
}

int TlsSocket::Buffer::indexOf(char c) const
{
    const void *found = size() > 0 ? std::memchr(data(), c, size_t(size())) : nullptr;
    return found == nullptr ? -1 : int(static_cast<const char *>(found) - data());
}

void TlsSocket::Buffer::clear()
{
    m_bytes = QByteArray();
    m_head = 0;
}

void TlsSocket::Buffer::releaseIdle()
{
    // A drained buffer keeps nothing: an idle connection would otherwise hold
    // its capacity for ever, and refilling costs one allocation per read.
    if (isEmpty()) {
        clear();
        return;
    }
    // A large capacity kept for a few bytes is the same waste.
    if (m_bytes.capacity() <= IdleBufferCapacity)
        return;
    if (size() <= IdleBufferCapacity) {
        m_bytes = QByteArray(data(), size());
        m_head = 0;
    }
}

TlsSocket::TlsSocket(std::shared_ptr<TlsServerContext> context, QObject *parent)
    : QTcpSocket(parent)
    , m_context(std::move(context))
{
}

TlsSocket::~TlsSocket()
{
    // Like QAbstractSocket::flush: hands the kernel what it takes now, so
    // an owner that writes its last reply and goes still sends it.
    m_quiet = true;
    if (m_descriptor >= 0 && m_phase == Encrypted && (!m_writeBuffer.isEmpty() || !m_cipherBuffer.isEmpty())) {
        sendPendingCiphertext();
        flushWrites();
    }
    release();
    // The base's destructor would abort a socket it believes connected.
    setSocketState(UnconnectedState);
}

bool TlsSocket::setSocketDescriptor(qintptr socketDescriptor, SocketState state, OpenMode openMode)
{
    const int descriptor = int(socketDescriptor);
    QHostAddress peer;
    QHostAddress local;
    quint16 peerPort = 0;
    quint16 localPort = 0;
    if (m_descriptor >= 0 || state != ConnectedState || !addressOf(descriptor, true, &peer, &peerPort)
        || !addressOf(descriptor, false, &local, &localPort)) {
        setSocketError(UnsupportedSocketOperationError);
        setErrorString(QStringLiteral("The descriptor is no connected socket."));
        return false;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0)
        return false;
    m_ssl = SSL_new(m_context->handle());
    if (m_ssl == nullptr) {
        setErrorString(takeOpenSslErrors());
        return false;
    }
    BIO *bio = BIO_new(socketBioMethod());
    BIO_set_data(bio, this);
    BIO_set_init(bio, 1);
    SSL_set_bio(m_ssl, bio, bio);
    m_descriptor = descriptor;
    m_sendError = 0;
    setPeerAddress(peer);
    setPeerPort(peerPort);
    setLocalAddress(local);
    setLocalPort(localPort);
    setSocketState(ConnectedState);
    QIODevice::open(openMode | QIODevice::Unbuffered);
    // Children, so they follow the socket to another thread.
    m_readNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    m_readNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &TlsSocket::onReadable);
    m_writeNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &TlsSocket::onWritable);
    return true;
}

void TlsSocket::startServerEncryption()
{
    if (m_ssl == nullptr || m_phase != Plain || state() != ConnectedState)
        return;
    m_phase = Handshaking;
    SSL_set_accept_state(m_ssl);
    // The client's hello may be there already; the notifier says so.
    setReadWanted(true);
}

bool TlsSocket::sendCiphertext(const char *data, int size, int *sent)
{
    *sent = 0;
    if (m_sendError != 0)
        return false;
    while (*sent < size) {
        // Not write(): a peer gone would raise SIGPIPE.
        const ssize_t written = ::send(m_descriptor, data + *sent, size_t(size - *sent), MSG_NOSIGNAL);
        if (written > 0) {
            *sent += int(written);
            m_encryptedWritten += written;
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        } else {
            // A reset peer's socket stays writable: retrying would spin.
            m_sendError = written < 0 ? errno : EPIPE;
            return false;
        }
    }
    return true;
}

bool TlsSocket::sendPendingCiphertext()
{
    int sent = 0;
    const bool ok = sendCiphertext(m_cipherBuffer.data(), m_cipherBuffer.size(), &sent);
    m_cipherBuffer.drop(sent);
    return ok;
}

void TlsSocket::failSend()
{
    fail(NetworkError, QString::fromLocal8Bit(std::strerror(m_sendError)));
}

int TlsSocket::bioWrite(bio_st *bio, const char *data, int size)
{
    auto *socket = static_cast<TlsSocket *>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    Buffer &pending = socket->m_cipherBuffer;
    // A handshake's messages wait for its flight's flush, so that a flight
    // goes out in one piece: sent one by one, Nagle's algorithm would hold
    // the later ones back for the client's delayed acknowledgement.
    if (socket->m_phase == Handshaking) {
        pending.append(data, size);
        return size;
    }
    if (!pending.isEmpty() && !socket->sendPendingCiphertext())
        return -1;
    if (pending.size() >= CiphertextBufferBound) {
        BIO_set_retry_write(bio);
        return -1;
    }
    int sent = 0;
    if (pending.isEmpty() && !socket->sendCiphertext(data, size, &sent))
        return -1;
    if (sent < size)
        pending.append(data + sent, size - sent);
    return size;
}

long TlsSocket::bioControl(bio_st *bio, int command, long, void *)
{
    if (command != BIO_CTRL_FLUSH)
        return 0;
    auto *socket = static_cast<TlsSocket *>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    if (!socket->sendPendingCiphertext())
        return -1;
    if (socket->m_cipherBuffer.isEmpty())
        return 1;
    BIO_set_retry_write(bio);
    return -1;
}

int TlsSocket::bioRead(bio_st *bio, char *data, int size)
{
    auto *socket = static_cast<TlsSocket *>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const ssize_t read = ::recv(socket->m_descriptor, data, size_t(size), 0);
    if (read >= 0)
        return int(read);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        BIO_set_retry_read(bio);
    return -1;
}

void TlsSocket::setReadWanted(bool wanted)
{
    if (m_readNotifier != nullptr && m_readNotifier->isEnabled() != wanted)
        m_readNotifier->setEnabled(wanted);
}

void TlsSocket::setWriteWanted(bool wanted)
{
    if (m_writeNotifier != nullptr && m_writeNotifier->isEnabled() != wanted)
        m_writeNotifier->setEnabled(wanted);
}

void TlsSocket::onReadable()
{
    m_readScheduled = false;
    if (m_ssl == nullptr)
        return;
    if (m_phase == Handshaking)
        continueHandshake();
    else if (m_phase == Encrypted && state() == ConnectedState)
        readRecords();
}

void TlsSocket::onWritable()
{
    ++m_writeWakeups;
    setWriteWanted(false);
    if (m_ssl == nullptr)
        return;
    if (m_phase == Handshaking) {
        continueHandshake();
        return;
    }
    QPointer<TlsSocket> self(this);
    if (!m_cipherBuffer.isEmpty()) {
        if (!sendPendingCiphertext()) {
            failSend();
            return;
        }
        if (!m_cipherBuffer.isEmpty()) {
            setWriteWanted(true);
            emitProgress(0);
            return;
        }
    }
    flushWrites();
    if (self && m_ssl != nullptr && m_readWantsWrite) {
        m_readWantsWrite = false;
        readRecords();
    }
}

void TlsSocket::continueHandshake()
{
    ERR_clear_error();
    const int result = SSL_do_handshake(m_ssl);
    // Read before the progress signal: a slot that touches OpenSSL's error
    // queue or errno would change the answer.
    const int error = result == 1 ? SSL_ERROR_NONE : SSL_get_error(m_ssl, result);
    const bool failed = error != SSL_ERROR_NONE && error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE;
    QString reason = failed ? takeOpenSslErrors() : QString();
    QPointer<TlsSocket> self(this);
    emitProgress(0);
    if (!self)
        return;
    if (failed) {
        if (reason.isEmpty())
            reason = QStringLiteral("The remote host closed the connection");
        fail(SslHandshakeFailedError, QStringLiteral("Error during SSL handshake: %1").arg(reason));
        return;
    }
    // OpenSSL ends a TLS 1.3 handshake as a success when only its ticket
    // could not be sent; the peer is gone all the same.
    if (m_sendError != 0) {
        failSend();
        return;
    }
    if (result == 1) {
        m_phase = Encrypted;
        m_sessionResumed = SSL_session_reused(m_ssl) == 1;
        emit encrypted();
        if (!self || m_ssl == nullptr)
            return;
        if (!m_writeBuffer.isEmpty())
            setWriteWanted(true);
        // Application data may have come with the handshake's last flight.
        readRecords();
        return;
    }
    if (error == SSL_ERROR_WANT_READ) {
        setWriteWanted(false);
        setReadWanted(true);
    } else {
        setReadWanted(false);
        setWriteWanted(true);
    }
}

void TlsSocket::readRecords()
{
    qint64 received = 0;
    bool peerClosed = false;
    QString failure;
    // One record at most; copied into the buffer, which thus never holds a
    // whole chunk's room for a few bytes.
    char chunk[ReadChunkSize];
    ERR_clear_error();
    for (;;) {
        if (received >= MaxReadPerTurnBytes) {
            // The rest, in the kernel or already in OpenSSL, in a later turn.
            scheduleRead();
            break;
        }
        const qint64 room = m_readLimit > 0 ? m_readLimit - m_readBuffer.size() : qint64(ReadChunkSize);
        if (room <= 0) {
            // Read again once the reader has taken some.
            m_readThrottled = true;
            setReadWanted(false);
            break;
        }
        const int wanted = int(qMin(room, qint64(ReadChunkSize)));
        const int result = SSL_read(m_ssl, chunk, wanted);
        if (result > 0) {
            m_readBuffer.append(chunk, result);
            received += result;
            continue;
        }
        const int error = SSL_get_error(m_ssl, result);
        if (error == SSL_ERROR_WANT_READ) {
            setReadWanted(true);
        } else if (error == SSL_ERROR_WANT_WRITE) {
            m_readWantsWrite = true;
            setReadWanted(false);
            setWriteWanted(true);
        } else if (error == SSL_ERROR_ZERO_RETURN
                   || (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0 && (result == 0 || errno == ECONNRESET))) {
            peerClosed = true;
        } else {
            failure = openSslFailure();
        }
        break;
    }
    if (!m_cipherBuffer.isEmpty() && m_sendError == 0)
        setWriteWanted(true);
    QPointer<TlsSocket> self(this);
    emitProgress(0);
    if (received > 0 && self && !m_emittingReadyRead) {
        m_emittingReadyRead = true;
        emit readyRead();
        if (!self)
            return;
        m_emittingReadyRead = false;
    }
    if (!self)
        return;
    if (!failure.isEmpty())
        fail(SslInternalError, failure);
    else if (peerClosed)
        onPeerClosed();
    else if (m_sendError != 0)
        failSend();
}

void TlsSocket::flushWrites()
{
    qint64 written = 0;
    QString failure;
    ERR_clear_error();
    while (!m_writeBuffer.isEmpty()) {
        const int result = SSL_write(m_ssl, m_writeBuffer.data(), m_writeBuffer.size());
        if (result > 0) {
            m_writeBuffer.drop(result);
            written += result;
            continue;
        }
        const int error = SSL_get_error(m_ssl, result);
        if (m_sendError != 0)
            failure = QString::fromLocal8Bit(std::strerror(m_sendError));
        else if (error == SSL_ERROR_WANT_WRITE)
            setWriteWanted(true);
        else if (error != SSL_ERROR_WANT_READ)
            failure = openSslFailure();
        break;
    }
    if (!m_cipherBuffer.isEmpty() && m_sendError == 0)
        setWriteWanted(true);
    if (m_quiet)
        return;
    QPointer<TlsSocket> self(this);
    emitProgress(written);
    if (!self)
        return;
    if (!failure.isEmpty()) {
        fail(NetworkError, failure);
        return;
    }
    if (m_writeBuffer.isEmpty() && m_cipherBuffer.isEmpty() && state() == ClosingState)
        finishDisconnect(true);
}

void TlsSocket::emitProgress(qint64 plainWritten)
{
    if (m_quiet)
        return;
    QPointer<TlsSocket> self(this);
    if (m_encryptedWritten > 0) {
        const qint64 encryptedWritten = m_encryptedWritten;
        m_encryptedWritten = 0;
        emit encryptedBytesWritten(encryptedWritten);
        if (!self)
            return;
    }
    if (plainWritten > 0)
        emit bytesWritten(plainWritten);
}

void TlsSocket::scheduleRead()
{
    if (m_readScheduled)
        return;
    m_readScheduled = true;
    // Queued: OpenSSL may hold decrypted records the descriptor no longer
    // announces, and the reader is still in its read.
    QMetaObject::invokeMethod(this, &TlsSocket::onReadable, Qt::QueuedConnection);
}

void TlsSocket::onPeerClosed()
{
    setReadWanted(false);
    setSocketError(RemoteHostClosedError);
    setErrorString(QStringLiteral("The remote host closed the connection"));
    QPointer<TlsSocket> self(this);
    emit errorOccurred(RemoteHostClosedError);
    if (self)
        disconnectFromHost();
}

void TlsSocket::fail(SocketError error, const QString &text)
{
    setSocketError(error);
    setErrorString(text);
    QPointer<TlsSocket> self(this);
    emit errorOccurred(error);
    if (!self || state() == UnconnectedState)
        return;
    // The alert OpenSSL may have left for the peer, if the kernel takes it.
    sendPendingCiphertext();
    m_writeBuffer.clear();
    m_cipherBuffer.clear();
    if (state() != ClosingState) {
        setSocketState(ClosingState);
        emit stateChanged(ClosingState);
        if (!self)
            return;
    }
    finishDisconnect(false);
}

void TlsSocket::disconnectFromHost()
{
    if (state() == UnconnectedState)
        return;
    QPointer<TlsSocket> self(this);
    if (state() != ClosingState) {
        setSocketState(ClosingState);
        emit stateChanged(ClosingState);
        if (!self)
            return;
    }
    setReadWanted(false);
    // A peer that can take nothing more gets no wait.
    if (m_phase == Encrypted && m_ssl != nullptr && !m_cipherBuffer.isEmpty() && !sendPendingCiphertext()) {
        failSend();
        return;
    }
    if (m_phase != Encrypted || (m_writeBuffer.isEmpty() && m_cipherBuffer.isEmpty()) || m_ssl == nullptr)
        finishDisconnect(m_phase == Encrypted);
    else
        setWriteWanted(true);
}

void TlsSocket::finishDisconnect(bool sendCloseNotify)
{
    if (sendCloseNotify && m_ssl != nullptr) {
        // Best effort: a peer that reads nothing more gets no wait.
        ERR_clear_error();
        SSL_shutdown(m_ssl);
        sendPendingCiphertext();
        ERR_clear_error();
    }
    release();
    setSocketState(UnconnectedState);
    QPointer<TlsSocket> self(this);
    emit stateChanged(UnconnectedState);
    if (!self)
        return;
    emit readChannelFinished();
    if (!self)
        return;
    emit disconnected();
}

void TlsSocket::release()
{
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    if (m_ssl != nullptr) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    m_writeBuffer.clear();
    m_cipherBuffer.clear();
}

void TlsSocket::close()
{
    // abort() empties the device's write channels before it calls close():
    // then nothing pending goes out, and no close_notify either.
    const bool aborting = writeChannelCount() == 0;
    QIODevice::close();
    if (state() != UnconnectedState) {
        if (aborting) {
            m_writeBuffer.clear();
            m_cipherBuffer.clear();
            setSocketState(ClosingState);
            emit stateChanged(ClosingState);
            finishDisconnect(false);
        } else {
            disconnectFromHost();
        }
    }
    m_readBuffer.clear();
}

qint64 TlsSocket::bytesAvailable() const
{
    return QIODevice::bytesAvailable() + m_readBuffer.size();
}

qint64 TlsSocket::bytesToWrite() const
{
    return m_writeBuffer.size();
}

bool TlsSocket::canReadLine() const
{
    return QIODevice::canReadLine() || m_readBuffer.indexOf('\n') >= 0;
}

void TlsSocket::setReadBufferSize(qint64 size)
{
    QAbstractSocket::setReadBufferSize(size);
    m_readLimit = qMax<qint64>(size, 0);
    if (m_readThrottled && (m_readLimit == 0 || m_readBuffer.size() < m_readLimit)) {
        m_readThrottled = false;
        scheduleRead();
    }
}

void TlsSocket::setSocketOption(QAbstractSocket::SocketOption option, const QVariant &value)
{
    int level = 0;
    int name = 0;
    if (m_descriptor < 0 || !optionLevelAndName(option, &level, &name))
        return;
    const int number = value.toInt();
    ::setsockopt(m_descriptor, level, name, &number, sizeof number);
}

QVariant TlsSocket::socketOption(QAbstractSocket::SocketOption option)
{
    int level = 0;
    int name = 0;
    if (m_descriptor < 0 || !optionLevelAndName(option, &level, &name))
        return QVariant();
    int number = 0;
    socklen_t length = sizeof number;
    if (::getsockopt(m_descriptor, level, name, &number, &length) != 0)
        return QVariant();
    return number;
}

qint64 TlsSocket::readData(char *data, qint64 maxSize)
{
    const int taken = m_readBuffer.take(data, int(qMin(maxSize, qint64(INT_MAX))));
    if (m_readThrottled && m_readBuffer.size() < m_readLimit) {
        m_readThrottled = false;
        scheduleRead();
    }
    if (taken == 0 && maxSize > 0 && state() == UnconnectedState)
        return -1;
    return taken;
}

qint64 TlsSocket::readLineData(char *data, qint64 maxSize)
{
    const int newline = m_readBuffer.indexOf('\n');
    const qint64 lineSize = newline >= 0 ? newline + 1 : m_readBuffer.size();
    return readData(data, qMin(maxSize, lineSize));
}

qint64 TlsSocket::writeData(const char *data, qint64 size)
{
    // As QAbstractSocket: a closing socket still takes what goes before its
    // close_notify.
    if (m_descriptor < 0 || state() == UnconnectedState) {
        setSocketError(UnknownSocketError);
        setErrorString(QStringLiteral("Socket is not connected"));
        return -1;
    }
    m_writeBuffer.append(data, int(size));
    // Written from the event loop: the writes of one turn become few
    // records.
    if (m_phase == Encrypted)
        setWriteWanted(true);
    return size;
}

bool TlsSocket::waitFor(const std::function<bool()> &done, int msecs)
{
    QElapsedTimer timer;
    timer.start();
    QPointer<TlsSocket> self(this);
    while (self && !done()) {
        if (m_descriptor < 0)
            return done();
        const qint64 left = msecs < 0 ? -1 : msecs - timer.elapsed();
        if (msecs >= 0 && left <= 0)
            return false;
        pollfd entry {m_descriptor, 0, 0};
        if (m_readNotifier != nullptr && m_readNotifier->isEnabled())
            entry.events |= POLLIN;
        if (m_writeNotifier != nullptr && m_writeNotifier->isEnabled())
            entry.events |= POLLOUT;
        if (m_readScheduled) {
            onReadable();
            continue;
        }
        if (entry.events == 0)
            return false;
        if (::poll(&entry, 1, int(left)) <= 0)
            continue;
        if ((entry.revents & POLLOUT) != 0)
            onWritable();
        if (self && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            onReadable();
    }
    return self && done();
}

bool TlsSocket::waitForReadyRead(int msecs)
{
    const qint64 before = bytesAvailable();
    return waitFor([this, before] { return bytesAvailable() > before; }, msecs);
}

bool TlsSocket::waitForBytesWritten(int msecs)
{
    if (m_writeBuffer.isEmpty() && m_cipherBuffer.isEmpty())
        return false;
    const int before = m_writeBuffer.size() + m_cipherBuffer.size();
    return waitFor([this, before] { return m_writeBuffer.size() + m_cipherBuffer.size() < before; }, msecs);
}

bool TlsSocket::waitForDisconnected(int msecs)
{
    if (state() == UnconnectedState)
        return false;
    return waitFor([this] { return state() == UnconnectedState; }, msecs);
}
