#pragma once

#include "push_notification_sender/push_service_settings.h"
#include "tolvar_server_core/password_check_pool.h"
#include "tolvar_server_core/pre_login_connection_limiter.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The deployment settings of the server that are not rows of its database,
// read once at start-up from the INI file "tolvar_server.ini" in the storage
// directory. None of a feature's settings has a built-in value: an absent
// one turns its feature off. The code mail limits, the caps of connections
// and the bound of waiting password checks have their defaults.
class TolvarServerSettings {
public:
    // Verification code mails that clients without login may have sent: to
    // one recipient, for one requesting address group, and in all, each
    // within its window (the verification pool's). Keys "maxCodeMailsPerRecipient",
    // "maxCodeMailsPerAddressGroup" and "maxCodeMailsInAll": a whole number
    // from 1 up; an absent or other value leaves the default.
    struct CodeMailLimits {
        static constexpr int DefaultPerRecipient = 3;
        static constexpr int DefaultPerAddressGroup = 10;
        static constexpr int DefaultInAll = 100;

        int m_perRecipient = DefaultPerRecipient;
        int m_perAddressGroup = DefaultPerAddressGroup;
        int m_inAll = DefaultInAll;
    };

    static constexpr char FileName[] = "tolvar_server.ini";
    // Where the passwords made for initial accounts without one are written.
    static constexpr char GeneratedPasswordsFileName[] = "initial_account_passwords.txt";
    static constexpr char InitialAccountPasswordsGroup[] = "initialAccountPasswords";
    // Random bytes of a generated password; it is written as hex digits.
    static constexpr int GeneratedPasswordBytes = 16;
    static constexpr char MaxPreLoginConnectionsPerPeerGroupKey[] = "maxPreLoginConnectionsPerPeerGroup";
    static constexpr char MaxPreLoginConnectionsKey[] = "maxPreLoginConnections";

    // A password for an initial account and whether it was generated (the
    // account must then be changed at first login).
    struct InitialAccountPassword {
        QString m_password;
        bool m_isGenerated = false;
    };

    TolvarServerSettings() = default;

    // Reads the file in the folder; an absent file gives empty settings. Logs
    // one info line naming the optional features whose settings are all
    // absent, a warning for each absent setting of a feature that has
    // others set, and one for a cap that is not a positive whole number
    // (its default stands).
    static TolvarServerSettings read(const QString &storageDir);

    // The password of each named account (keys of the group
    // "initialAccountPasswords": "admin", "bob", "alice", "generatedUsers").
    // Names without a password get a random one, written first, one line
    // "name password" each, to the passwords file (mode 0600) in the storage
    // directory, whose path alone is logged. False (with a critical line)
    // when that file cannot be written; *out is then left empty.
    bool initialAccountPasswords(const QStringList &names, QMap<QString, InitialAccountPassword> *out) const;

    QString storageDir() const { return m_storageDir; }
    QString generatedPasswordsFilePath() const;
    QString toString() const;

    PushServiceSettings m_pushServiceSettings;
    // "maxWaitingPasswordChecks": PasswordCheckPool's bound; the default when
    // absent, and with a warning when not a positive number.
    int m_maxWaitingPasswordChecks = PasswordCheckPool::DefaultMaxWaitingCount;
    // Path of the PEM file of the control server's certificate.
    QString m_controlServerCertificate;
    QMap<QString, QString> m_initialAccountPasswords;
    CodeMailLimits m_codeMailLimits;
    // Connections that have not logged in: at most so many from one peer
    // address group, and in all.
    int m_maxPreLoginConnectionsPerPeerGroup = PreLoginConnectionLimiter::DefaultMaxPerPeerGroup;
    int m_maxPreLoginConnections = PreLoginConnectionLimiter::DefaultMaxTotal;

private:
    QString m_storageDir;
};
