/*
 * Converts raw numbers to permission states and combines the values of two layers.
 */
#include "persistent_data_entities/permission_state.h"

#include "vudov_core/meta_enum_util.h"

PermissionState PermissionState::fromInt(int intValue)
{
    return MetaEnumUtil::fromInt<Value>(intValue, Inherited, VUDOV_LOGGER_HERE, "Unexpected intValue:");
}

QString PermissionState::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(int(m_value), VUDOV_LOGGER_HERE);
}

const QVector<PermissionState> &PermissionState::values()
{
    static const QVector<PermissionState> all {Denied, Granted, Inherited};
    return all;
}

// Denied overridden by Granted gives Granted; Denied overridden by Inherited stays Denied. Order
// matters: the more general layer is the one called on.
PermissionState PermissionState::overriddenBy(PermissionState other) const
{
    return other.m_value == Inherited ? *this : other;
}
