#pragma once

#include <QString>
#include <QtGlobal>

// Where and how the mail client reaches its SMTP server. The session always
// authenticates; there is no mode without credentials.
class SmtpClientConfig {
public:
    enum SecurityMode : qint32 {
        // Plain TCP upgraded with STARTTLS before authentication, unless
        // unencrypted connections are allowed.
        Smtp = 0,
        // TLS from the first byte.
        Smtps = 1,
    };

    // The null config, which the client refuses.
    SmtpClientConfig() = default;
    SmtpClientConfig(SecurityMode securityMode, const QString &host, quint16 port, const QString &userName,
                     const QString &password, bool isUnencryptedConnectionAllowed);
    // Smtp with STARTTLS required.
    SmtpClientConfig(const QString &host, quint16 port, const QString &userName, const QString &password);

    bool isNull() const { return m_isNull; }
    SecurityMode securityMode() const { return m_securityMode; }
    const QString &host() const { return m_host; }
    quint16 port() const { return m_port; }
    const QString &userName() const { return m_userName; }
    const QString &password() const { return m_password; }
    bool isUnencryptedConnectionAllowed() const { return m_isUnencryptedConnectionAllowed; }

private:
    bool m_isNull = true;
    SecurityMode m_securityMode = Smtp;
    QString m_host;
    quint16 m_port = 0;
    QString m_userName;
    QString m_password;
    bool m_isUnencryptedConnectionAllowed = false;
};
