/*
 * Holds the control panel's general flags as public members, with the overrides that store, load,
 * compare and copy them. Callers change a copy from getFrom, and applyTo puts it back.
 */
#pragma once

#include "application_config_core/typed_config_section.h"

// Window and tray behaviour of the control panel.
class GeneralConfig : public TypedConfigSection<GeneralConfig> {
public:
    static constexpr const char *ClassName = "GeneralConfig";

    GeneralConfig();

    StringToStringSerialMap toStringMap() const override;
    void fromStringMap(const StringToStringSerialMap &map) override;
    bool equals(const ConfigSection &other) const override;
    void assign(const ConfigSection &other) override;

    // The constructor overwrites these values with the defaults in fromStringMap, so a default has
    // to be changed there too.
    bool m_startAtSystemStartup = false;
    bool m_startMinimized = false;
    bool m_closeToTray = true;
    bool m_showCloseToTrayNotification = true;
};
