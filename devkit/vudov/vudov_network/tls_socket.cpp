/*
 * Runs the server side of one TLS connection as a QTcpSocket, over a descriptor it polls itself
 * with two QSocketNotifiers. setSocketDescriptor must come first, then startServerEncryption, and
 * the phase goes from Plain through Handshaking to Encrypted. Received records pass from the pump
 * into m_readBuffer, where readData finds them; written bytes wait in m_writeBuffer until
 * onWritable has the pump encrypt and send them. The notifiers' enabled flags record what the
 * connection waits for, and waitFor polls by the same flags when no event loop runs. A slot may
 * delete or close the socket during a signal, hence the QPointer checks after emits.
 */
#include "vudov_network/tls_socket.h"

#include "vudov_network/impl/tls_record_pump.h"
#include "vudov_network/tls_server_context.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariant>

#include <cstring>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using vudov_network_impl::TlsRecordPump;

namespace {

// getpeername fails on a socket without a peer, so the call with peer set also proves that the
// descriptor is connected. A family other than IPv4 or IPv6, such as a Unix socket, gives false.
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

// An option outside this list gives false and leaves level and name alone; setSocketOption then
// does nothing and socketOption returns an invalid QVariant.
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
    // Ciphertext already made goes before new records, since the peer must get records in the
    // order they were encrypted. m_quiet makes flushWrites return before it emits a signal or
    // finishes a disconnect on a half-destroyed object.
    if (m_descriptor >= 0 && m_phase == Encrypted && (!m_writeBuffer.isEmpty() || hasPendingCiphertext())) {
        m_pump->sendPending();
        flushWrites();
    }
    release();
    // The base's destructor would abort a socket it believes connected.
    setSocketState(UnconnectedState);
}

// m_descriptor is set only once the checks have passed and the pump is valid, so release() never
// closes a descriptor that was refused here. A socket that still holds a descriptor refuses a
// second one.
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
    // The handshake, reads and writes all run on the event loop's thread, where a blocking call
    // would stall every other connection of that thread. The flags are read first so that the
    // others stay as they were.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0)
        return false;
    m_pump = std::make_unique<TlsRecordPump>(m_context->handle(),
                                             std::make_unique<vudov_network_impl::TlsDescriptorTransport>(descriptor));
    if (!m_pump->isValid()) {
        m_pump.reset();
        setErrorString(takeOpenSslErrors());
        return false;
    }
    m_descriptor = descriptor;
    setPeerAddress(peer);
    setPeerPort(peerPort);
    setLocalAddress(local);
    setLocalPort(localPort);
    setSocketState(ConnectedState);
    // Unbuffered keeps QIODevice from reading ahead into a buffer of its own, which m_readLimit
    // would not count.
    QIODevice::open(openMode | QIODevice::Unbuffered);
    // Children, so they follow the socket to another thread.
    m_readNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    // A new notifier starts enabled. Reading waits for startServerEncryption, and a write notifier
    // left on would fire in every turn while the kernel has room.
    m_readNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &TlsSocket::onReadable);
    m_writeNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &TlsSocket::onWritable);
    return true;
}

void TlsSocket::startServerEncryption()
{
    if (m_pump == nullptr || m_phase != Plain || state() != ConnectedState)
        return;
    // The phase is set before any event can arrive, because onReadable and onWritable choose their
    // work by it. A second call finds a phase other than Plain and does nothing.
    m_phase = Handshaking;
    m_pump->startAccept();
    // The client's hello may be there already; the notifier says so.
    setReadWanted(true);
}

bool TlsSocket::hasPendingCiphertext() const
{
    return m_pump != nullptr && m_pump->pendingSize() > 0;
}

qint64 TlsSocket::encryptedBytesToWrite() const
{
    return m_pump != nullptr ? m_pump->pendingSize() : 0;
}

// The larger of the plaintext and ciphertext buffers' capacities, not their sum.
int TlsSocket::writeBufferCapacity() const
{
    return qMax(m_writeBuffer.capacity(), m_pump != nullptr ? m_pump->pendingCapacity() : 0);
}

void TlsSocket::failSend()
{
    fail(NetworkError, QString::fromLocal8Bit(std::strerror(m_pump->sendError())));
}

// Does nothing once release() has deleted the notifier, so callers need not check for a teardown
// in between.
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
    // Cleared before the read, so that readRecords can schedule the next turn. A queued call may
    // also arrive after release(), when there is no pump left.
    m_readScheduled = false;
    if (m_pump == nullptr)
        return;
    if (m_phase == Handshaking)
        continueHandshake();
    else if (m_phase == Encrypted && state() == ConnectedState)
        readRecords();
}

void TlsSocket::onWritable()
{
    ++m_writeWakeups;
    // Each wakeup is used once: the steps below turn the notifier on again only if something still
    // waits for room.
    setWriteWanted(false);
    if (m_pump == nullptr)
        return;
    if (m_phase == Handshaking) {
        continueHandshake();
        return;
    }
    QPointer<TlsSocket> self(this);
    if (hasPendingCiphertext()) {
        if (!m_pump->sendPending()) {
            failSend();
            return;
        }
        // The kernel took only a part. No new plaintext is encrypted until the rest is out, which
        // keeps the ciphertext buffer from growing behind a slow peer.
        if (hasPendingCiphertext()) {
            setWriteWanted(true);
            emitProgress(0);
            return;
        }
    }
    flushWrites();
    // An earlier read stopped because OpenSSL had to write first; it is taken up again now.
    // flushWrites emits signals, so the socket or its pump may be gone by here.
    if (self && m_pump != nullptr && m_readWantsWrite) {
        m_readWantsWrite = false;
        readRecords();
    }
}

void TlsSocket::continueHandshake()
{
    // The pump's answer is read before the progress signal: a slot that
    // touches OpenSSL's error queue or errno would change it.
    QString reason;
    const TlsRecordPump::Result result = m_pump->handshake(&reason);
    QPointer<TlsSocket> self(this);
    emitProgress(0);
    if (!self)
        return;
    if (result == TlsRecordPump::Result::Failed) {
        if (reason.isEmpty())
            reason = QStringLiteral("The remote host closed the connection");
        fail(SslHandshakeFailedError, QStringLiteral("Error during SSL handshake: %1").arg(reason));
        return;
    }
    // OpenSSL ends a TLS 1.3 handshake as a success when only its ticket
    // could not be sent; the peer is gone all the same.
    if (m_pump->sendError() != 0) {
        failSend();
        return;
    }
    if (result == TlsRecordPump::Result::Done) {
        // Set before encrypted() is emitted, so that a slot that writes at once finds the
        // Encrypted phase and writeData asks for the write notifier.
        m_phase = Encrypted;
        m_sessionResumed = m_pump->isSessionResumed();
        emit encrypted();
        if (!self || m_pump == nullptr)
            return;
        // Bytes written before the handshake ended were only stored, since writeData asks for no
        // wakeup until the phase is Encrypted. This sends them.
        if (!m_writeBuffer.isEmpty())
            setWriteWanted(true);
        // Application data may have come with the handshake's last flight.
        readRecords();
        return;
    }
    // Only the direction OpenSSL waits for stays on. The notifiers are level-triggered, so the
    // other one could fire again and again without any progress.
    if (result == TlsRecordPump::Result::WantRead) {
        setWriteWanted(false);
        setReadWanted(true);
    } else {
        setReadWanted(false);
        setWriteWanted(true);
    }
}

// Reads until the pump has no more, the reader's limit is reached or the turn's share is used up.
// Signals come after the loop, data before errors, so a reader gets the last bytes before it hears
// of a close or a failure.
void TlsSocket::readRecords()
{
    qint64 received = 0;
    bool peerClosed = false;
    QString failure;
    // One record at most; copied into the buffer, which thus never holds a
    // whole chunk's room for a few bytes.
    char chunk[ReadChunkSize];
    for (;;) {
        // Tested before each read, so a turn can exceed the share by less than one chunk. The
        // limit keeps one fast peer from holding up the thread's other connections.
        if (received >= MaxReadPerTurnBytes) {
            // The rest, in the kernel or already in OpenSSL, in a later turn.
            scheduleRead();
            break;
        }
        // With a limit of 65536 and 65000 bytes buffered, room is 536 and the next read asks for
        // no more than that. A limit of 0 means none. Room is negative when the limit was lowered
        // below what is already buffered.
        const qint64 room = m_readLimit > 0 ? m_readLimit - m_readBuffer.size() : qint64(ReadChunkSize);
        if (room <= 0) {
            // Read again once the reader has taken some.
            m_readThrottled = true;
            setReadWanted(false);
            break;
        }
        const int wanted = int(qMin(room, qint64(ReadChunkSize)));
        int read = 0;
        const TlsRecordPump::Result result = m_pump->read(chunk, wanted, &read, &failure);
        if (result == TlsRecordPump::Result::Done) {
            m_readBuffer.append(chunk, read);
            received += read;
            continue;
        }
        if (result == TlsRecordPump::Result::WantRead) {
            setReadWanted(true);
        } else if (result == TlsRecordPump::Result::WantWrite) {
            // onWritable takes the read up again. The read notifier goes off meanwhile, as unread
            // input would keep waking it.
            m_readWantsWrite = true;
            setReadWanted(false);
            setWriteWanted(true);
        } else if (result == TlsRecordPump::Result::PeerClosed) {
            peerClosed = true;
        }
        break;
    }
    if (hasPendingCiphertext() && m_pump->sendError() == 0)
        setWriteWanted(true);
    QPointer<TlsSocket> self(this);
    emitProgress(0);
    // A slot that calls waitForReadyRead comes back into this method. The flag lets that inner
    // call fill the buffer without emitting readyRead inside readyRead.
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
    else if (m_pump != nullptr && m_pump->sendError() != 0)
        failSend();
}

void TlsSocket::flushWrites()
{
    qint64 written = 0;
    QString failure;
    // Only what the pump took is dropped: if it takes 16384 of 40000 bytes, the next round offers
    // the remaining 23616. The context's modes allow such partial writes, and a retry from a moved
    // buffer.
    while (!m_writeBuffer.isEmpty()) {
        int taken = 0;
        const TlsRecordPump::Result result =
            m_pump->write(m_writeBuffer.data(), m_writeBuffer.size(), &taken, &failure);
        if (result == TlsRecordPump::Result::Done) {
            m_writeBuffer.drop(taken);
            written += taken;
            continue;
        }
        if (m_pump->sendError() != 0)
            failure = QString::fromLocal8Bit(std::strerror(m_pump->sendError()));
        else if (result == TlsRecordPump::Result::WantWrite)
            setWriteWanted(true);
        break;
    }
    if (hasPendingCiphertext() && m_pump->sendError() == 0)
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
    // Completes a disconnectFromHost that had to wait: the last byte has left, so close_notify can
    // follow it.
    if (m_writeBuffer.isEmpty() && !hasPendingCiphertext() && state() == ClosingState)
        finishDisconnect(true);
}

// The two counts differ in meaning: encrypted bytes are those the pump reports as sent, while
// plainWritten is what the pump accepted, some of which may still wait as ciphertext.
void TlsSocket::emitProgress(qint64 plainWritten)
{
    if (m_quiet)
        return;
    QPointer<TlsSocket> self(this);
    const qint64 encryptedWritten = m_pump != nullptr ? m_pump->takeSentBytes() : 0;
    if (encryptedWritten > 0) {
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
    // Several requests within a turn become one queued call. waitFor looks at this flag too, since
    // the queued call cannot arrive while it blocks the event loop.
    m_readScheduled = true;
    // Queued: OpenSSL may hold decrypted records the descriptor no longer
    // announces, and the reader is still in its read.
    QMetaObject::invokeMethod(this, &TlsSocket::onReadable, Qt::QueuedConnection);
}

void TlsSocket::onPeerClosed()
{
    // A descriptor at end of file stays readable, so the notifier would fire without end. Writing
    // goes on: disconnectFromHost still sends the replies that are buffered.
    setReadWanted(false);
    setSocketError(RemoteHostClosedError);
    setErrorString(QStringLiteral("The remote host closed the connection"));
    QPointer<TlsSocket> self(this);
    emit errorOccurred(RemoteHostClosedError);
    if (self)
        disconnectFromHost();
}

// Ends the connection without waiting for the peer: buffered plaintext is discarded and no
// close_notify is sent. A slot of errorOccurred may have closed the socket already; then nothing
// is left to do.
void TlsSocket::fail(SocketError error, const QString &text)
{
    setSocketError(error);
    setErrorString(text);
    QPointer<TlsSocket> self(this);
    emit errorOccurred(error);
    if (!self || state() == UnconnectedState)
        return;
    // The alert OpenSSL may have left for the peer, if the kernel takes it.
    if (m_pump != nullptr) {
        m_pump->sendPending();
        m_pump->dropPending();
    }
    m_writeBuffer.clear();
    if (state() != ClosingState) {
        setSocketState(ClosingState);
        emit stateChanged(ClosingState);
        if (!self)
            return;
    }
    finishDisconnect(false);
}

// Closes at once if nothing waits to be sent, or if the handshake is not complete, in which case
// buffered plaintext is dropped. Otherwise the socket stays in ClosingState until flushWrites has
// emptied both buffers. A repeated call checks again but does not repeat the signal.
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
    if (m_phase == Encrypted && hasPendingCiphertext() && !m_pump->sendPending()) {
        failSend();
        return;
    }
    if (m_phase != Encrypted || (m_writeBuffer.isEmpty() && !hasPendingCiphertext()) || m_pump == nullptr)
        finishDisconnect(m_phase == Encrypted);
    else
        setWriteWanted(true);
}

void TlsSocket::finishDisconnect(bool sendCloseNotify)
{
    if (sendCloseNotify && m_pump != nullptr)
        m_pump->shutdown();
    // Released before the signals, so slots see an unconnected socket with no descriptor.
    // m_readBuffer is kept, and what was received can still be read after disconnected().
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

// The notifiers go before the descriptor is closed: the kernel may give the same number to the
// next connection, which they would then watch. A second call finds nothing to free, as when the
// destructor follows a finished disconnect.
void TlsSocket::release()
{
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    m_pump.reset();
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    m_writeBuffer.clear();
}

void TlsSocket::close()
{
    // abort() empties the device's write channels before it calls close():
    // then nothing pending goes out, and no close_notify either.
    const bool aborting = writeChannelCount() == 0;
    // Clears the channel counts itself, so the test for abort() has to come before it.
    QIODevice::close();
    if (state() != UnconnectedState) {
        if (aborting) {
            m_writeBuffer.clear();
            if (m_pump != nullptr)
                m_pump->dropPending();
            setSocketState(ClosingState);
            emit stateChanged(ClosingState);
            finishDisconnect(false);
        } else {
            disconnectFromHost();
        }
    }
    m_readBuffer.clear();
}

// QIODevice's share is what it holds itself, such as characters put back with ungetChar.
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
    // A throttled socket has its read notifier off, so new room alone would not wake it; the
    // scheduled read turns the notifier on again once the pump wants input.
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
    // Taking bytes is what ends a throttle: without this the peer's remaining data would stay
    // unread.
    if (m_readThrottled && m_readBuffer.size() < m_readLimit) {
        m_readThrottled = false;
        scheduleRead();
    }
    // Zero means nothing yet, -1 the end of the stream. The end is reported only after the buffer
    // has been emptied.
    if (taken == 0 && maxSize > 0 && state() == UnconnectedState)
        return -1;
    return taken;
}

qint64 TlsSocket::readLineData(char *data, qint64 maxSize)
{
    // For "ab\ncd" the newline is at 2, so three bytes are returned and "cd" stays. Without a
    // newline the whole buffer is offered as a partial line.
    const int newline = m_readBuffer.indexOf('\n');
    const qint64 lineSize = newline >= 0 ? newline + 1 : m_readBuffer.size();
    return readData(data, qMin(maxSize, lineSize));
}

// Accepts everything and only stores it, so a caller that must bound memory has to watch
// bytesToWrite. Nothing leaves unencrypted: before the handshake ends the bytes just wait.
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

// Does the event loop's work for this one socket, calling the notifiers' handlers directly. False
// means that time ran out, that the socket was deleted, or that it stopped with the condition
// unmet.
bool TlsSocket::waitFor(const std::function<bool()> &done, int msecs)
{
    QElapsedTimer timer;
    timer.start();
    QPointer<TlsSocket> self(this);
    while (self && !done()) {
        if (m_descriptor < 0)
            return done();
        // Computed anew in each round, so interrupted or fruitless polls do not lengthen the wait:
        // of 100 ms with 30 gone, 70 are left. A negative msecs waits without limit.
        const qint64 left = msecs < 0 ? -1 : msecs - timer.elapsed();
        if (msecs >= 0 && left <= 0)
            return false;
        pollfd entry {m_descriptor, 0, 0};
        if (m_readNotifier != nullptr && m_readNotifier->isEnabled())
            entry.events |= POLLIN;
        if (m_writeNotifier != nullptr && m_writeNotifier->isEnabled())
            entry.events |= POLLOUT;
        // Comes before poll, because the records may already lie inside OpenSSL, where the
        // descriptor would show nothing.
        if (m_readScheduled) {
            onReadable();
            continue;
        }
        // Neither direction is wanted, for example when the read buffer is at its limit and
        // nothing is to be sent, so waiting could not change anything.
        if (entry.events == 0)
            return false;
        if (::poll(&entry, 1, int(left)) <= 0)
            continue;
        if ((entry.revents & POLLOUT) != 0)
            onWritable();
        // poll reports a hang-up or an error even when not asked for it; the read path is the one
        // that finds out what happened.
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
    if (m_writeBuffer.isEmpty() && !hasPendingCiphertext())
        return false;
    // Encrypting alone is no progress: 1000 plain bytes become a TLS 1.3 record of about 1022, so
    // the sum falls below 1000 only when the kernel takes some.
    const qint64 before = m_writeBuffer.size() + encryptedBytesToWrite();
    return waitFor([this, before] { return m_writeBuffer.size() + encryptedBytesToWrite() < before; }, msecs);
}

// Starts no disconnect itself, and gives false for a socket that is already unconnected.
bool TlsSocket::waitForDisconnected(int msecs)
{
    if (state() == UnconnectedState)
        return false;
    return waitFor([this] { return state() == UnconnectedState; }, msecs);
}
