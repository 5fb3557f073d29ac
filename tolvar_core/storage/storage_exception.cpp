/*
 * Keeps the place and message of a storage failure and joins them into text.
 */
#include "storage/storage_exception.h"

StorageException::StorageException(const QString &where, const QString &message)
    : m_where(where)
    , m_message(message)
{
}

QString StorageException::toString() const
{
    return QStringLiteral("StorageException at ") + m_where + QStringLiteral(" - ") + m_message;
}
