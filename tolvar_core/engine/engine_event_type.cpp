/*
 * Turns an event kind into text through the Qt meta-enum of Value.
 */
#include "engine/engine_event_type.h"

#include "vudov_core/meta_enum_util.h"

QString EngineEventType::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(m_value, VUDOV_LOGGER_HERE);
}
