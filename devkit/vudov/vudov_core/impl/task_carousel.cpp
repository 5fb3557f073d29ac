/*
 * Steps the tasks through queued calls: each onService() serves one task and queues the next call.
 * Every add() starts one such chain, and a chain ends when next() returns nullptr.
 */
#include "vudov_core/impl/task_carousel.h"

#include "vudov_core/impl/file_hash_calculator_task.h"

#include <QThread>

namespace vudov_core_file_hash_calculator_impl {

TaskCarousel::TaskCarousel(QThread *workerThread)
    : m_workerThread(workerThread)
{
    moveToThread(workerThread);
}

void TaskCarousel::add(FileHashCalculatorTask *task)
{
    m_tasks.add(task);
    QMetaObject::invokeMethod(this, "onService", Qt::QueuedConnection);
}

void TaskCarousel::onService()
{
    FileHashCalculatorTask *task = m_tasks.next();
    if (!task)
        return;
    task->onService();
    if (task->isFinished()) {
        m_tasks.remove(task);
        task->deleteLater();
    }
    // Queued instead of looped, so the event loop can handle quitting and deletions between steps.
    QMetaObject::invokeMethod(this, "onService", Qt::QueuedConnection);
}

} // namespace vudov_core_file_hash_calculator_impl
