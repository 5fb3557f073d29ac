#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QSslCertificate>
#include <QString>

class QSslSocket;

namespace client_server_protocol {
class NetworkMessage;
}

// A protocol client for tests and benchmarks on 127.0.0.1: plain or TLS,
// sends frames of message classes or raw bytes, decodes what arrives and
// keeps it (or only counts it), and can stop reading so that the server's
// writes back up. Lives on the thread that created it; the wait functions
// run that thread's event loop.
class LoopbackProtocolClient : public QObject {
    Q_OBJECT

public:
    static constexpr int DefaultTimeoutMs = 10000;
    // The payload limit of every frame reader.
    static constexpr int MaxFrameDataLength = 8388608;

    explicit LoopbackProtocolClient(QObject *parent = nullptr);

    // Runs the calling thread's event loop until the condition holds (true)
    // or the time is up (false).
    template <typename Condition>
    static bool waitUntil(Condition condition, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (!condition())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        return true;
    }
    ~LoopbackProtocolClient() override;

    // Start connecting and return at once.
    void connectToHost(const QString &host, quint16 port);
    // TLS from the first byte, trusting only the given CA certificates and
    // checking the peer name (the host when empty) against the server's
    // certificate.
    void connectToHostEncrypted(const QString &host, quint16 port, const QList<QSslCertificate> &caCertificates,
                                const QString &peerName = QString());
    // True once connected (and, for TLS, encrypted) within the time.
    bool waitForConnected(int timeoutMs = DefaultTimeoutMs);
    bool isConnected() const;
    // True once the server closed the connection within the time.
    bool waitForDisconnected(int timeoutMs = DefaultTimeoutMs);
    // True once at least count messages were decoded within the time.
    bool waitForDecodedCount(qint64 count, int timeoutMs = DefaultTimeoutMs);

    // One frame carrying the message.
    void send(const client_server_protocol::NetworkMessage &networkMessage);
    // The bytes as they are: partial frames, garbage, several frames at once.
    void sendRaw(const QByteArray &bytes);
    void disconnectFromHost();

    // No byte is taken from the socket from now on: the kernel's buffers fill
    // and the server's writes back up.
    void stopReading();
    // Off: decoded messages are counted and announced, not kept.
    void setKeepsMessages(bool keepsMessages) { m_keepsMessages = keepsMessages; }

    const QList<QSharedPointer<client_server_protocol::NetworkMessage>> &messages() const { return m_messages; }
    QList<QSharedPointer<client_server_protocol::NetworkMessage>> takeMessages();
    qint64 decodedCount() const { return m_decodedCount; }
    // Complete frames whose payload is no message.
    qint64 undecodedFrameCount() const { return m_undecodedFrameCount; }
    bool wasDisconnected() const { return m_wasDisconnected; }
    QSslSocket *socket() const { return m_socket; }

signals:
    // The message is valid only during the emission.
    void messageDecoded(const client_server_protocol::NetworkMessage &networkMessage);
    void disconnected();

private:
    void onReadyRead();

    QSslSocket *m_socket;
    QByteArray m_inBuffer;
    QList<QSharedPointer<client_server_protocol::NetworkMessage>> m_messages;
    qint64 m_decodedCount = 0;
    qint64 m_undecodedFrameCount = 0;
    bool m_isEncrypted = false;
    bool m_isReading = true;
    bool m_keepsMessages = true;
    bool m_wasDisconnected = false;
};
