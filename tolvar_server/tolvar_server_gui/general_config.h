#pragma once

#include "application_config_core/config_section.h"

class ConfigSections;

// Window and tray behaviour of the control panel.
class GeneralConfig : public ConfigSection {
public:
    GeneralConfig();

    static const QString &className();
    // The section of this class in the sections; a shared default one (and a
    // critical line) when there is none.
    static GeneralConfig getFrom(const ConfigSections &sections);

    StringToStringSerialMap toStringMap() const override;
    void fromStringMap(const StringToStringSerialMap &map) override;
    QString configSectionClassName() const override;
    ConfigSection *clone() const override;
    bool equals(const ConfigSection &other) const override;
    void assign(const ConfigSection &other) override;

    bool m_startAtSystemStartup = false;
    bool m_startMinimized = false;
    bool m_closeToTray = true;
    bool m_showCloseToTrayNotification = true;
};
