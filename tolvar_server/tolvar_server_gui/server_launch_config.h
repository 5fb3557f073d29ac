#pragma once

#include "application_config_core/typed_config_section.h"

// How the control panel starts the server program.
class ServerLaunchConfig : public TypedConfigSection<ServerLaunchConfig> {
public:
    static constexpr const char *ClassName = "ServerLaunchConfig";

    ServerLaunchConfig();

    StringToStringSerialMap toStringMap() const override;
    void fromStringMap(const StringToStringSerialMap &map) override;
    bool equals(const ConfigSection &other) const override;
    void assign(const ConfigSection &other) override;

    QString m_listenHost;
    quint16 m_listenPort = 0;
    QString m_storageDir;
    // Passed to the server as they are; may hold its --password.
    QString m_otherOptions;
};
