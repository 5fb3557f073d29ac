/*
 * Maps numbers to room types and types to names through Value's meta enum; 2, for example, becomes
 * Private.
 */
#include "persistent_data_entities/room_type.h"

#include "vudov_core/meta_enum_util.h"

RoomType RoomType::fromInt(int intValue)
{
    return MetaEnumUtil::fromInt<Value>(intValue, Private, VUDOV_LOGGER_HERE, "Unexpected value:");
}

QString RoomType::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(int(m_value), VUDOV_LOGGER_HERE);
}
