/*
 * Creates the relay on first use as a child of the application; the QPointer turns null when that
 * child is deleted, so no dangling pointer is returned.
 */
#include "vudov_core/pool_task.h"

#include <QCoreApplication>
#include <QThread>

QObject *PoolTask::mainThreadRelay()
{
    static QPointer<QObject> relay;
    if (relay.isNull()) {
        Q_ASSERT(QCoreApplication::instance());
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
        relay = new QObject(QCoreApplication::instance());
        relay->setObjectName(QStringLiteral("PoolTaskRelay"));
    }
    return relay;
}
