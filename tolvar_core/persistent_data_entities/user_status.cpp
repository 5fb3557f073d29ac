#include "persistent_data_entities/user_status.h"

#include <QDebug>

UserStatus UserStatus::fromInt(int intValue)
{
    switch (intValue) {
    case Active:
    case Suspended:
    case DeletionInProgress:
        return UserStatus(Value(intValue));
    default:
        break;
    }
    qCritical() << "Unexpected intValue:" << intValue;
    return UserStatus(Suspended);
}

QString UserStatus::name() const
{
    switch (m_value) {
    case Active:
        return QStringLiteral("Active");
    case Suspended:
        return QStringLiteral("Suspended");
    case DeletionInProgress:
        return QStringLiteral("DeletionInProgress");
    default:
        break;
    }
    qCritical() << "Unexpected m_value:" << int(m_value);
    return QString::number(m_value);
}

const QVector<UserStatus> &UserStatus::values()
{
    static const QVector<UserStatus> all{Active, Suspended, DeletionInProgress};
    return all;
}

bool UserStatus::isTransitionAllowed(Value newValue) const
{
    switch (newValue) {
    case Active:
        return m_value == Suspended;
    case Suspended:
        return m_value == Active || m_value == DeletionInProgress;
    case DeletionInProgress:
        // Also from a status built from a bad number: deleting is always safe.
        return m_value != DeletionInProgress;
    default:
        break;
    }
    qCritical() << "Unexpected newValue:" << int(newValue);
    return false;
}
