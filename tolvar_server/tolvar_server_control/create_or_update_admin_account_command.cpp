/*
 * Turns the administrator account command into an argument list and back, and gives it a text form
 * for logs. toArgs() and fromArgs() share one fixed element order, so a change to either must be
 * made in both.
 */
#include "tolvar_server_control/create_or_update_admin_account_command.h"

#include <QDebug>

#include "vudov_core/to_string_builder.h"

namespace tolvar_server_control_protocol {

// The true passed to the base marks the command as null; the constructor with values passes false.
CreateOrUpdateAdminAccountCommand::CreateOrUpdateAdminAccountCommand()
    : NetworkMessage(NetworkMessageType::CreateOrUpdateAdminAccountCommand, true)
{
}

CreateOrUpdateAdminAccountCommand::CreateOrUpdateAdminAccountCommand(const QString &userName,
                                                                     const QString &passwordHash,
                                                                     qint64 lastModifiedUtcMillis)
    : NetworkMessage(NetworkMessageType::CreateOrUpdateAdminAccountCommand, false)
    , m_userName(userName)
    , m_passwordHash(passwordHash)
    , m_lastModifiedUtcMillis(lastModifiedUtcMillis)
{
}

CreateOrUpdateAdminAccountCommand CreateOrUpdateAdminAccountCommand::fromArgs(const ArgList &args)
{
    QString userName;
    QString passwordHash;
    qint64 lastModifiedUtcMillis = 0;
    // Reading stops at the first element that fails, and the locals are dropped, so no half-filled
    // command gets out.
    if (!args.getString(0, &userName) || !args.getString(1, &passwordHash)
        || !args.getInt64(2, &lastModifiedUtcMillis)) {
        qCritical() << "Wrong args:";
        return CreateOrUpdateAdminAccountCommand();
    }
    return CreateOrUpdateAdminAccountCommand(userName, passwordHash, lastModifiedUtcMillis);
}

ArgList CreateOrUpdateAdminAccountCommand::toArgs() const
{
    ArgList args;
    // Positions count from 0: name, password hash, then time, as fromArgs() reads them. The null
    // mark is not written.
    args.appendString(m_userName);
    args.appendString(m_passwordHash);
    args.appendInt64(m_lastModifiedUtcMillis);
    return args;
}

QString CreateOrUpdateAdminAccountCommand::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("isNull()"), isNull());
    // Only the name and time are added; the password hash is left out on purpose.
    builder.addString(QStringLiteral("m_userName"), m_userName);
    builder.addInt64(QStringLiteral("m_lastModifiedUtcMillis"), m_lastModifiedUtcMillis);
    return builder.toString();
}

} // namespace tolvar_server_control_protocol
