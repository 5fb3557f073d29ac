/*
 * Runs the QThread event loop inside ExecutionMonitor::execute, entered on the new thread itself.
 */
#include "execution_monitor/monitored_thread.h"

#include "execution_monitor/execution_monitor.h"

MonitoredThread::MonitoredThread(QObject *parent)
    : QThread(parent)
{
    setObjectName(QStringLiteral("MonitoredThread"));
}

void MonitoredThread::run()
{
    ExecutionMonitor::execute([this] { QThread::run(); });
}
