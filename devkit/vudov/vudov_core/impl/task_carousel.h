#pragma once

#include "vudov_core/impl/synchronized_task_list.h"

#include <QObject>

class QThread;

namespace vudov_core_file_hash_calculator_impl {

// Serves the running tasks one step at a time on the hashing thread, so
// that each turn of its event loop advances every task by one step.
class TaskCarousel : public QObject {
    Q_OBJECT

public:
    explicit TaskCarousel(QThread *workerThread);

    void add(FileHashCalculatorTask *task);
    int taskCount() const { return m_tasks.size(); }

private slots:
    void onService();

private:
    QThread *m_workerThread;
    SynchronizedTaskList m_tasks;
};

} // namespace vudov_core_file_hash_calculator_impl
