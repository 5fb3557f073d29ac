#pragma once

#include "vudov_core/file_hash_calculator_error.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace vudov_core_file_hash_calculator_impl {

// One running calculation. Created on the caller's thread, then stepped and
// deleted on the hashing thread.
class FileHashCalculatorTask : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kStepBytes = 1024 * 1024;
    static constexpr qint64 kProgressIntervalMs = 500;

    FileHashCalculatorTask(QCryptographicHash::Algorithm algorithm, const QString &filePath, qint64 startPos,
                           qint64 endPos, qint64 progressIntervalMs = kProgressIntervalMs);
    ~FileHashCalculatorTask() override;

    // One step: examines the file and hashes at most kStepBytes of it.
    void onService();
    void finish(FileHashCalculatorError error);

    bool isFinished() const { return m_finished; }
    FileHashCalculatorError error() const { return m_error; }
    qint64 currentPos() const { return m_currentPos; }

    // Written by the owner's thread, read by the hashing thread; shared so
    // that an owner outliving the task never touches freed memory.
    std::shared_ptr<std::atomic<bool>> interruptedFlag() const { return m_interrupted; }

signals:
    void finished(qint32 fileError, const QByteArray &result);
    void progress(qint64 bytesProcessed, qint64 bytesTotal);

private:
    QString m_filePath;
    qint64 m_startPos;
    qint64 m_endPos;
    qint64 m_fileSize = -1;
    qint64 m_lastModified = -1;
    qint64 m_currentPos = -1;
    std::shared_ptr<std::atomic<bool>> m_interrupted;
    bool m_finished = false;
    FileHashCalculatorError m_error = FileHashCalculatorError::UnspecifiedError;
    qint64 m_progressIntervalMs;
    qint64 m_nextProgressTime;
    QCryptographicHash m_hash;
};

} // namespace vudov_core_file_hash_calculator_impl
