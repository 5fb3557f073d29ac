#pragma once

#include <QHash>
#include <QObject>

#include <functional>

class ConnectionPool;
class Engine;
class UserSessionPool;

// Tells the clients of an attachment's room how many bytes of its upload
// arrived: the first chunk at once, then at most one chunk in each 500 ms,
// and always the last. One per server, found by its object name among the
// server's children. Entries expire only when a chunk arrives.
class AttachmentUploadProgressEventSender : public QObject {
public:
    static constexpr qint64 DefaultExpiryMs = 500;
    // UTC milliseconds since the epoch.
    using Clock = std::function<qint64()>;

    // The server's sender, made on first use over the engine and the pools
    // (the server's, which outlive it) given then.
    static AttachmentUploadProgressEventSender *
    instance(QObject *server, Engine *engine, UserSessionPool *userSessionPool, ConnectionPool *connectionPool);

    void onAttachmentChunkAppended(qint64 attachmentId, qint64 numberOfUploadedBytes);
    void sendAttachmentUploadProgressEvent(qint64 attachmentId, qint64 numberOfUploadedBytes);

    // An empty clock puts the system clock back.
    void setClock(const Clock &clock);
    // The uploads being throttled, for tests.
    int throttledCount() const { return m_attachmentIdToLastEventUtcMillis.size(); }

private:
    AttachmentUploadProgressEventSender(Engine *engine, UserSessionPool *userSessionPool,
                                        ConnectionPool *connectionPool, QObject *parent);

    Engine *m_engine;
    UserSessionPool *m_userSessionPool;
    ConnectionPool *m_connectionPool;
    QHash<qint64, qint64> m_attachmentIdToLastEventUtcMillis;
    Clock m_clock;
};
