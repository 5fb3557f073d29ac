#include "persistent_data_entities/client_os_type.h"

#include <QDebug>

// These lines carry the category only, without source position.
ClientOsType ClientOsType::fromInt(int value)
{
    switch (value) {
    case Unknown:
    case Windows:
    case MacOS:
    case LinuxDesktop:
    case Android:
    case iOS:
        return ClientOsType(static_cast<Value>(value));
    }
    QMessageLogger(nullptr, 0, nullptr).critical() << "Unexpected intValue:" << value;
    return ClientOsType(Unknown);
}

QString ClientOsType::name() const
{
    switch (m_value) {
    case Unknown:
        return QStringLiteral("Unknown");
    case Windows:
        return QStringLiteral("Windows");
    case MacOS:
        return QStringLiteral("MacOS");
    case LinuxDesktop:
        return QStringLiteral("LinuxDesktop");
    case Android:
        return QStringLiteral("Android");
    case iOS:
        return QStringLiteral("iOS");
    }
    QMessageLogger(nullptr, 0, nullptr).critical() << "Unexpected m_value:" << int(m_value);
    return QString::number(int(m_value));
}
