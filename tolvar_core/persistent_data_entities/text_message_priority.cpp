/*
 * Hands the Value enumeration to MetaEnumUtil to turn numbers into priorities, with Normal as
 * fallback, and priorities into text.
 */
#include "persistent_data_entities/text_message_priority.h"

#include "vudov_core/meta_enum_util.h"

TextMessagePriority TextMessagePriority::fromInt(int intValue)
{
    return MetaEnumUtil::fromInt<Value>(intValue, Normal, VUDOV_LOGGER_HERE, "Unexpected value:");
}

QString TextMessagePriority::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(int(m_value), VUDOV_LOGGER_HERE);
}
