#pragma once

#include "vudov_core/file_hash_calculator_error.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QObject>
#include <QString>

namespace vudov_core_file_hash_calculator_impl {
class FileHashCalculatorImpl;
}

// Computes the digest of a file, or of the byte range [startPos, endPos) of
// it, on the process's shared hashing thread without blocking the caller.
// endPos -1 means the end of the file. Signals arrive on the caller's thread.
class FileHashCalculator : public QObject {
    Q_OBJECT

public:
    FileHashCalculator(QCryptographicHash::Algorithm algorithm, const QString &filePath, qint64 startPos, qint64 endPos,
                       QObject *parent = nullptr);
    ~FileHashCalculator() override;

    // A second call while a calculation runs logs "Already started;" and does nothing.
    void start();

    // Valid after finished(); the result is empty unless the error is NoError.
    FileHashCalculatorError error() const;
    QByteArray result() const;

signals:
    void progress(qint64 bytesProcessed, qint64 bytesTotal);
    void finished();

private:
    vudov_core_file_hash_calculator_impl::FileHashCalculatorImpl *m_impl;
};
