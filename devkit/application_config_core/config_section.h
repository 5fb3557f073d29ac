#pragma once

#include "application_config_core/string_to_string_serial_map.h"

#include <QString>

class ApplicationConfig;
class ConfigSections;
class XmlContent;

// One typed group of settings, identified inside ConfigSections by its class
// name and stored under its section name. A subclass constructor sets the
// name, then calls its own fromStringMap with an empty map, so the defaults
// are written in one place.
class ConfigSection {
public:
    explicit ConfigSection(const QString &name);
    virtual ~ConfigSection();

    virtual StringToStringSerialMap toStringMap() const = 0;
    // Every field from the map; a missing or unreadable key gives its default.
    virtual void fromStringMap(const StringToStringSerialMap &map) = 0;
    virtual QString configSectionClassName() const = 0;
    virtual ConfigSection *clone() const = 0;
    // `other` is of the same class.
    virtual bool equals(const ConfigSection &other) const = 0;
    virtual void assign(const ConfigSection &other) = 0;

    QString name() const { return m_name; }

    // Stores this section's values in the store (saved at once, announced a
    // turn later).
    void applyTo(ApplicationConfig *config) const;
    void assignTo(ConfigSections *sections) const;
    void writeXml(XmlContent *xml) const;

protected:
    ConfigSection(const ConfigSection &) = default;
    ConfigSection &operator=(const ConfigSection &) = default;

private:
    QString m_name;
};
