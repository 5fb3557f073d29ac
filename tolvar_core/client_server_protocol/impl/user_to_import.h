#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

#include "persistent_data_entities/user_properties.h"
#include "persistent_data_entities/user_status.h"

namespace client_server_protocol_impl {

// One user of an import list: the account to create, its initial password in
// clear text (the importer stores only its hash), and the rooms to join and
// to moderate. It has no toString, so the password can reach no log line.
class UserToImport {
public:
    // The null record: no user.
    UserToImport() = default;
    UserToImport(const QString &userName, const QString &password, UserStatus status, bool isAdmin,
                 const UserProperties &properties, const QVector<qint64> &roomIdsToJoin,
                 const QVector<qint64> &roomIdsToModerate);

    bool isNull() const { return m_isNull; }
    const QString &userName() const { return m_userName; }
    const QString &password() const { return m_password; }
    UserStatus status() const { return m_status; }
    bool isAdmin() const { return m_isAdmin; }
    const UserProperties &properties() const { return m_properties; }
    const QVector<qint64> &roomIdsToJoin() const { return m_roomIdsToJoin; }
    const QVector<qint64> &roomIdsToModerate() const { return m_roomIdsToModerate; }

    // Empty bytes for the null record, else an ArgList [String user name,
    // String password, Int8 status, Bool admin, ByteArray properties,
    // Int64Vector rooms to join, Int64Vector rooms to moderate].
    QByteArray toByteArray() const;

private:
    bool m_isNull = true;
    QString m_userName;
    QString m_password;
    UserStatus m_status;
    bool m_isAdmin = false;
    UserProperties m_properties;
    QVector<qint64> m_roomIdsToJoin;
    QVector<qint64> m_roomIdsToModerate;
};

using UserToImportList = QList<UserToImport>;

} // namespace client_server_protocol_impl
