/*
 * Converts error numbers to enum values and names through MetaEnumUtil, which can work on Value
 * because Q_ENUM registers it.
 */
#include "vudov_core/file_hash_calculator_error.h"

#include "vudov_core/meta_enum_util.h"

FileHashCalculatorError FileHashCalculatorError::fromInt(qint32 intValue)
{
    return MetaEnumUtil::fromInt<Value>(intValue, UnspecifiedError, VUDOV_LOGGER_HERE, "Unexpected intValue:");
}

QString FileHashCalculatorError::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(int(m_value), VUDOV_LOGGER_HERE);
}
