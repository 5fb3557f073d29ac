/*
 * Runs one file hash in the background and reports back through signals. start() creates a task,
 * connects it and hands it to the process-wide task manager; the task then runs on the hashing
 * thread. Its signals are relayed through the application object's thread, and onFinished() stores
 * error and digest before announcing the end.
 */
#include "vudov_core/impl/file_hash_calculator_impl.h"

#include "vudov_core/impl/file_hash_calculator_task.h"
#include "vudov_core/impl/task_manager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

namespace vudov_core_file_hash_calculator_impl {

FileHashCalculatorImpl::FileHashCalculatorImpl(QCryptographicHash::Algorithm algorithm, const QString &filePath,
                                               qint64 startPos, qint64 endPos, QObject *parent)
    : QObject(parent)
    , m_algorithm(algorithm)
    , m_filePath(filePath)
    , m_startPos(startPos)
    , m_endPos(endPos)
{
}

FileHashCalculatorImpl::~FileHashCalculatorImpl()
{
    // The destructor does not wait for the worker. The task sees the flag at its next step and
    // ends with InterruptedError.
    if (m_task)
        *m_taskInterrupted = true;
}

void FileHashCalculatorImpl::start()
{
    // m_task stays set until onFinished(), so this rejects a second start only while a calculation
    // runs; afterwards the same range can be hashed again.
    if (m_task) {
        qCritical() << "Already started;";
        return;
    }
    m_error = FileHashCalculatorError::NoError;
    m_result.clear();
    auto *task = new FileHashCalculatorTask(m_algorithm, m_filePath, m_startPos, m_endPos);
    // The task may be deleted in its thread while this object goes here, and
    // a connection to this object would make each end touch the other then.
    // The application object outlives both; the guard drops what comes late.
    QPointer<FileHashCalculatorImpl> self(this);
    connect(task, &FileHashCalculatorTask::progress, QCoreApplication::instance(),
            [self](qint64 bytesProcessed, qint64 bytesTotal) {
                if (self)
                    self->onProgress(bytesProcessed, bytesTotal);
            });
    connect(task, &FileHashCalculatorTask::finished, QCoreApplication::instance(),
            [self](qint32 fileHashCalculatorError, const QByteArray &result) {
                if (self)
                    self->onFinished(fileHashCalculatorError, result);
            });
    m_task = task;
    // Fetched before add(), because from then on the hashing thread may finish and delete the task
    // at any moment.
    m_taskInterrupted = task->interruptedFlag();
    TaskManager::global()->add(task);
}

void FileHashCalculatorImpl::onProgress(qint64 bytesProcessed, qint64 bytesTotal)
{
    emit progress(bytesProcessed, bytesTotal);
}

void FileHashCalculatorImpl::onFinished(qint32 fileHashCalculatorError, const QByteArray &result)
{
    // The running state is cleared before the signal, so a slot on finished() may call start()
    // again.
    m_task = nullptr;
    m_taskInterrupted.reset();
    m_error = FileHashCalculatorError::fromInt(fileHashCalculatorError);
    m_result = result;
    emit finished();
}

} // namespace vudov_core_file_hash_calculator_impl
