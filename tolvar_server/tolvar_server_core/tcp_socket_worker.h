#pragma once

#include <QByteArray>
#include <QObject>
#include <QSharedPointer>

#include "vudov_core/log_line_bound.h"

class GreenTimer;
class QTcpSocket;

#include "client_server_protocol/network_message_type.h"

namespace client_server_protocol {
class NetworkMessage;
}

// The socket work of one binary-protocol connection, done in a socket-worker
// thread: reads and cuts frames, decodes messages, encodes, buffers and
// writes, and drops a client that has been silent for the ping time-out.
// Created without a parent on the main thread; from start() on every call is
// made in its worker thread.
class TcpSocketWorker : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 DefaultPingTimeoutMs = 31500;
    static constexpr qint64 DefaultFlushRetryIntervalMs = 100;
    // Every frame reader's payload limit, the client's too.
    static constexpr int MaxFrameDataLength = 8388608;
    // The payload limit of what a client sends before it has logged in: no
    // request allowed then comes near it, and a peer that has not shown who
    // it is holds no more than this. A frame above it closes the connection.
    static constexpr int MaxPreLoginFrameDataLength = 65536;
    // Unsent bytes (the buffer here and the socket's own) above which a new
    // message is refused.
    static constexpr qint64 MaxPendingOutputBytes = 10485760;
    // A signature may straddle two reads: this many trailing bytes of a
    // signature-free remainder are kept.
    static constexpr int KeptRemainderWithoutSignature = 7;
    // What our own buffers may keep allocated once a read or a write has
    // drained: an idle connection holds a few hundred bytes, and thousands
    // of them would otherwise each keep the capacity of their largest read.
    static constexpr int IdleBufferCapacity = 4096;
    // Before the login, a frame that carries a login or a connection set-up
    // stops the reading of frames until its answer goes out: the frames
    // behind it are judged by the limit that answer leaves (the full one
    // after a set-up that bound the connection). Meanwhile the socket holds
    // at most this much unread, and the peer waits.
    static constexpr int MaxUnreadBytesWhileLoginPending = 65536;

    // Takes ownership of the socket (it becomes a child of the worker). The
    // lines a client can provoke (framing errors, refused messages) are
    // logged for the first occurrences of each kind, then summarised once
    // per interval.
    explicit TcpSocketWorker(QTcpSocket *socket, qint64 pingTimeoutMs = DefaultPingTimeoutMs,
                             qint64 flushRetryIntervalMs = DefaultFlushRetryIntervalMs,
                             qint64 logSummaryIntervalMs = LogLineBound::DefaultSummaryIntervalMs);
    ~TcpSocketWorker() override;

    // In the worker thread, once.
    void start();
    // Encodes the message, deletes it and writes the frame; in the worker thread.
    void sendToClientWithDeletion(client_server_protocol::NetworkMessage *networkMessage);
    // The same for a message already encoded (NetworkMessage::toByteArray),
    // so that one message sent to many clients is encoded once; the type
    // names it in the refusal line. In the worker thread.
    void sendPayloadToClient(const QByteArray &payload, client_server_protocol::NetworkMessageType type);
    // The same for a whole frame (DataFrame::toByteArray), built once and
    // shared by every recipient: the bytes are not copied here, and the
    // limits and their log lines are those of sendPayloadToClient. In the
    // worker thread.
    void sendFrameToClient(const QByteArray &frame, client_server_protocol::NetworkMessageType type);
    // Closes the connection once what is queued has been written; messages
    // sent after this are dropped. In the worker thread.
    void closeAfterSending();
    // From the login on, frames up to MaxFrameDataLength are read. In the
    // worker thread.
    void allowFullFramesAfterLogin() { m_maxFrameDataLength = MaxFrameDataLength; }
    int maxFrameDataLength() const { return m_maxFrameDataLength; }
    // A login or connection set-up has been passed on and not answered yet.
    // In the worker thread.
    bool isLoginAnswerPending() const { return m_isLoginAnswerPending; }
    // Drops the connection at once, unsent bytes too. In the worker thread.
    void abortConnection();
    // The same, unless a login or connection set-up is on its way to the
    // main thread or being served there: its answer decides. In the worker
    // thread.
    void abortUnlessLoginAnswerPending();

    // In the worker thread. Bytes held for framing, and bytes not yet taken
    // by the operating system (this buffer and the socket's).
    int inBufferSize() const { return m_inBuffer.size(); }
    // What our in and out buffers keep allocated. In the worker thread.
    int keptBufferCapacity() const { return m_inBuffer.capacity() + m_outBuffer.capacity(); }
    qint64 pendingOutputBytes() const;

signals:
    // The receiver shares the message; it goes with the last reference, also
    // when the queued call is dropped.
    void networkMessageCreated(QSharedPointer<client_server_protocol::NetworkMessage> networkMessage);
    void disconnectedFromHost();

private slots:
    void onSocketReadyRead();
    void flushOutBuffer();
    void onSocketDisconnectedFromHost();

private:
    void onPingTimeout();
    void onFirstRead();
    // Cuts, judges and passes on the frames in the buffer, up to the end or
    // to a login that waits for its answer.
    void takeFrames();
    // The announced length of the next frame from the position on when it
    // is above the current limit; -1 otherwise, and while its header is
    // incomplete.
    qint64 oversizedFrameLength(int position) const;
    // Frames are read again once the answer to the pending login is out.
    void onAnswerSent(client_server_protocol::NetworkMessageType type);
    void startOneShotGreenTimer(void (TcpSocketWorker::*function)(), qint64 intervalMs);
    // Whether a payload of this size may be sent now; logs the refusal.
    bool admitsPayload(qint64 payloadSize, client_server_protocol::NetworkMessageType type);
    void writeFrame(const QByteArray &frame);

    QTcpSocket *m_socket;
    QByteArray m_inBuffer;
    QByteArray m_outBuffer;
    GreenTimer *m_pingTimer = nullptr;
    const qint64 m_pingTimeoutMs;
    const qint64 m_flushRetryIntervalMs;
    bool m_disconnectionReported = false;
    bool m_isClosing = false;
    // Once a write has failed, nothing more is written or logged.
    bool m_hasWriteFailed = false;
    int m_maxFrameDataLength = MaxPreLoginFrameDataLength;
    bool m_isLoginAnswerPending = false;
    LogLineBound m_framingErrorLog;
    LogLineBound m_receivedMessageRefusalLog;
    LogLineBound m_sentMessageRefusalLog;
};
