/*
 * Forwards calls to an implementation object and passes that object's signals on as its own, so
 * users of the class need only the public header.
 */
#include "vudov_core/file_hash_calculator.h"

#include "vudov_core/impl/file_hash_calculator_impl.h"

using vudov_core_file_hash_calculator_impl::FileHashCalculatorImpl;

FileHashCalculator::FileHashCalculator(QCryptographicHash::Algorithm algorithm, const QString &filePath,
                                       qint64 startPos, qint64 endPos, QObject *parent)
    : QObject(parent)
    , m_impl(new FileHashCalculatorImpl(algorithm, filePath, startPos, endPos, this))
{
    // Signal-to-signal connections: a listener connects to this object and never meets the
    // implementation type.
    connect(m_impl, &FileHashCalculatorImpl::progress, this, &FileHashCalculator::progress);
    connect(m_impl, &FileHashCalculatorImpl::finished, this, &FileHashCalculator::finished);
}

FileHashCalculator::~FileHashCalculator() = default;

void FileHashCalculator::start()
{
    m_impl->start();
}

FileHashCalculatorError FileHashCalculator::error() const
{
    // Asked of the implementation at each call; no copy is kept here.
    return m_impl->error();
}

QByteArray FileHashCalculator::result() const
{
    return m_impl->result();
}
