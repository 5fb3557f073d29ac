/*
 * Maps numbers to control message types and types to names by way of the Value enum, so no
 * separate table has to be maintained here.
 */
#include "tolvar_server_control/network_message_type.h"

#include "vudov_core/meta_enum_util.h"

namespace tolvar_server_control_protocol {

NetworkMessageType NetworkMessageType::fromInt16Value(qint16 value)
{
    return MetaEnumUtil::fromInt<Value>(value, Unknown, VUDOV_LOGGER_HERE, "Unexpected value:");
}

QString NetworkMessageType::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(m_value, VUDOV_LOGGER_HERE);
}

} // namespace tolvar_server_control_protocol
