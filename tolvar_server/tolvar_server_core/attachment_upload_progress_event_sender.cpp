/*
 * Limits how often the clients of a room hear about a growing upload. Each appended chunk enters
 * through onAttachmentChunkAppended(), which consults a map from attachment id to the time of the
 * last throttled event and either sends, stays silent or forgets the entry. The sending method
 * applies no throttling itself, so a direct call always tries to send. No timer is involved: time
 * is read from the clock when a chunk arrives.
 */
#include "tolvar_server_core/attachment_upload_progress_event_sender.h"

#include "client_server_protocol/attachment_upload_progress_event.h"
#include "tolvar_server_core/connection_selector.h"
#include "tolvar_server_core/impl/attachment_lookup.h"

#include <QDateTime>
#include <QDebug>

using tolvar_server_core_impl::findAttachment;
using tolvar_server_core_impl::findTextMessage;

AttachmentUploadProgressEventSender *AttachmentUploadProgressEventSender::instance(QObject *server, Engine *engine,
                                                                                   UserSessionPool *userSessionPool,
                                                                                   ConnectionPool *connectionPool)
{
    // The class has no Q_OBJECT macro, so the search cannot tell its type from other QObjects and
    // the name alone identifies it. No other direct child of the server may bear this name.
    static const QString name = QStringLiteral("AttachmentUploadProgressEventSender::instance");
    auto *sender = server->findChild<AttachmentUploadProgressEventSender *>(name, Qt::FindDirectChildrenOnly);
    if (sender == nullptr) {
        // Later calls return this object and ignore the engine and pools they pass.
        sender = new AttachmentUploadProgressEventSender(engine, userSessionPool, connectionPool, server);
        sender->setObjectName(name);
    }
    return sender;
}

AttachmentUploadProgressEventSender::AttachmentUploadProgressEventSender(Engine *engine,
                                                                         UserSessionPool *userSessionPool,
                                                                         ConnectionPool *connectionPool,
                                                                         QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_userSessionPool(userSessionPool)
    , m_connectionPool(connectionPool)
{
    setClock(Clock());
}

void AttachmentUploadProgressEventSender::setClock(const Clock &clock)
{
    // Calling an empty std::function throws, so m_clock is kept callable from the constructor on.
    m_clock = clock ? clock : Clock([] { return QDateTime::currentMSecsSinceEpoch(); });
}

void AttachmentUploadProgressEventSender::onAttachmentChunkAppended(qint64 attachmentId, qint64 numberOfUploadedBytes)
{
    const qint64 now = m_clock();
    const Attachment attachment = findAttachment(m_engine, attachmentId);
    if (attachment.isNull())
        return;
    if (attachment.fileSize() < numberOfUploadedBytes) {
        qCritical() << "attachment.fileSize() < numberOfUploadedBytes";
        return;
    }
    // The last chunk bypasses the throttle, and dropping its entry lets the map forget finished
    // uploads. It returns before the sweep below.
    if (numberOfUploadedBytes == attachment.fileSize()) {
        sendAttachmentUploadProgressEvent(attachmentId, numberOfUploadedBytes);
        m_attachmentIdToLastEventUtcMillis.remove(attachmentId);
        return;
    }
    // For chunks at 0, 200, 501 and 600 ms, the one at 0 is sent and the one at 200 is not. The
    // one at 501 still finds the entry, so it is silent but expires it below; the one at 600 is
    // sent.
    if (!m_attachmentIdToLastEventUtcMillis.contains(attachmentId)) {
        m_attachmentIdToLastEventUtcMillis.insert(attachmentId, now);
        sendAttachmentUploadProgressEvent(attachmentId, numberOfUploadedBytes);
    }
    // Sweeps the entries of all uploads, so one that was abandoned goes when another upload's
    // chunk gets here. The comparison is strict: an entry exactly 500 ms old stays. erase()
    // returns the next iterator, hence no increment in that branch.
    for (auto it = m_attachmentIdToLastEventUtcMillis.begin(); it != m_attachmentIdToLastEventUtcMillis.end();) {
        if (it.value() + DefaultExpiryMs < now)
            it = m_attachmentIdToLastEventUtcMillis.erase(it);
        else
            ++it;
    }
}

void AttachmentUploadProgressEventSender::sendAttachmentUploadProgressEvent(qint64 attachmentId,
                                                                            qint64 numberOfUploadedBytes)
{
    // Looked up again because this method can be called on its own. The room comes from the text
    // message that holds the attachment, and without either record nothing is sent.
    const Attachment attachment = findAttachment(m_engine, attachmentId);
    if (attachment.isNull())
        return;
    const TextMessage textMessage = findTextMessage(m_engine, attachment.textMessageId());
    if (textMessage.isNull())
        return;
    ConnectionSelector(m_userSessionPool, m_connectionPool, m_engine)
        .byRoomId(textMessage.roomId())
        .sendToClients(client_server_protocol::AttachmentUploadProgressEvent(attachmentId, numberOfUploadedBytes));
}
