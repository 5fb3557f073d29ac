#pragma once

#include <QList>
#include <QMutex>

namespace vudov_core_file_hash_calculator_impl {

class FileHashCalculatorTask;

// The running tasks, served in turn. Filled from the callers' threads,
// walked by the hashing thread.
class SynchronizedTaskList {
public:
    SynchronizedTaskList() = default;
    ~SynchronizedTaskList();
    SynchronizedTaskList(const SynchronizedTaskList &) = delete;
    SynchronizedTaskList &operator=(const SynchronizedTaskList &) = delete;

    void add(FileHashCalculatorTask *task);
    // The task to serve now, or nullptr at the end of a round.
    FileHashCalculatorTask *next();
    void remove(FileHashCalculatorTask *task);
    int size() const;

private:
    mutable QMutex m_mutex;
    QList<FileHashCalculatorTask *> m_tasks;
    qint32 m_nextIndex = 0;
};

} // namespace vudov_core_file_hash_calculator_impl
