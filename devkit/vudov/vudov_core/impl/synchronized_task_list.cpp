/*
 * Keeps the tasks in a list and hands them out in rotation, with one mutex guarding both the list
 * and the position. It does not delete a task on remove(); that is left to the caller.
 */
#include "vudov_core/impl/synchronized_task_list.h"

#include "vudov_core/impl/file_hash_calculator_task.h"

#include <QDebug>
#include <QMutexLocker>

namespace vudov_core_file_hash_calculator_impl {

SynchronizedTaskList::~SynchronizedTaskList()
{
    QMutexLocker locker(&m_mutex);
    for (FileHashCalculatorTask *task : qAsConst(m_tasks))
        task->deleteLater();
    m_tasks.clear();
}

void SynchronizedTaskList::add(FileHashCalculatorTask *task)
{
    QMutexLocker locker(&m_mutex);
    if (m_tasks.contains(task)) {
        qCritical() << "Already contains this task";
        return;
    }
    m_tasks.append(task);
}

FileHashCalculatorTask *SynchronizedTaskList::next()
{
    QMutexLocker locker(&m_mutex);
    const qint32 i = m_nextIndex;
    FileHashCalculatorTask *task = (0 <= i && i < m_tasks.size()) ? m_tasks.at(i) : nullptr;
    // With two tasks, serving the first sets the index to 1. If that task is then removed, the
    // next call finds nothing at 1, returns nullptr and restarts at 0.
    m_nextIndex = (i + 1 < m_tasks.size()) ? i + 1 : 0;
    return task;
}

void SynchronizedTaskList::remove(FileHashCalculatorTask *task)
{
    QMutexLocker locker(&m_mutex);
    m_tasks.removeOne(task);
}

int SynchronizedTaskList::size() const
{
    QMutexLocker locker(&m_mutex);
    return m_tasks.size();
}

} // namespace vudov_core_file_hash_calculator_impl
