#include "persistent_data_entities/presence_status.h"

#include <QDebug>

// These lines carry the category only, without source position.
PresenceStatus PresenceStatus::fromInt(int value)
{
    switch (value) {
    case Undefined:
    case Offline:
    case Available:
    case Away:
    case BusyWorking:
    case Sleeping:
    case BusyMeeting:
        return PresenceStatus(static_cast<Value>(value));
    }
    QMessageLogger(nullptr, 0, nullptr).critical() << "Unexpected intValue:" << value;
    return PresenceStatus(Undefined);
}

QString PresenceStatus::name() const
{
    switch (m_value) {
    case Undefined:
        return QStringLiteral("Undefined");
    case Offline:
        return QStringLiteral("Offline");
    case Available:
        return QStringLiteral("Available");
    case Away:
        return QStringLiteral("Away");
    case BusyWorking:
        return QStringLiteral("BusyWorking");
    case Sleeping:
        return QStringLiteral("Sleeping");
    case BusyMeeting:
        return QStringLiteral("BusyMeeting");
    }
    QMessageLogger(nullptr, 0, nullptr).critical() << "Unexpected m_value:" << int(m_value);
    return QString::number(int(m_value));
}
