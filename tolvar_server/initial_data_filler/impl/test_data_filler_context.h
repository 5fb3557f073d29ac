#pragma once

#include "initial_data_filler/impl/test_data_filler_config.h"
#include "tolvar_server_core/tolvar_server_settings.h"

#include <QDir>
#include <QObject>

class Engine;

namespace initial_data_filler_impl {

// What the test-data steps share: the folder, the engine and the amounts.
class TestDataFillerContext : public QObject {
    Q_OBJECT

public:
    // Ends the process with exit code 1 when the folder does not exist or
    // its configuration cannot be read.
    TestDataFillerContext(const QString &testDataDir, Engine *engine);

    // The stored form of a generated account's password, derived once and
    // shared by every account that has that password.
    struct AccountPassword {
        QString m_passwordHash;
        bool m_isGenerated = false;
    };

    static constexpr char AdminUserName[] = "admin";
    // The key of the password that every generated account but "admin" takes.
    static constexpr char GeneratedUsersKey[] = "generatedUsers";

    // Resolves the two passwords through the settings (a missing one is
    // generated into the passwords file). False (logged) when that file
    // cannot be written.
    bool resolvePasswords(const TolvarServerSettings &settings);
    const AccountPassword &passwordOf(const QString &userName) const;

    QDir m_testDataDir;
    Engine *m_engine;
    TestDataFillerConfig m_config;
    AccountPassword m_adminPassword;
    AccountPassword m_generatedUsersPassword;
};

} // namespace initial_data_filler_impl
