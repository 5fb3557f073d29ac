/*
 * Converts attachment states from numbers and to names through MetaEnumUtil, with Initial as the
 * fallback state.
 */
#include "persistent_data_entities/attachment_state.h"

#include "vudov_core/meta_enum_util.h"

AttachmentState AttachmentState::fromInt(int value)
{
    return MetaEnumUtil::fromInt<Value>(value, Initial, VUDOV_LOGGER_HERE, "Unexpected intValue:");
}

QString AttachmentState::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(int(m_value), VUDOV_LOGGER_HERE);
}
