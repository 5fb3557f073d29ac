/*
 * Quits the application through a single-shot timer that runs while the pool has no connections.
 * Both pool signals lead to checkConnections(), which looks at the current count rather than at
 * which signal came, and starts or stops the timer to match. If the timer runs out,
 * onIdleTimeout() ends the event loop.
 */
#include "tolvar_server_core/tolvar_server_idle_detector.h"

#include "tolvar_server_core/connection_pool.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

// The cast to qint64 also selects the millisecond constructor; with a plain int product this
// constructor would delegate to itself. 40 seconds become 40000.
TolvarServerIdleDetector::TolvarServerIdleDetector(int idleTimeoutInSeconds, ConnectionPool *connectionPool,
                                                   QObject *parent)
    : TolvarServerIdleDetector(qint64(idleTimeoutInSeconds) * 1000, connectionPool, parent)
{
}

TolvarServerIdleDetector::TolvarServerIdleDetector(qint64 idleTimeoutInMillis, ConnectionPool *connectionPool,
                                                   QObject *parent)
    : QObject(parent)
    , m_connectionPool(connectionPool)
    , m_idleTimer(new QTimer(this))
{
    m_idleTimer->setSingleShot(true);
    m_idleTimer->setInterval(int(idleTimeoutInMillis));
    connect(connectionPool, &ConnectionPool::connectionCreated, this, &TolvarServerIdleDetector::checkConnections);
    connect(connectionPool, &ConnectionPool::connectionDestroyed, this, &TolvarServerIdleDetector::checkConnections);
    connect(m_idleTimer, &QTimer::timeout, this, &TolvarServerIdleDetector::onIdleTimeout);
    // No signal comes for the state at start-up, so an empty pool would otherwise never start the
    // timer.
    checkConnections();
}

void TolvarServerIdleDetector::checkConnections()
{
    if (m_connectionPool->connectionCount() != 0) {
        if (m_idleTimer->isActive()) {
            m_idleTimer->stop();
            qDebug() << "Idle timeout canceled by incoming connection.";
        }
        return;
    }
    if (!m_idleTimer->isActive()) {
        m_idleTimer->start();
        qDebug().noquote() << QStringLiteral("Idle timeout is set to %1 seconds.").arg(m_idleTimer->interval() / 1000);
    }
}

void TolvarServerIdleDetector::onIdleTimeout()
{
    qInfo() << "Quit by idle timeout";
    QCoreApplication::quit();
}
