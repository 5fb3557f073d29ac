#pragma once

#include "application_config_core/config_section.h"

class ConfigSections;

// How the control panel starts the server program.
class ServerLaunchConfig : public ConfigSection {
public:
    ServerLaunchConfig();

    static const QString &className();
    static ServerLaunchConfig getFrom(const ConfigSections &sections);

    StringToStringSerialMap toStringMap() const override;
    void fromStringMap(const StringToStringSerialMap &map) override;
    QString configSectionClassName() const override;
    ConfigSection *clone() const override;
    bool equals(const ConfigSection &other) const override;
    void assign(const ConfigSection &other) override;

    QString m_listenHost;
    quint16 m_listenPort = 0;
    QString m_storageDir;
    // Passed to the server as they are; may hold its --password.
    QString m_otherOptions;
};
