#include "test_support/slapd_fixture.h"

#include "test_support/test_ca.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

namespace test_support {

namespace {

const char SlapdPath[] = "/usr/sbin/slapd";
const char SlapaddPath[] = "/usr/sbin/slapadd";

// cn=config for one instance; {name} fields are filled in by start().
const char ConfigTemplate[] = R"(dn: cn=config
objectClass: olcGlobal
cn: config
olcPidFile: {dir}/slapd.pid
olcArgsFile: {dir}/slapd.args
olcTLSCACertificateFile: {ca}
olcTLSCertificateFile: {cert}
olcTLSCertificateKeyFile: {key}

dn: cn=module{0},cn=config
objectClass: olcModuleList
cn: module{0}
olcModulePath: /usr/lib/ldap
olcModuleLoad: back_mdb

dn: cn=schema,cn=config
objectClass: olcSchemaConfig
cn: schema

include: file:///etc/ldap/schema/core.ldif

include: file:///etc/ldap/schema/cosine.ldif

include: file:///etc/ldap/schema/inetorgperson.ldif

dn: cn=tolvartest,cn=schema,cn=config
objectClass: olcSchemaConfig
cn: tolvartest
olcAttributeTypes: ( 1.3.6.1.4.1.55555.1.1 NAME 'thumbnailPhoto'
  SYNTAX 1.3.6.1.4.1.1466.115.121.1.40 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.55555.1.2 NAME 'department'
  EQUALITY caseIgnoreMatch SUBSTR caseIgnoreSubstringsMatch
  SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 )
olcAttributeTypes: ( 1.3.6.1.4.1.55555.1.3 NAME 'birthDate'
  EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
olcObjectClasses: ( 1.3.6.1.4.1.55555.2.1 NAME 'tolvarTestPerson' SUP top
  AUXILIARY MAY ( thumbnailPhoto $ department $ birthDate ) )

dn: olcDatabase={-1}frontend,cn=config
objectClass: olcDatabaseConfig
objectClass: olcFrontendConfig
olcDatabase: {-1}frontend

dn: olcDatabase={0}config,cn=config
objectClass: olcDatabaseConfig
olcDatabase: {0}config
olcAccess: {0}to * by * none

dn: olcDatabase={1}mdb,cn=config
objectClass: olcDatabaseConfig
objectClass: olcMdbConfig
olcDatabase: {1}mdb
olcDbDirectory: {dir}/data
olcDbMaxSize: 67108864
olcSuffix: {suffix}
olcRootDN: {rootdn}
olcRootPW: {rootpw}
olcAccess: {0}to attrs=userPassword by self write by anonymous auth by * none
olcAccess: {1}to * by users write by * read
)";

// Parents stand before their children. The dc value is fixed text, so it has to agree with the
// first part of suffix().
const char DefaultUsers[] = R"(dn: {suffix}
objectClass: dcObject
objectClass: organization
dc: tolvar
o: Tolvar Test

dn: ou=people,{suffix}
objectClass: organizationalUnit
ou: people

dn: uid=alice,ou=people,{suffix}
objectClass: inetOrgPerson
objectClass: tolvarTestPerson
uid: alice
cn: Alice Example
givenName: Alice
sn: Example
mail: alice@example.test
title: Engineer
department: Research
birthDate: 19800131000000Z
userPassword: {password}

dn: uid=bob,ou=people,{suffix}
objectClass: inetOrgPerson
objectClass: tolvarTestPerson
uid: bob
cn: Bob Example
sn: Example
mail: bob@example.test
department: Sales
userPassword: {password}
)";

// Sixteen random bytes, filled as four 32-bit words, give 22 characters of URL-style base64
// without padding.
QString randomPassword()
{
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The salted SHA-1 form slapd checks, so no password stands in the files.
QString sshaHash(const QString &password)
{
    QByteArray salt(8, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    // The salt follows the password in the hash and the digest in the result, where slapd finds it
    // again: 20 + 8 = 28 bytes, or 40 base64 characters.
    const QByteArray digest = QCryptographicHash::hash(password.toUtf8() + salt, QCryptographicHash::Sha1);
    return QStringLiteral("{SSHA}") + QString::fromLatin1((digest + salt).toBase64());
}

} // namespace

// The TLS port and both passwords are drawn once per fixture, so they are known before start() and
// stay the same afterwards.
SlapdFixture::SlapdFixture()
    : m_tlsPort(TestPeer::freePort())
    , m_rootPassword(randomPassword())
    , m_userPassword(randomPassword())
    , m_usersLdif(QString::fromUtf8(DefaultUsers))
{
}

SlapdFixture::~SlapdFixture()
{
    stop();
}

// Both programs are needed: slapadd loads the data that slapd then serves.
bool SlapdFixture::isInstalled()
{
    return QFileInfo(QString::fromLatin1(SlapdPath)).isExecutable()
           && QFileInfo(QString::fromLatin1(SlapaddPath)).isExecutable();
}

// Takes effect at the next start(). The text may use {suffix} and {password}, which are filled in
// there.
void SlapdFixture::setUsersLdif(const QString &ldif)
{
    m_usersLdif = ldif;
}

// The template as it stands, with its fields unfilled, so a test can extend it and pass it to
// setUsersLdif().
QString SlapdFixture::defaultUsersLdif()
{
    return QString::fromUtf8(DefaultUsers);
}

bool SlapdFixture::writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) {
        m_errorString = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool SlapdFixture::runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // Merged, so that the error text below includes what the tool wrote to standard error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // waitForFinished() is false for a program that did not start as well as for a timeout;
    // errorString() tells them apart. A tool still running then is killed when process is
    // destroyed.
    if (!process.waitForFinished(ToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        m_errorString = QStringLiteral("%1 %2 failed: %3 %4")
                            .arg(program, arguments.join(QLatin1Char(' ')), process.errorString(),
                                 QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

bool SlapdFixture::start()
{
    // Removes the reason left by an earlier attempt.
    m_errorString.clear();
    if (!isInstalled()) {
        m_errorString = QStringLiteral("slapd is not installed (scripts/bootstrap installs it)");
        return false;
    }
    const TestCa &ca = TestCa::instance();
    if (!ca.isValid()) {
        m_errorString = ca.errorString();
        return false;
    }
    // The two ports are picked independently, so they may coincide; 0 means that none was found.
    if (m_tlsPort == 0 || m_tlsPort == m_peer.port()) {
        m_errorString = QStringLiteral("no second free port on 127.0.0.1");
        return false;
    }
    const QDir dir(m_peer.folder());
    const QString configDir = dir.filePath(QStringLiteral("slapd.d"));
    if (!dir.mkpath(QStringLiteral("slapd.d")) || !dir.mkpath(QStringLiteral("data"))) {
        m_errorString = QStringLiteral("cannot make folders in %1").arg(dir.path());
        return false;
    }

    // Fields are replaced by their full names, which leaves the ordering numbers of cn=config,
    // such as {0} and {-1}, untouched.
    QString config = QString::fromUtf8(ConfigTemplate);
    config.replace(QLatin1String("{dir}"), dir.path());
    config.replace(QLatin1String("{ca}"), ca.caCertificatePath());
    config.replace(QLatin1String("{cert}"), ca.serverCertificatePath());
    config.replace(QLatin1String("{key}"), ca.serverKeyPath());
    config.replace(QLatin1String("{suffix}"), suffix());
    config.replace(QLatin1String("{rootdn}"), rootDn());
    config.replace(QLatin1String("{rootpw}"), sshaHash(m_rootPassword));
    QString users = m_usersLdif;
    users.replace(QLatin1String("{suffix}"), suffix());
    // One hash is made and put in for every {password}, so all these users share the password and
    // the salt.
    users.replace(QLatin1String("{password}"), sshaHash(m_userPassword));
    const QString configLdif = dir.filePath(QStringLiteral("config.ldif"));
    const QString usersLdif = dir.filePath(QStringLiteral("users.ldif"));
    if (!writeFile(configLdif, config) || !writeFile(usersLdif, users))
        return false;
    const QString slapadd = QString::fromLatin1(SlapaddPath);
    // Database 0 is the configuration itself. It has to be loaded first, because the second call
    // reads configDir to find the suffix and folder of database 1.
    if (!runTool(slapadd, {"-n", "0", "-F", configDir, "-l", configLdif})
        // Quick mode: no consistency checks and no sync per entry, so large
        // benchmark directories load in seconds.
        || !runTool(slapadd, {"-q", "-n", "1", "-F", configDir, "-l", usersLdif}))
        return false;

    // Only %1 is filled in here; {port} is passed on to m_peer as it stands.
    const QString urls = QStringLiteral("ldap://127.0.0.1:{port}/ ldaps://127.0.0.1:%1/").arg(m_tlsPort);
    // With -d slapd stays in the foreground, so the process that m_peer starts is the server
    // itself; level 0 adds no debug output.
    m_peer.setProgram(QString::fromLatin1(SlapdPath), {"-F", configDir, "-h", urls, "-d", "0"});
    if (!m_peer.start()) {
        m_errorString = m_peer.errorString();
        return false;
    }
    return true;
}

void SlapdFixture::stop()
{
    m_peer.stop();
}

} // namespace test_support
