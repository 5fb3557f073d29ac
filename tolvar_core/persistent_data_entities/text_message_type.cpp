/*
 * Hands the Value enumeration to MetaEnumUtil to turn numbers into message types, with Regular as
 * fallback, and types into text.
 */
#include "persistent_data_entities/text_message_type.h"

#include "vudov_core/meta_enum_util.h"

TextMessageType TextMessageType::fromInt(int intValue)
{
    return MetaEnumUtil::fromInt<Value>(intValue, Regular, VUDOV_LOGGER_HERE, "Unexpected value:");
}

QString TextMessageType::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(int(m_value), VUDOV_LOGGER_HERE);
}
