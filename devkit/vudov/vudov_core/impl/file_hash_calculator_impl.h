#pragma once

#include "vudov_core/file_hash_calculator_error.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace vudov_core_file_hash_calculator_impl {

class FileHashCalculatorTask;

class FileHashCalculatorImpl : public QObject {
    Q_OBJECT

public:
    FileHashCalculatorImpl(QCryptographicHash::Algorithm algorithm, const QString &filePath, qint64 startPos,
                           qint64 endPos, QObject *parent);
    ~FileHashCalculatorImpl() override;

    void start();
    FileHashCalculatorError error() const { return m_error; }
    QByteArray result() const { return m_result; }

signals:
    void progress(qint64 bytesProcessed, qint64 bytesTotal);
    void finished();

private slots:
    void onProgress(qint64 bytesProcessed, qint64 bytesTotal);
    void onFinished(qint32 fileHashCalculatorError, const QByteArray &result);

private:
    QCryptographicHash::Algorithm m_algorithm;
    QString m_filePath;
    qint64 m_startPos;
    qint64 m_endPos;
    // Not owned: the worker deletes the task once it has finished, possibly
    // before its finished signal has reached us, so it is never dereferenced
    // here. The interruption flag is shared with the task instead.
    FileHashCalculatorTask *m_task = nullptr;
    std::shared_ptr<std::atomic<bool>> m_taskInterrupted;
    FileHashCalculatorError m_error = FileHashCalculatorError::NoError;
    QByteArray m_result;
};

} // namespace vudov_core_file_hash_calculator_impl
