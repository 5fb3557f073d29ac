#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "persistent_data_entities/directory_field_mapping.h"
#include "vudov_core/host_port.h"

// The directory (LDAP) server the server authenticates against and
// synchronises users from. Stored as a plain ArgList of the fields in a fixed
// order: changing the order or the tags makes stored settings unreadable.
class DirectoryServerOptions {
public:
    static constexpr quint16 DefaultPort = 636;
    static constexpr qint64 DefaultUserSyncIntervalInMillis = 3600000;

    DirectoryServerOptions() = default;
    DirectoryServerOptions(bool isDirectoryServerEnabled, const HostPort &hostPort, bool isSslEnabled,
                           const QString &adminDn, const QString &adminPassword, const QString &baseDnForUserAuth,
                           const QString &attrNameForUserAuth, bool isUserSyncEnabled, qint64 userSyncIntervalInMillis,
                           const DirectoryFieldMapping &fieldMapping);

    static const DirectoryServerOptions &defaultOptions();

    bool isNull() const { return m_isNull; }
    bool isDirectoryServerEnabled() const { return m_isDirectoryServerEnabled; }
    const HostPort &hostPort() const { return m_hostPort; }
    bool isSslEnabled() const { return m_isSslEnabled; }
    const QString &adminDn() const { return m_adminDn; }
    const QString &adminPassword() const { return m_adminPassword; }
    const QString &baseDnForUserAuth() const { return m_baseDnForUserAuth; }
    const QString &attrNameForUserAuth() const { return m_attrNameForUserAuth; }
    bool isUserSyncEnabled() const { return m_isUserSyncEnabled; }
    qint64 userSyncIntervalInMillis() const { return m_userSyncIntervalInMillis; }
    const DirectoryFieldMapping &fieldMapping() const { return m_fieldMapping; }

    // The null record writes zero bytes.
    QByteArray toByteArray() const;
    // Zero bytes give the null record silently; unreadable bytes give it after
    // one critical line.
    static DirectoryServerOptions fromByteArray(const QByteArray &bytes);

    // Without the admin password.
    QString toString() const;

private:
    bool m_isNull = true;
    bool m_isDirectoryServerEnabled = false;
    HostPort m_hostPort;
    bool m_isSslEnabled = false;
    QString m_adminDn;
    QString m_adminPassword;
    QString m_baseDnForUserAuth;
    QString m_attrNameForUserAuth;
    bool m_isUserSyncEnabled = false;
    qint64 m_userSyncIntervalInMillis = 0;
    DirectoryFieldMapping m_fieldMapping;
};
