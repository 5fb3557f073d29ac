#pragma once

#include <QObject>
#include <QPointer>

class AttachmentStorage;
class ConnectionPool;
class Engine;
class UserSessionPool;

// Hashes an attachment's complete file after its last chunk and sets the
// attachment ready for download when the SHA-1 matches the declared
// checksum, mismatched when it does not, or failed when the file could not
// be hashed. Its progress goes to the attachment's room as upload progress.
// Has no parent: it deletes itself once its end is handled, or when the
// session pool (and so the server that owns it) goes first.
class AttachmentChecksumCalculator : public QObject {
public:
    // The store and the engine outlive it; the pools go with the server.
    AttachmentChecksumCalculator(qint64 attachmentId, AttachmentStorage *attachmentStorage, Engine *engine,
                                 UserSessionPool *userSessionPool, ConnectionPool *connectionPool);

    // Once.
    void start();

private:
    void onFileHashCalculatorProgress(qint64 numberOfBytesDone, qint64 numberOfBytesTotal);
    void onFileHashCalculatorFinished();

    qint64 m_attachmentId;
    AttachmentStorage *m_attachmentStorage;
    Engine *m_engine;
    // The server deletes it before the connection pool.
    QPointer<UserSessionPool> m_userSessionPool;
    ConnectionPool *m_connectionPool;
};
