/*
 * Maps status numbers to values and names, and decides which status changes are permitted. Changes
 * are checked against the current value only; nothing here performs them.
 */
#include "persistent_data_entities/user_status.h"

#include <QDebug>

#include "vudov_core/meta_enum_util.h"

UserStatus UserStatus::fromInt(int intValue)
{
    return MetaEnumUtil::fromInt<Value>(intValue, Suspended, VUDOV_LOGGER_HERE, "Unexpected intValue:");
}

QString UserStatus::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(int(m_value), VUDOV_LOGGER_HERE);
}

const QVector<UserStatus> &UserStatus::values()
{
    static const QVector<UserStatus> all {Active, Suspended, DeletionInProgress};
    return all;
}

bool UserStatus::isTransitionAllowed(Value newValue) const
{
    // Staying in the same status is refused for each value. A user being deleted cannot become
    // Active directly: DeletionInProgress must first go to Suspended, then to Active.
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
