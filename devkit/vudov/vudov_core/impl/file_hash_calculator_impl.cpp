#include "vudov_core/impl/file_hash_calculator_impl.h"

#include "vudov_core/impl/file_hash_calculator_task.h"
#include "vudov_core/impl/task_manager.h"

#include <QDebug>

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
    if (m_task)
        *m_taskInterrupted = true;
}

void FileHashCalculatorImpl::start()
{
    if (m_task) {
        qCritical() << "Already started;";
        return;
    }
    m_error = FileHashCalculatorError::NoError;
    m_result.clear();
    auto *task = new FileHashCalculatorTask(m_algorithm, m_filePath, m_startPos, m_endPos);
    connect(task, &FileHashCalculatorTask::progress, this, &FileHashCalculatorImpl::onProgress);
    connect(task, &FileHashCalculatorTask::finished, this, &FileHashCalculatorImpl::onFinished);
    m_task = task;
    m_taskInterrupted = task->interruptedFlag();
    TaskManager::global()->add(task);
}

void FileHashCalculatorImpl::onProgress(qint64 bytesProcessed, qint64 bytesTotal)
{
    emit progress(bytesProcessed, bytesTotal);
}

void FileHashCalculatorImpl::onFinished(qint32 fileHashCalculatorError, const QByteArray &result)
{
    m_task = nullptr;
    m_taskInterrupted.reset();
    m_error = FileHashCalculatorError::fromInt(fileHashCalculatorError);
    m_result = result;
    emit finished();
}

} // namespace vudov_core_file_hash_calculator_impl
