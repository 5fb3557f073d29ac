#include "vudov_core/impl/task_manager.h"

#include "execution_monitor/monitored_thread.h"
#include "vudov_core/impl/file_hash_calculator_task.h"
#include "vudov_core/impl/task_carousel.h"

#include <QCoreApplication>

namespace vudov_core_file_hash_calculator_impl {

TaskManager::TaskManager()
    : m_workerThread(new MonitoredThread)
{
    m_workerThread->setObjectName(QStringLiteral("vudov_core_file_hash_calculator_impl::TaskManager::m_workerThread"));
    m_workerThread->start();
    m_taskCarousel = new TaskCarousel(m_workerThread);
    // The thread's per-thread state (its execution monitor) lives in
    // function-local statics that may be destroyed before this object at
    // exit; ending the thread with the application object keeps its clean-up
    // in order.
    qAddPostRoutine(&TaskManager::stopGlobalWorkerThread);
}

TaskManager::~TaskManager()
{
    stopWorkerThread();
    delete m_taskCarousel;
    delete m_workerThread;
}

TaskManager *TaskManager::global()
{
    // Thread-safe first use; destroyed at process exit.
    static TaskManager manager;
    return &manager;
}

void TaskManager::stopGlobalWorkerThread()
{
    global()->stopWorkerThread();
}

void TaskManager::stopWorkerThread()
{
    // Each step reads at most one megabyte, so the loop quits promptly.
    m_workerThread->quit();
    m_workerThread->wait();
}

void TaskManager::add(FileHashCalculatorTask *task)
{
    task->moveToThread(m_workerThread);
    m_taskCarousel->add(task);
}

int TaskManager::taskCount() const
{
    return m_taskCarousel->taskCount();
}

} // namespace vudov_core_file_hash_calculator_impl
