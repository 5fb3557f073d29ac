#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class QSettings;
class XmlContent;

// An ordered map of strings with named sub-maps: the only form in which the
// settings sections are stored. A path "a/b/c" names the key "c" in the
// sub-map "b" of the sub-map "a".
class StringToStringSerialMap {
public:
    using Entry = QPair<QString, QString>;

    StringToStringSerialMap() = default;
    StringToStringSerialMap(const StringToStringSerialMap &other);
    StringToStringSerialMap &operator=(const StringToStringSerialMap &other);
    ~StringToStringSerialMap();

    bool findValue(const QString &path, QString *out) const;
    QString stringValue(const QString &path, const QString &defaultValue) const;
    // " true " reads as true; any text but TRUE/FALSE gives the default and a
    // critical line; a missing path gives the default silently.
    bool boolValue(const QString &path, bool defaultValue) const;
    quint16 quint16Value(const QString &path, quint16 defaultValue) const;

    void setValue(const QString &path, const QString &value);
    void setBool(const QString &path, bool value);
    void setQuint16(const QString &path, quint16 value);

    // The sub-map of that name, appended empty when there is none.
    StringToStringSerialMap &subMap(const QString &name);
    const StringToStringSerialMap *findSubMap(const QString &name) const;

    int entryCount() const { return m_entries.size(); }
    Entry entryAt(int index) const { return m_entries.at(index); }
    int subMapCount() const { return m_subMaps.size(); }
    QString subMapNameAt(int index) const { return m_subMaps.at(index).first; }

    void writeXml(XmlContent *xml) const;

    static StringToStringSerialMap readFromSettings(QSettings *settings, const QString &group);
    static void writeToSettings(const QString &group, const StringToStringSerialMap &map, QSettings *settings);

private:
    void writeGroup(QSettings *settings) const;

    QList<Entry> m_entries;
    QList<QPair<QString, std::shared_ptr<StringToStringSerialMap>>> m_subMaps;
};
