#pragma once

#include "vudov_network/impl/tls_buffer.h"
#include "vudov_network/impl/tls_record_pump.h"

#include <QByteArray>
#include <QTcpSocket>

#include <functional>
#include <memory>

class QSocketNotifier;
class TlsServerContext;

// The server's end of a TLS connection over an accepted descriptor: OpenSSL
// on the non-blocking descriptor itself, driven by socket notifiers, with a
// session from the server's shared context. It has the face of a server-side
// QSslSocket that the server's callers use (startServerEncryption, encrypted,
// encryptedBytesWritten, isEncrypted, encryptedBytesToWrite) and behaves as a
// QTcpSocket otherwise. The records are a TlsRecordPump's over the
// descriptor; this class drives it from the event loop and keeps the face.
// Its plaintext waits in buffers of its own that keep nothing once drained
// (and no more than IdleBufferCapacity for a few bytes left over), and
// OpenSSL drops its record buffers while the connection is idle. It keeps
// working after moveToThread.
//
// Nothing is read before startServerEncryption. Writes made before the
// handshake ends go out after it. disconnectFromHost sends what is pending,
// then close_notify, then closes; abort drops what is pending.
class TlsSocket : public QTcpSocket {
    Q_OBJECT

public:
    static constexpr int IdleBufferCapacity = vudov_network_impl::TlsBuffer::IdleCapacity;
    // Plaintext taken from OpenSSL per read: one full record.
    static constexpr int ReadChunkSize = 16384;
    // Read in one turn of the event loop at the most: a peer that sends
    // faster than the reader takes would otherwise keep the thread in one
    // read for as long as it goes on sending.
    static constexpr qint64 MaxReadPerTurnBytes = 256 * 1024;
    // Records the kernel has not taken yet stop further writes from this
    // much on: about one full record.
    static constexpr int CiphertextBufferBound = vudov_network_impl::TlsRecordPump::CiphertextBufferBound;

    explicit TlsSocket(std::shared_ptr<TlsServerContext> context, QObject *parent = nullptr);
    ~TlsSocket() override;

    // Takes the descriptor of an accepted, connected TCP socket; false (the
    // descriptor stays the caller's) when it is no open socket.
    bool setSocketDescriptor(qintptr socketDescriptor, SocketState state = ConnectedState,
                             OpenMode openMode = ReadWrite) override;
    qintptr socketDescriptor() const override { return m_descriptor; }

    void startServerEncryption();
    bool isEncrypted() const { return m_phase == Encrypted; }
    // TLS records not yet taken by the kernel.
    qint64 encryptedBytesToWrite() const;
    // Whether the client presented a session that the server resumed.
    bool isSessionResumed() const { return m_sessionResumed; }

    // What the plaintext buffers hold in memory, for checks of idle costs.
    int readBufferCapacity() const { return m_readBuffer.capacity(); }
    int writeBufferCapacity() const;
    // How often the descriptor's writability woke the socket, for checks
    // that a peer gone does not keep it busy.
    qint64 writeWakeups() const { return m_writeWakeups; }

    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override;
    bool canReadLine() const override;
    void setReadBufferSize(qint64 size) override;
    void setSocketOption(QAbstractSocket::SocketOption option, const QVariant &value) override;
    QVariant socketOption(QAbstractSocket::SocketOption option) override;
    void disconnectFromHost() override;
    void close() override;
    bool waitForReadyRead(int msecs = 30000) override;
    bool waitForBytesWritten(int msecs = 30000) override;
    bool waitForDisconnected(int msecs = 30000) override;

signals:
    void encrypted();
    // Bytes of TLS records handed to the kernel (the handshake's among them).
    void encryptedBytesWritten(qint64 written);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 readLineData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    enum Phase { Plain, Handshaking, Encrypted };

    void onReadable();
    void onWritable();
    void continueHandshake();
    void readRecords();
    void flushWrites();
    void emitProgress(qint64 plainWritten);
    void scheduleRead();
    void onPeerClosed();
    void fail(SocketError error, const QString &text);
    void finishDisconnect(bool sendCloseNotify);
    void release();
    bool waitFor(const std::function<bool()> &done, int msecs);
    void setReadWanted(bool wanted);
    void setWriteWanted(bool wanted);

    bool hasPendingCiphertext() const;
    // Ends the socket after a failed send: nothing pending can reach the
    // peer any more.
    void failSend();

    std::shared_ptr<TlsServerContext> m_context;
    // While the descriptor is the socket's.
    std::unique_ptr<vudov_network_impl::TlsRecordPump> m_pump;
    int m_descriptor = -1;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    vudov_network_impl::TlsBuffer m_readBuffer;
    vudov_network_impl::TlsBuffer m_writeBuffer;
    qint64 m_readLimit = 0;
    qint64 m_writeWakeups = 0;
    Phase m_phase = Plain;
    bool m_sessionResumed = false;
    bool m_readThrottled = false;
    bool m_readScheduled = false;
    bool m_readWantsWrite = false;
    bool m_emittingReadyRead = false;
    bool m_quiet = false;
};
