/*
 * Carries out the create-admin and change-password options by way of the user engine. Each command
 * checks its input before it writes, and a rejected input ends it with a logged warning and false.
 * execute drops these results, so a rejected command does not keep the other one from running.
 */
#include "tolvar_server_app/src/command_line_args_handler.h"

#include "engine/engine.h"
#include "engine/tolvar_user_name_input_validator.h"
#include "engine/user_engine.h"
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/user.h"
#include "vudov_core/password_input_validator.h"

#include <QDateTime>
#include <QDebug>

namespace {

// Stored form of a password given on the command line.
QString storedPasswordHash(const QString &password)
{
    // Both commands get their hash here, in two steps: User derives a hash from the password, and
    // PasswordHash::make turns that into the form to store. Skipping either step in one command
    // would leave accounts with different stored forms.
    return PasswordHash::make(User::passwordHashFromPassword(password));
}

} // namespace

CommandLineArgsHandler::CommandLineArgsHandler(const CommandLineArgs &args)
    : m_args(args)
{
}

void CommandLineArgsHandler::execute(Engine *engine)
{
    if (m_args.m_isCreateAdminSet)
        executeCreateAdminCommand(engine);
    // Runs second, so if both options are set, the account just created is already there to be
    // found by the same user name.
    if (m_args.m_isChangePasswordSet)
        executeUpdateUserPasswordCommand(engine);
}

bool CommandLineArgsHandler::executeCreateAdminCommand(Engine *engine) const
{
    const QString failure = QStringLiteral("Failed to create user with admin rights. ");
    const InputValidationResult userNameResult = TolvarUserNameInputValidator(engine).validate(m_args.m_userName);
    if (!userNameResult.isValid()) {
        qWarning() << failure + userNameResult.message();
        return false;
    }
    const InputValidationResult passwordResult = PasswordInputValidator(1).validate(m_args.m_password);
    if (!passwordResult.isValid()) {
        qWarning() << failure + passwordResult.message();
        return false;
    }
    UserProperties properties;
    properties.setNickname(QStringLiteral("Administrator ") + m_args.m_userName);
    // Taken once, so that the creation and last-modified times of the new account are equal.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    UserEngine *userEngine = engine->userEngine();
    userEngine->createUser(User(userEngine->nextUserId(), m_args.m_userName, storedPasswordHash(m_args.m_password),
                                UserStatus::Active, true, properties, now, now));
    qInfo() << QStringLiteral("Admin account created. Username: ") + m_args.m_userName;
    return true;
}

bool CommandLineArgsHandler::executeUpdateUserPasswordCommand(Engine *engine) const
{
    const InputValidationResult passwordResult = PasswordInputValidator(1).validate(m_args.m_password);
    if (!passwordResult.isValid()) {
        qWarning() << QStringLiteral("Failed to update user password. ") + passwordResult.message();
        return false;
    }
    UserEngine *userEngine = engine->userEngine();
    const User user = userEngine->findUserByUserName(m_args.m_userName);
    // The name is not validated in this command; a name that no account has ends here.
    if (user.isNull()) {
        qWarning() << QStringLiteral("User with username: ") + m_args.m_userName + QStringLiteral(" not found.");
        return false;
    }
    // The user is rebuilt whole: only the password hash and the last-modified time are new, and
    // everything else is carried over from the record found.
    userEngine->updateUser(User(user.userId(), user.userName(), storedPasswordHash(m_args.m_password), user.status(),
                                user.isAdmin(), user.properties(), user.createdUtcMillis(),
                                QDateTime::currentMSecsSinceEpoch()));
    qInfo() << QStringLiteral("Successfully updated password of user: ") + m_args.m_userName;
    return true;
}
