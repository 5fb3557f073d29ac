#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "ldap/ldap_attribute.h"

class Engine;
class LdapClient;

// One connection to the configured directory server, authenticated with the
// given DN and password: it connects on creation and binds as soon as the
// connection is up. Owners follow the client's stateChanged themselves; the
// session only binds and logs. Lives on the main thread.
class DirectoryServerSession : public QObject {
    Q_OBJECT

public:
    DirectoryServerSession(Engine *engine, const QString &dn, const QString &password, QObject *parent = nullptr);

    // A child of the session: it goes with it.
    LdapClient *ldapClient() const { return m_ldapClient; }
    const QString &dn() const { return m_dn; }

    // The attributes of the entry found for the session's user.
    const QList<LdapAttribute> &ldapAttributes() const { return m_ldapAttributes; }
    void setLdapAttributes(const QList<LdapAttribute> &ldapAttributes);

private slots:
    void onClientStateChanged();

private:
    Engine *m_engine;
    QString m_dn;
    QString m_password;
    LdapClient *m_ldapClient;
    QList<LdapAttribute> m_ldapAttributes;
};
