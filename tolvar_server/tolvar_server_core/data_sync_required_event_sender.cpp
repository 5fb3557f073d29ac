/*
 * Gathers user ids and, after a quiet delay, sends one event to the current connections of all
 * their sessions. addUserIds fills a set and restarts a single-shot timer, whose timeout runs
 * onService; that empties the set, so the next round starts from nothing.
 */
#include "tolvar_server_core/data_sync_required_event_sender.h"

#include "client_server_protocol/data_sync_required_event.h"
#include "tolvar_server_core/connection_selector.h"

#include <QTimer>

DataSyncRequiredEventSender::DataSyncRequiredEventSender(UserSessionPool *userSessionPool,
                                                         ConnectionPool *connectionPool, Engine *engine,
                                                         QObject *parent, int delayMs)
    : QObject(parent)
    , m_userSessionPool(userSessionPool)
    , m_connectionPool(connectionPool)
    , m_engine(engine)
    , m_timer(new QTimer(this))
    , m_delayMs(delayMs)
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DataSyncRequiredEventSender::onService);
}

void DataSyncRequiredEventSender::addUserIds(const QVector<qint64> &userIds)
{
    for (qint64 userId : userIds)
        m_userIds.insert(userId);
    // With a delay of 100 ms, ids added at 0 and at 60 ms go out together at about 160 ms.
    if (!m_userIds.isEmpty())
        m_timer->start(m_delayMs);
}

void DataSyncRequiredEventSender::onService()
{
    const client_server_protocol::DataSyncRequiredEvent event(false);
    const ConnectionSelector selector(m_userSessionPool, m_connectionPool, m_engine);
    ConnectionList recipients;
    // The ids in the set are distinct, so no user's connections are added twice.
    for (qint64 userId : qAsConst(m_userIds))
        recipients += selector.byUserId(userId);
    m_userIds.clear();
    recipients.sendToClients(event);
}
