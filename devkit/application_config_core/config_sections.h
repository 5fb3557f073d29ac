#pragma once

#include <QList>
#include <QString>

class ConfigSection;
class XmlContent;

// An owning list of sections, at most one per class name, ordered by class
// name. Copies clone every section.
class ConfigSections {
public:
    ConfigSections() = default;
    // Takes ownership; a later section of a class already present is deleted.
    explicit ConfigSections(const QList<ConfigSection *> &sections);
    ConfigSections(const ConfigSections &other);
    ConfigSections &operator=(const ConfigSections &other);
    ~ConfigSections();

    bool operator==(const ConfigSections &other) const;
    bool operator!=(const ConfigSections &other) const { return !(*this == other); }

    ConfigSection *find(const QString &configSectionClassName) const;
    const QList<ConfigSection *> &sections() const { return m_sections; }

    // Clones of the base, and of the extra's sections whose class the base
    // lacks, ordered by class name.
    static ConfigSections merged(const ConfigSections &base, const ConfigSections &extra);

    void writeXml(XmlContent *xml) const;

private:
    void clear();

    QList<ConfigSection *> m_sections;
};
