#include "persistent_data_entities/user_property_key.h"

#include "vudov_core/meta_enum_util.h"

UserPropertyKey UserPropertyKey::fromInt(int intValue)
{
    return MetaEnumUtil::fromInt<Value>(intValue, Undefined, VUDOV_LOGGER_HERE, "Unexpected intValue:");
}

QString UserPropertyKey::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(int(m_value), VUDOV_LOGGER_HERE);
}

const QVector<UserPropertyKey> &UserPropertyKey::values()
{
    static const QVector<UserPropertyKey> all = MetaEnumUtil::values<Value, UserPropertyKey>();
    return all;
}
