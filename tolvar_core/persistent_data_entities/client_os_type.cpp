#include "persistent_data_entities/client_os_type.h"

#include "vudov_core/meta_enum_util.h"

// These lines carry the category only, without source position.
ClientOsType ClientOsType::fromInt(int value)
{
    return MetaEnumUtil::fromInt<Value>(value, Unknown, QMessageLogger(nullptr, 0, nullptr), "Unexpected intValue:");
}

QString ClientOsType::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(int(m_value), QMessageLogger(nullptr, 0, nullptr));
}
