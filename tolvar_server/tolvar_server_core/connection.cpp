#include "tolvar_server_core/connection.h"

#include "client_server_protocol/network_message.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/impl/deadline_list.h"
#include "tolvar_server_core/impl/meta_types.h"
#include "tolvar_server_core/login_queue.h"
#include "tolvar_server_core/tcp_socket_worker_thread.h"
#include "vudov_core/random_util.h"

#include <QTcpSocket>
#include <QtDebug>

#include <utility>

using client_server_protocol::NetworkMessage;

namespace {

constexpr int IdSize = 16;

} // namespace

Connection::Connection(QTcpSocket *socket, ConnectionPool *pool, PreLoginConnectionLimiter::Slot preLoginSlot,
                       qint64 pingTimeoutMs, qint64 logSummaryIntervalMs, qint64 loginDeadlineMs)
    : QObject(pool)
    , m_pool(pool)
    , m_id(RandomUtil::randomBytes(IdSize))
    , m_tcpSocketWorker(new TcpSocketWorker(socket, pingTimeoutMs, TcpSocketWorker::DefaultFlushRetryIntervalMs,
                                            logSummaryIntervalMs))
    , m_peerAddress(socket->peerAddress())
    , m_preLoginSlot(std::move(preLoginSlot))
    , m_loginDeadlineMs(loginDeadlineMs)
{
    tolvar_server_core_impl::registerMetaTypes();
    // Connected while the worker is still on this thread: from the move on,
    // its thread reads its connections.
    connect(m_tcpSocketWorker, &TcpSocketWorker::networkMessageCreated, this, &Connection::onNetworkMessageCreated);
    connect(m_tcpSocketWorker, &TcpSocketWorker::disconnectedFromHost, this, &Connection::onDisconnectedFromHost);
    moveToRandomTcpSocketWorkerThread(m_tcpSocketWorker);
    m_pool->loginDeadlines().set(this, loginDeadlineMs);
    qDebug() << "Connection created";
}

Connection::~Connection()
{
    emit isAboutToBeDestroyed(this);
    m_pool->loginDeadlines().remove(this);
    // Cut off while the worker surely lives: left to this object's own end,
    // the disconnection would touch the worker while its thread deletes it.
    disconnect(m_tcpSocketWorker, nullptr, this, nullptr);
    // Deleted in its own thread, and the socket with it. Asked there too:
    // deleteLater() from here marks the worker while its thread reads it.
    QMetaObject::invokeMethod(m_tcpSocketWorker, &QObject::deleteLater);
    qDebug() << "Connection destroyed";
}

void Connection::setUserSessionId(const QByteArray &userSessionId)
{
    if (userSessionId.isEmpty()) {
        qCritical() << "The userSessionId is empty.";
        return;
    }
    if (userSessionId == m_userSessionId) {
        qCritical() << "The userSessionId is already set to this value.";
        return;
    }
    // Left bound to the old session, the connection would keep that one
    // alive and the new one would have no connection for ever.
    if (!m_userSessionId.isEmpty())
        emit userSessionIdIsAboutToChange(this);
    m_userSessionId = userSessionId;
    // Queued before the login's answer: a client that sends a large frame
    // as soon as it is answered finds the full limit.
    TcpSocketWorker *worker = m_tcpSocketWorker;
    QMetaObject::invokeMethod(worker, [worker] { worker->allowFullFramesAfterLogin(); });
    m_preLoginSlot.markLoggedIn();
    m_pool->loginDeadlines().remove(this);
    emit userSessionIdSet(this);
}

void Connection::onLoginDeadline()
{
    if (!m_userSessionId.isEmpty())
        return;
    m_isLoginDeadlinePassed = true;
    // Cut now, the login's answer (a directory's time-out, say) would reach
    // nobody, and its derivation would run for nobody.
    if (isServingLogin())
        return;
    logLoginDeadline();
    // A login or set-up still on its way here is served first, and its
    // answer closes the connection unless it binds it.
    TcpSocketWorker *worker = m_tcpSocketWorker;
    QMetaObject::invokeMethod(worker, [worker] { worker->abortUnlessLoginAnswerPending(); });
}

bool Connection::isServingLogin() const
{
    // Looked up, not made: most connections never log in through a queue.
    const auto *queue = findChild<LoginQueue *>(QString(), Qt::FindDirectChildrenOnly);
    return queue != nullptr && (queue->isRunning() || queue->waitingCount() > 0);
}

void Connection::logLoginDeadline()
{
    if (m_isLoginDeadlineLogged)
        return;
    m_isLoginDeadlineLogged = true;
    qDebug().noquote() << QStringLiteral("No login within %1 ms; closing the connection.").arg(m_loginDeadlineMs);
}

void Connection::onLoginAttemptAnswered()
{
    if (!m_userSessionId.isEmpty() || !m_isLoginDeadlinePassed || isServingLogin())
        return;
    // The time was used up while it was served: no more is given.
    logLoginDeadline();
    closeAfterSending();
}

void Connection::extendLoginDeadline(qint64 intervalMs)
{
    if (!m_userSessionId.isEmpty())
        return;
    if (m_pool->loginDeadlines().remainingMs(this) >= intervalMs)
        return;
    m_isLoginDeadlinePassed = false;
    m_isLoginDeadlineLogged = false;
    m_loginDeadlineMs = intervalMs;
    m_pool->loginDeadlines().set(this, intervalMs);
}

void Connection::sendToClient(const NetworkMessage &networkMessage)
{
    sendToClientWithDeletion(networkMessage.clone());
}

void Connection::sendToClientWithDeletion(NetworkMessage *response)
{
    m_pool->send(this, response);
}

void Connection::closeAfterSending()
{
    TcpSocketWorker *worker = m_tcpSocketWorker;
    QMetaObject::invokeMethod(worker, [worker] { worker->closeAfterSending(); });
}

void Connection::onNetworkMessageCreated(QSharedPointer<NetworkMessage> networkMessage)
{
    emit this->networkMessage(*networkMessage, this);
}

void Connection::onDisconnectedFromHost()
{
    emit disconnectedFromHost(this);
}
