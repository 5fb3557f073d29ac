#pragma once

#include <QObject>
#include <QPointer>

class TolvarServer;

// Hashes an attachment's complete file after its last chunk and sets the
// attachment ready for download when the SHA-1 matches the declared
// checksum, mismatched when it does not, or failed when the file could not
// be hashed. Its progress goes to the attachment's room as upload progress.
// Has no parent: it deletes itself once its end is handled, or when the
// server goes first.
class AttachmentChecksumCalculator : public QObject {
public:
    AttachmentChecksumCalculator(qint64 attachmentId, TolvarServer *server);

    // Once.
    void start();

private:
    void onFileHashCalculatorProgress(qint64 numberOfBytesDone, qint64 numberOfBytesTotal);
    void onFileHashCalculatorFinished();

    qint64 m_attachmentId;
    QPointer<TolvarServer> m_server;
};
