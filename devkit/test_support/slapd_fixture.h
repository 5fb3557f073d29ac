#pragma once

#include <QString>

#include <memory>

#include "test_support/test_peer.h"

namespace test_support {

// A real slapd for directory tests, on two free loopback ports: plain LDAP
// on port() and LDAPS on tlsPort(), with the test CA's server certificate.
// Its configuration (cn=config) and database live in the peer's temporary
// folder, loaded with slapadd; the packaged instance plays no part, and
// nothing needs root.
//
// The database has the suffix below with "ou=people" under it and the users
// of usersLdif(); every user and the root DN have passwords made for the run.
// The schema adds thumbnailPhoto, department and a free-text birthDate to
// inetOrgPerson entries through the auxiliary class tolvarTestPerson.
//
//   SlapdFixture slapd;
//   QVERIFY2(slapd.start(), qPrintable(slapd.errorString()));
class SlapdFixture {
public:
    static constexpr int ToolTimeoutMs = 30000;

    SlapdFixture();
    ~SlapdFixture();
    SlapdFixture(const SlapdFixture &) = delete;
    SlapdFixture &operator=(const SlapdFixture &) = delete;

    // False when /usr/sbin/slapd or /usr/sbin/slapadd is not installed.
    static bool isInstalled();

    // The users LDIF loaded on start: "{suffix}" and "{password}" are
    // replaced by suffix() and the hashed userPassword().
    void setUsersLdif(const QString &ldif);
    static QString defaultUsersLdif();

    // Writes the configuration, loads it and the users, starts slapd and
    // waits until the plain port accepts.
    bool start();
    // SIGTERM, then SIGKILL.
    void stop();
    QString errorString() const { return m_errorString; }

    QString host() const { return m_peer.host(); }
    quint16 port() const { return m_peer.port(); }
    quint16 tlsPort() const { return m_tlsPort; }

    static QString suffix() { return QStringLiteral("dc=tolvar,dc=test"); }
    static QString peopleDn() { return QStringLiteral("ou=people,") + suffix(); }
    static QString rootDn() { return QStringLiteral("cn=admin,") + suffix(); }
    QString rootPassword() const { return m_rootPassword; }
    // The password of every user of the users LDIF.
    QString userPassword() const { return m_userPassword; }
    static QString userDn(const QString &uid) { return QStringLiteral("uid=%1,").arg(uid) + peopleDn(); }

    TestPeer &peer() { return m_peer; }

private:
    bool runTool(const QString &program, const QStringList &arguments);
    bool writeFile(const QString &path, const QString &text);

    TestPeer m_peer;
    quint16 m_tlsPort = 0;
    QString m_rootPassword;
    QString m_userPassword;
    QString m_usersLdif;
    QString m_errorString;
};

} // namespace test_support
