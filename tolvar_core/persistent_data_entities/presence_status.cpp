#include "persistent_data_entities/presence_status.h"

#include "vudov_core/meta_enum_util.h"

// These lines carry the category only, without source position.
PresenceStatus PresenceStatus::fromInt(int value)
{
    return MetaEnumUtil::fromInt<Value>(value, Undefined, QMessageLogger(nullptr, 0, nullptr), "Unexpected intValue:");
}

QString PresenceStatus::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(int(m_value), QMessageLogger(nullptr, 0, nullptr));
}
