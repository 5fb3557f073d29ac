/*
 * Maps numbers to setting types and types to names through MetaEnumUtil; a number outside the
 * enumeration, such as 5, becomes Undefined.
 */
#include "persistent_data_entities/server_property_type.h"

#include "vudov_core/meta_enum_util.h"

ServerPropertyType ServerPropertyType::fromInt(int value)
{
    return MetaEnumUtil::fromInt<Value>(value, Undefined, VUDOV_LOGGER_HERE, "Unexpected value:");
}

QString ServerPropertyType::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(int(m_value), VUDOV_LOGGER_HERE, MetaEnumUtil::NumberInLog::Quoted);
}
