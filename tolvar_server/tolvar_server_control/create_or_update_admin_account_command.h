#pragma once

#include <QString>
#include <QtGlobal>

#include "tolvar_server_control/network_message.h"
#include "vudov_core/arg_list.h"

namespace tolvar_server_control_protocol {

// The control server's administrator account: created when the name is new,
// its password replaced when the command is newer than the stored account.
// The password hash is the SHA-1 hex normal form (User::passwordHashFromPassword);
// it never appears in a log line.
class CreateOrUpdateAdminAccountCommand : public NetworkMessage {
public:
    // The null command.
    CreateOrUpdateAdminAccountCommand();
    CreateOrUpdateAdminAccountCommand(const QString &userName, const QString &passwordHash,
                                      qint64 lastModifiedUtcMillis);

    const QString &userName() const { return m_userName; }
    const QString &passwordHash() const { return m_passwordHash; }
    qint64 lastModifiedUtcMillis() const { return m_lastModifiedUtcMillis; }

    // The null command when an element is missing or of another tag; the
    // line logged then shows no element, since one holds the hash.
    static CreateOrUpdateAdminAccountCommand fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    QString m_userName;
    QString m_passwordHash;
    qint64 m_lastModifiedUtcMillis = 0;
};

} // namespace tolvar_server_control_protocol
