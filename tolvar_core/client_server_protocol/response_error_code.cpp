/*
 * Maps numbers to error codes and codes to names; 4, the first number past the table, becomes
 * CommonError with a log entry.
 */
#include "client_server_protocol/response_error_code.h"

#include "vudov_core/meta_enum_util.h"

using client_server_protocol::ResponseErrorCode;

ResponseErrorCode ResponseErrorCode::fromInt(int intValue)
{
    return MetaEnumUtil::fromInt<Value>(intValue, CommonError, VUDOV_LOGGER_HERE, "Unexpected value:");
}

QString ResponseErrorCode::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(int(m_value), VUDOV_LOGGER_HERE);
}
