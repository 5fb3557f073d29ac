/*
 * Holds settings as ordered text entries plus nested maps, and moves them to and from QSettings
 * groups and XML. Reads and writes by path peel off the part before the first slash and recurse
 * into the sub-map of that name until a plain key is left. The typed getters and setters are thin
 * layers over findValue and setValue, so numbers and flags are kept as text. Saving replaces the
 * whole group, while loading rebuilds the nesting from the slashes in the settings keys.
 */
#include "application_config_core/string_to_string_serial_map.h"

#include "vudov_core/string_util.h"
#include "vudov_core/xml_content.h"

#include <QDebug>
#include <QSettings>

namespace {

const QLatin1String TrueText("TRUE");
const QLatin1String FalseText("FALSE");

} // namespace

// The members start out empty, so the assignment can do the whole deep copy.
StringToStringSerialMap::StringToStringSerialMap(const StringToStringSerialMap &other)
{
    *this = other;
}

StringToStringSerialMap &StringToStringSerialMap::operator=(const StringToStringSerialMap &other)
{
    // Assigning a map to itself would otherwise clear the sub-maps before they are copied.
    if (this == &other)
        return *this;
    m_entries = other.m_entries;
    m_subMaps.clear();
    // Sub-maps are owned: a copy must not share them.
    for (const auto &subMap : other.m_subMaps)
        m_subMaps.append({subMap.first, std::make_shared<StringToStringSerialMap>(*subMap.second)});
    return *this;
}

StringToStringSerialMap::~StringToStringSerialMap() = default;

// For "a/c/d" the search goes to sub-map "a" with "c/d", then to "c" with "d". Names are compared
// case-sensitively, and a failed search leaves *out untouched.
bool StringToStringSerialMap::findValue(const QString &path, QString *out) const
{
    const int slash = path.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        const StringToStringSerialMap *subMap = findSubMap(path.left(slash));
        return subMap != nullptr && subMap->findValue(path.mid(slash + 1), out);
    }
    for (const Entry &entry : m_entries) {
        if (entry.first == path) {
            *out = entry.second;
            return true;
        }
    }
    return false;
}

QString StringToStringSerialMap::stringValue(const QString &path, const QString &defaultValue) const
{
    QString value;
    return findValue(path, &value) ? value : defaultValue;
}

bool StringToStringSerialMap::boolValue(const QString &path, bool defaultValue) const
{
    QString text;
    if (!findValue(path, &text))
        return defaultValue;
    // Upper-casing after trimming lets hand-edited texts such as " true " or "false" match the two
    // stored forms.
    const QString normalized = text.trimmed().toUpper();
    if (normalized == TrueText)
        return true;
    if (normalized == FalseText)
        return false;
    qCritical() << "Invalid strValue:" << text << "; TRUE or FALSE expected.";
    return defaultValue;
}

quint16 StringToStringSerialMap::quint16Value(const QString &path, quint16 defaultValue) const
{
    QString text;
    if (!findValue(path, &text))
        return defaultValue;
    quint16 value = 0;
    // Surrounding spaces are dropped before parsing, so " 65535 " gives 65535, while "65536" does
    // not fit, is logged and gives the default.
    if (StringUtil::toUInt16(text.trimmed(), &value, 10))
        return value;
    qCritical() << "Cannot parse string" << text << "as "
                << "quint16"
                << " (found by name" << path << "); Default value will be returned:" << defaultValue << ".";
    return defaultValue;
}

// Sub-maps missing on the way are created by subMap(), so setting "a/b" in an empty map also
// creates "a".
void StringToStringSerialMap::setValue(const QString &path, const QString &value)
{
    const int slash = path.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        subMap(path.left(slash)).setValue(path.mid(slash + 1), value);
        return;
    }
    // A known key is overwritten in place and keeps its position, so there is one entry per key.
    for (Entry &entry : m_entries) {
        if (entry.first == path) {
            entry.second = value;
            return;
        }
    }
    m_entries.append({path, value});
}

void StringToStringSerialMap::setBool(const QString &path, bool value)
{
    setValue(path, value ? TrueText : FalseText);
}

void StringToStringSerialMap::setQuint16(const QString &path, quint16 value)
{
    setValue(path, QString::number(value));
}

StringToStringSerialMap &StringToStringSerialMap::subMap(const QString &name)
{
    for (const auto &subMap : m_subMaps) {
        if (subMap.first == name)
            return *subMap.second;
    }
    m_subMaps.append({name, std::make_shared<StringToStringSerialMap>()});
    // The sub-map lives on the heap behind its pointer, so this reference stays valid when further
    // sub-maps are appended. It ends when the owning map is assigned to or destroyed.
    return *m_subMaps.last().second;
}

// Unlike subMap(), this adds nothing, so looking up a missing path leaves the map as it was.
const StringToStringSerialMap *StringToStringSerialMap::findSubMap(const QString &name) const
{
    for (const auto &subMap : m_subMaps) {
        if (subMap.first == name)
            return subMap.second.get();
    }
    return nullptr;
}

// Entries come before sub-maps whatever the order they were set in: "a/b" set before "k" is still
// written after it.
void StringToStringSerialMap::writeXml(XmlContent *xml) const
{
    for (const Entry &entry : m_entries)
        xml->addTextTag(entry.first, entry.second);
    for (const auto &subMap : m_subMaps) {
        xml->openTag(subMap.first);
        subMap.second->writeXml(xml);
        xml->closeTag();
    }
}

StringToStringSerialMap StringToStringSerialMap::readFromSettings(QSettings *settings, const QString &group)
{
    StringToStringSerialMap map;
    settings->beginGroup(group);
    // allKeys() also lists the keys of nested groups, relative to the current one, as in
    // "sub/m_deep". setValue() splits them at the slash and so restores the sub-maps.
    const QStringList keys = settings->allKeys();
    for (const QString &key : keys)
        map.setValue(key, settings->value(key).toString());
    settings->endGroup();
    return map;
}

// Works relative to the group already open in the settings, so each beginGroup needs its endGroup
// before the next sub-map is written.
void StringToStringSerialMap::writeGroup(QSettings *settings) const
{
    for (const Entry &entry : m_entries)
        settings->setValue(entry.first, entry.second);
    for (const auto &subMap : m_subMaps) {
        settings->remove(subMap.first);
        settings->beginGroup(subMap.first);
        subMap.second->writeGroup(settings);
        settings->endGroup();
    }
}

void StringToStringSerialMap::writeToSettings(const QString &group, const StringToStringSerialMap &map,
                                              QSettings *settings)
{
    // Removing the group first drops keys the section no longer writes.
    settings->remove(group);
    settings->beginGroup(group);
    map.writeGroup(settings);
    settings->endGroup();
}
