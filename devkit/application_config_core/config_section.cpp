/*
 * Keeps typed settings sections in an owning collection, at most one per class name, and writes
 * single sections into such a collection or out as XML. Applying a section takes a copy of the
 * store's current sections, overwrites the matching one in that copy and hands the whole copy back
 * to the store. Copying, assigning and merging clone the sections, so two collections do not share
 * a pointer.
 */
#include "application_config_core/config_section.h"

#include "application_config_core/application_config.h"
#include "application_config_core/config_sections.h"
#include "vudov_core/xml_content.h"

#include <QDebug>

#include <algorithm>

ConfigSection::ConfigSection(const QString &name)
    : m_name(name)
{
}

ConfigSection::~ConfigSection() = default;

void ConfigSection::applyTo(ApplicationConfig *config) const
{
    ConfigSections copy = config->commonConfigSections();
    assignTo(&copy);
    config->setCommonConfigSections(copy);
}

// The target must already hold a section of this class. Otherwise a critical line is logged and
// the target stays unchanged, so applyTo then hands the store the same values it already had.
void ConfigSection::assignTo(ConfigSections *sections) const
{
    ConfigSection *section = sections->find(configSectionClassName());
    if (section == nullptr) {
        qCritical().noquote()
            << "ConfigSection type is not registered: " + configSectionClassName()
                   + ". Use ApplicationConfig::register* methods to register this ConfigSection type.";
        return;
    }
    section->assign(*this);
}

void ConfigSection::writeXml(XmlContent *xml) const
{
    xml->openTag(QStringLiteral("subsystem-config"));
    toStringMap().writeXml(xml);
    xml->closeTag();
}

namespace {

bool byClassName(const ConfigSection *a, const ConfigSection *b)
{
    return a->configSectionClassName() < b->configSectionClassName();
}

} // namespace

// Duplicates are checked against the sections accepted so far, before sorting, so the first of a
// class in the caller's order wins: of three sections of one class with ports 2, 1 and 2, the
// leading one stays and the other two are deleted.
ConfigSections::ConfigSections(const QList<ConfigSection *> &sections)
{
    for (ConfigSection *section : sections) {
        if (find(section->configSectionClassName()) != nullptr) {
            delete section;
            continue;
        }
        m_sections.append(section);
    }
    std::stable_sort(m_sections.begin(), m_sections.end(), byClassName);
}

ConfigSections::ConfigSections(const ConfigSections &other)
{
    for (const ConfigSection *section : other.m_sections)
        m_sections.append(section->clone());
}

ConfigSections &ConfigSections::operator=(const ConfigSections &other)
{
    // Without this check clear() would delete the very sections the loop is about to clone.
    if (this == &other)
        return *this;
    clear();
    for (const ConfigSection *section : other.m_sections)
        m_sections.append(section->clone());
    return *this;
}

ConfigSections::~ConfigSections()
{
    clear();
}

void ConfigSections::clear()
{
    qDeleteAll(m_sections);
    m_sections.clear();
}

bool ConfigSections::operator==(const ConfigSections &other) const
{
    if (m_sections.size() != other.m_sections.size())
        return false;
    // Both lists are ordered by class name, so equal sets match index by index. The names are
    // compared first because equals() needs a section of the same class.
    for (int i = 0; i < m_sections.size(); ++i) {
        const ConfigSection *mine = m_sections.at(i);
        const ConfigSection *theirs = other.m_sections.at(i);
        if (mine->configSectionClassName() != theirs->configSectionClassName() || !mine->equals(*theirs))
            return false;
    }
    return true;
}

// The result stays owned by the collection and dies with clear(), which assignment also runs.
ConfigSection *ConfigSections::find(const QString &configSectionClassName) const
{
    for (ConfigSection *section : m_sections) {
        if (section->configSectionClassName() == configSectionClassName)
            return section;
    }
    return nullptr;
}

ConfigSections ConfigSections::merged(const ConfigSections &base, const ConfigSections &extra)
{
    QList<ConfigSection *> sections;
    for (const ConfigSection *section : base.m_sections)
        sections.append(section->clone());
    for (const ConfigSection *section : extra.m_sections) {
        if (base.find(section->configSectionClassName()) == nullptr)
            sections.append(section->clone());
    }
    // The constructor takes over the clones and puts them in order.
    return ConfigSections(sections);
}

void ConfigSections::writeXml(XmlContent *xml) const
{
    xml->openTag(QStringLiteral("config-sections"));
    for (const ConfigSection *section : m_sections)
        section->writeXml(xml);
    xml->closeTag();
}
