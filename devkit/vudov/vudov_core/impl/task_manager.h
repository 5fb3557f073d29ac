#pragma once

#include <QObject>

class MonitoredThread;

namespace vudov_core_file_hash_calculator_impl {

class FileHashCalculatorTask;
class TaskCarousel;

// Owns the one hashing thread of the process, started by the first
// calculation and stopped at process exit.
class TaskManager : public QObject {
    Q_OBJECT

public:
    TaskManager();
    ~TaskManager() override;

    static TaskManager *global();

    // Hands the task, created on the caller's thread, to the hashing thread.
    void add(FileHashCalculatorTask *task);

    int taskCount() const;

private:
    static void stopGlobalWorkerThread();
    void stopWorkerThread();

    MonitoredThread *m_workerThread;
    TaskCarousel *m_taskCarousel;
};

} // namespace vudov_core_file_hash_calculator_impl
