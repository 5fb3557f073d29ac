/*
 * Reads a number as a data type, falling back to Undefined, and names a type, asking for quoted
 * numbers in the log.
 */
#include "persistent_data_entities/local_data_item_data_type.h"

#include "vudov_core/meta_enum_util.h"

LocalDataItemDataType LocalDataItemDataType::fromInt(int value)
{
    return MetaEnumUtil::fromInt<Value>(value, Undefined, VUDOV_LOGGER_HERE, "Unexpected value:");
}

QString LocalDataItemDataType::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(int(m_value), VUDOV_LOGGER_HERE, MetaEnumUtil::NumberInLog::Quoted);
}
