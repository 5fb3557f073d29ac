/*
 * Hashes a byte range of a file in bounded steps, so that several tasks can share one thread. The
 * first onService() call records the file's size and modification time and checks the range; every
 * call that gets as far as reading compares the file with that record first. Each ending goes
 * through finish(), and the caller must then stop calling, as onService() does not test m_finished
 * itself.
 */
#include "vudov_core/impl/file_hash_calculator_task.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace vudov_core_file_hash_calculator_impl {

FileHashCalculatorTask::FileHashCalculatorTask(QCryptographicHash::Algorithm algorithm, const QString &filePath,
                                               qint64 startPos, qint64 endPos, qint64 progressIntervalMs)
    : m_filePath(filePath)
    , m_startPos(startPos)
    , m_endPos(endPos)
    , m_interrupted(std::make_shared<std::atomic<bool>>(false))
    , m_progressIntervalMs(progressIntervalMs)
    , m_nextProgressTime(QDateTime::currentMSecsSinceEpoch() + progressIntervalMs)
    , m_hash(algorithm)
{
}

FileHashCalculatorTask::~FileHashCalculatorTask()
{
    qDebug() << "Deleted";
}

void FileHashCalculatorTask::onService()
{
    // Tested once per step, so an interruption takes effect between reads and not within one.
    if (*m_interrupted) {
        finish(FileHashCalculatorError::InterruptedError);
        return;
    }
    // Built anew in each step because QFileInfo caches what it has read; a kept object would not
    // notice later changes.
    const QFileInfo info(m_filePath);
    if (m_fileSize == -1) {
        if (!info.exists() || !info.isFile()) {
            finish(FileHashCalculatorError::NoSuchFileError);
            return;
        }
        m_fileSize = info.size();
        // -1 means up to the end of the file, as sized in the first step. With start 100 and a
        // file of 300 bytes the range becomes 100 to 300, which is 200 bytes.
        if (m_endPos == -1)
            m_endPos = m_fileSize;
        m_lastModified = info.lastModified().toMSecsSinceEpoch();
        // A start equal to the file size passes; the range is then empty and the result is the
        // hash of no data.
        if (!(0 <= m_startPos && m_startPos <= m_fileSize)) {
            qCritical() << "Invalid m_startPos=" << m_startPos << "; m_fileSize=" << m_fileSize;
            finish(FileHashCalculatorError::RangeIsOutOfBoundsError);
            return;
        }
        m_currentPos = m_startPos;
        if (!(m_startPos <= m_endPos && m_endPos <= m_fileSize)) {
            qCritical() << "Invalid m_endPos=" << m_endPos << "; m_startPos=" << m_startPos
                        << ", m_fileSize=" << m_fileSize;
            finish(FileHashCalculatorError::RangeIsOutOfBoundsError);
            return;
        }
    }

    if (!info.exists() || !info.isFile()) {
        finish(FileHashCalculatorError::FileDeletedDuringProcessingError);
        return;
    }
    // The blocks hashed so far belong to the earlier content, so a digest over a changed file
    // would match neither state.
    if (info.size() != m_fileSize || info.lastModified().toMSecsSinceEpoch() != m_lastModified) {
        finish(FileHashCalculatorError::FileModifiedDuringProcessingError);
        return;
    }
    if (!(0 <= m_currentPos && m_currentPos <= m_fileSize)) {
        qCritical() << "Invalid m_currentPos=" << m_currentPos << "; m_fileSize=" << m_fileSize;
        finish(FileHashCalculatorError::RangeIsOutOfBoundsError);
        return;
    }
    {
        // Opened and closed within the step, so waiting tasks hold no file handles.
        QFile file(m_filePath);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(m_currentPos) || file.pos() != m_currentPos) {
            finish(FileHashCalculatorError::FileReadError);
            return;
        }
        // A range of 2.5 MiB is read as 1, 1 and 0.5 MiB. An empty range gives 0 and skips the
        // read.
        const qint64 wanted = qMin(m_endPos - m_currentPos, kStepBytes);
        if (wanted > 0) {
            QByteArray buffer(int(wanted), Qt::Uninitialized);
            const qint64 bytesRead = file.read(buffer.data(), wanted);
            // A failed read, or no data before the end of the range (the file
            // was cut behind our back), ends the calculation instead of
            // retrying the same position for ever.
            if (bytesRead <= 0) {
                finish(FileHashCalculatorError::FileReadError);
                return;
            }
            // Advances by what was really read, so a short read is simply continued in the next
            // step.
            m_currentPos += bytesRead;
            m_hash.addData(buffer.constData(), int(bytesRead));
        }
    }
    if (m_currentPos > m_endPos) {
        qCritical() << "m_endPos < m_currentPos";
        finish(FileHashCalculatorError::RangeIsOutOfBoundsError);
        return;
    }
    if (m_currentPos == m_endPos) {
        // Sent regardless of the interval, so a successful run reports its full size before
        // finished().
        emit progress(m_endPos - m_startPos, m_endPos - m_startPos);
        finish(FileHashCalculatorError::NoError);
        qDebug() << m_hash.result().toHex();
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now > m_nextProgressTime) {
        m_nextProgressTime = now + m_progressIntervalMs;
        emit progress(m_currentPos - m_startPos, m_endPos - m_startPos);
    }
}

// Sets the state before emitting, so direct receivers see it complete. The digest is passed on
// only on success; otherwise the array is empty.
void FileHashCalculatorTask::finish(FileHashCalculatorError error)
{
    m_error = error;
    m_finished = true;
    emit finished(error.value(), error == FileHashCalculatorError::NoError ? m_hash.result() : QByteArray());
}

} // namespace vudov_core_file_hash_calculator_impl
