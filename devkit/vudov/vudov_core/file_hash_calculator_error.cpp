#include "vudov_core/file_hash_calculator_error.h"

#include <QDebug>

FileHashCalculatorError FileHashCalculatorError::fromInt(qint32 intValue)
{
    if (intValue >= NoError && intValue <= UnspecifiedError)
        return FileHashCalculatorError(Value(intValue));
    qCritical() << "Unexpected intValue:" << intValue;
    return FileHashCalculatorError(UnspecifiedError);
}

QString FileHashCalculatorError::name() const
{
    switch (m_value) {
    case NoError:
        return QStringLiteral("NoError");
    case NoSuchFileError:
        return QStringLiteral("NoSuchFileError");
    case FileReadError:
        return QStringLiteral("FileReadError");
    case FileModifiedDuringProcessingError:
        return QStringLiteral("FileModifiedDuringProcessingError");
    case FileDeletedDuringProcessingError:
        return QStringLiteral("FileDeletedDuringProcessingError");
    case RangeIsOutOfBoundsError:
        return QStringLiteral("RangeIsOutOfBoundsError");
    case InterruptedError:
        return QStringLiteral("InterruptedError");
    case UnspecifiedError:
        return QStringLiteral("UnspecifiedError");
    default:
        break;
    }
    qCritical() << "Unexpected m_value:" << m_value;
    return QString::number(m_value);
}
