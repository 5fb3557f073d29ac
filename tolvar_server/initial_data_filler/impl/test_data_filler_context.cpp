/*
 * Holds the state shared by the test-data steps and prepares the password hashes they store.
 * resolvePasswords() has to succeed before passwordOf() is used, since both entries are empty
 * until then.
 */
#include "initial_data_filler/impl/test_data_filler_context.h"

#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/user.h"

#include <QDebug>

#include <cstdlib>

namespace initial_data_filler_impl {

TestDataFillerContext::TestDataFillerContext(const QString &testDataDir, Engine *engine)
    : QObject(nullptr)
    , m_testDataDir(testDataDir)
    , m_engine(engine)
{
    // The folder is checked first, so that a wrong path is reported as such and not as an
    // unreadable configuration file.
    if (!m_testDataDir.exists()) {
        qCritical() << "Test data dir not found:" << m_testDataDir.absolutePath();
        std::exit(1);
    }
    m_config = TestDataFillerConfig::fromJsonConfigFile(
        m_testDataDir.filePath(QString::fromLatin1(TestDataFillerConfig::FileName)));
}

bool TestDataFillerContext::resolvePasswords(const TolvarServerSettings &settings)
{
    const QString admin = QString::fromLatin1(AdminUserName);
    const QString generatedUsers = QString::fromLatin1(GeneratedUsersKey);
    QMap<QString, TolvarServerSettings::InitialAccountPassword> passwords;
    // On failure both stored passwords keep their previous values.
    if (!settings.initialAccountPasswords({admin, generatedUsers}, &passwords))
        return false;
    const auto storedForm = [](const TolvarServerSettings::InitialAccountPassword &password) {
        return AccountPassword {PasswordHash::make(User::passwordHashFromPassword(password.m_password)),
                                password.m_isGenerated};
    };
    m_adminPassword = storedForm(passwords.value(admin));
    m_generatedUsersPassword = storedForm(passwords.value(generatedUsers));
    return true;
}

// The match is exact and case-sensitive: "admin2" or "Admin" gets the password of the generated
// users.
const TestDataFillerContext::AccountPassword &TestDataFillerContext::passwordOf(const QString &userName) const
{
    return userName == QLatin1String(AdminUserName) ? m_adminPassword : m_generatedUsersPassword;
}

} // namespace initial_data_filler_impl
