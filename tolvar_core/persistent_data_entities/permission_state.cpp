#include "persistent_data_entities/permission_state.h"

#include <QDebug>

PermissionState PermissionState::fromInt(int intValue)
{
    switch (intValue) {
    case Denied:
    case Granted:
    case Inherited:
        return PermissionState(Value(intValue));
    default:
        break;
    }
    qCritical() << "Unexpected intValue:" << intValue;
    return PermissionState(Inherited);
}

QString PermissionState::name() const
{
    switch (m_value) {
    case Denied:
        return QStringLiteral("Denied");
    case Granted:
        return QStringLiteral("Granted");
    case Inherited:
        return QStringLiteral("Inherited");
    default:
        break;
    }
    qCritical() << "Unexpected m_value:" << int(m_value);
    return QString::number(m_value);
}

const QVector<PermissionState> &PermissionState::values()
{
    static const QVector<PermissionState> all{Denied, Granted, Inherited};
    return all;
}

PermissionState PermissionState::overriddenBy(PermissionState other) const
{
    return other.m_value == Inherited ? *this : other;
}
