/*
 * Turns the hash of one stored attachment into that attachment's final upload state. start() hands
 * the file to a FileHashCalculator, whose progress signals become events for the room and whose
 * finished signal selects ready, mismatch or failed. Both handlers look the attachment up again by
 * id, because it may be deleted while the hashing runs, and then do nothing more. The object must
 * be on the heap, since it releases itself through deleteLater().
 */
#include "tolvar_server_core/attachment_checksum_calculator.h"

#include "client_server_protocol/attachment_upload_progress_event.h"
#include "engine/attachment_engine.h"
#include "engine/engine.h"
#include "tolvar_server_core/attachment_storage.h"
#include "tolvar_server_core/connection_selector.h"
#include "tolvar_server_core/impl/attachment_lookup.h"
#include "tolvar_server_core/user_session_pool.h"
#include "vudov_core/file_hash_calculator.h"

#include <QDebug>

using tolvar_server_core_impl::findAttachment;

AttachmentChecksumCalculator::AttachmentChecksumCalculator(qint64 attachmentId, AttachmentStorage *attachmentStorage,
                                                           Engine *engine, UserSessionPool *userSessionPool,
                                                           ConnectionPool *connectionPool)
    : m_attachmentId(attachmentId)
    , m_attachmentStorage(attachmentStorage)
    , m_engine(engine)
    , m_userSessionPool(userSessionPool)
    , m_connectionPool(connectionPool)
{
    // A hashing still under way when the server goes ends with it.
    connect(userSessionPool, &QObject::destroyed, this, &QObject::deleteLater);
}

void AttachmentChecksumCalculator::start()
{
    // The path is resolved once, here, so the file must stay in place until the hashing ends.
    const QString path = m_attachmentStorage->attachmentFilePathName(m_attachmentId).absoluteFilePath();
    // As a child of this object the calculator is deleted with it, on either way out. Both signals
    // are connected before start(), so none can be missed.
    auto *calculator = new FileHashCalculator(QCryptographicHash::Sha1, path, 0, -1, this);
    connect(calculator, &FileHashCalculator::progress, this,
            &AttachmentChecksumCalculator::onFileHashCalculatorProgress);
    connect(calculator, &FileHashCalculator::finished, this,
            &AttachmentChecksumCalculator::onFileHashCalculatorFinished);
    calculator->start();
}

void AttachmentChecksumCalculator::onFileHashCalculatorProgress(qint64 numberOfBytesDone, qint64)
{
    // deleteLater() takes effect only in the event loop, so a signal can still arrive after the
    // session pool is gone. This check also guards m_connectionPool, a plain pointer that would
    // not notice its own target's end.
    if (m_userSessionPool.isNull())
        return;
    const Attachment attachment = findAttachment(m_engine, m_attachmentId);
    if (attachment.isNull())
        return;
    // The count is of bytes hashed, not received.
    ConnectionSelector(m_userSessionPool, m_connectionPool, m_engine)
        .byRoomId(attachment.roomId())
        .sendToClients(client_server_protocol::AttachmentUploadProgressEvent(m_attachmentId, numberOfBytesDone));
}

void AttachmentChecksumCalculator::onFileHashCalculatorFinished()
{
    // sender() is set only while a signal is being delivered. Called directly, this method would
    // stop here, before deleteLater(), and the object would live on.
    auto *calculator = qobject_cast<FileHashCalculator *>(sender());
    if (calculator == nullptr) {
        qCritical() << "FileHashCalculator expected";
        return;
    }
    // Nothing is left to do once the end is handled, whatever it was.
    deleteLater();
    if (m_userSessionPool.isNull())
        return;
    // Looked up before the error check: for an attachment deleted meanwhile, a hashing error is
    // not even logged, as there is no state left to set.
    const Attachment attachment = findAttachment(m_engine, m_attachmentId);
    if (attachment.isNull())
        return;
    AttachmentEngine *attachments = m_engine->attachmentEngine();
    if (calculator->error() != FileHashCalculatorError::NoError) {
        qCritical().noquote() << calculator->error().name();
        // State 12 for ever would leave an upload that can neither end nor fail.
        attachments->setAttachmentState(m_attachmentId, AttachmentState::ChecksumVerificationOnServerSideFailed);
        return;
    }
    // The declared checksum is the one the engine holds now, not one remembered from start().
    attachments->setAttachmentState(m_attachmentId, calculator->result() == attachment.fileChecksum()
                                                        ? AttachmentState::ReadyForDownloadFromServerToClient
                                                        : AttachmentState::ChecksumVerificationOnServerSideMismatch);
}
