#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include "persistent_data_entities/user_property_key.h"

// Which directory (LDAP) attribute fills which profile field, and which holds
// the picture (UserAvatar). An empty attribute name: not taken from the directory.
class DirectoryFieldMapping {
public:
    // The fourteen mappable keys, each with an empty attribute name.
    DirectoryFieldMapping();

    static DirectoryFieldMapping defaultMapping();

    // Adds the key when it is absent.
    void insert(UserPropertyKey key, const QString &attributeName);
    // Empty when the key is absent.
    QString attributeName(UserPropertyKey key) const;

    // An ArgList of Int16 key and String name pairs in ascending key order.
    QByteArray toByteArray() const;
    // Unreadable bytes give the default-constructed mapping after one critical line.
    static DirectoryFieldMapping fromByteArray(const QByteArray &bytes);

    QString toString() const;

    bool operator==(const DirectoryFieldMapping &other) const { return m_attributeNames == other.m_attributeNames; }
    bool operator!=(const DirectoryFieldMapping &other) const { return !(*this == other); }

private:
    // Keyed by the key's number, so the order is the number's.
    QMap<qint16, QString> m_attributeNames;
};
