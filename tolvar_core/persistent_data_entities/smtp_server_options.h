#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The SMTP server the server sends its mails through. Stored as an ArgList of
// the fields in a fixed order.
class SmtpServerOptions {
public:
    static constexpr quint16 DefaultPort = 587;

    SmtpServerOptions() = default;
    SmtpServerOptions(const QString &smtpServerHost, quint16 smtpServerPort, const QString &userName,
                      const QString &password, const QString &senderEmail, const QString &senderDisplayName,
                      bool useSmtpsProtocol, bool isUnencryptedSmtpConnectionAllowed);

    static const SmtpServerOptions &defaultOptions();

    bool isNull() const { return m_isNull; }
    const QString &smtpServerHost() const { return m_smtpServerHost; }
    quint16 smtpServerPort() const { return m_smtpServerPort; }
    const QString &userName() const { return m_userName; }
    const QString &password() const { return m_password; }
    const QString &senderEmail() const { return m_senderEmail; }
    const QString &senderDisplayName() const { return m_senderDisplayName; }
    bool useSmtpsProtocol() const { return m_useSmtpsProtocol; }
    bool isUnencryptedSmtpConnectionAllowed() const { return m_isUnencryptedSmtpConnectionAllowed; }

    QByteArray toByteArray() const;
    // Unreadable bytes (zero bytes too) give the null record after one critical line.
    static SmtpServerOptions fromByteArray(const QByteArray &bytes);

    // Without the password.
    QString toString() const;

private:
    bool m_isNull = true;
    QString m_smtpServerHost;
    quint16 m_smtpServerPort = 0;
    QString m_userName;
    QString m_password;
    QString m_senderEmail;
    QString m_senderDisplayName;
    bool m_useSmtpsProtocol = false;
    bool m_isUnencryptedSmtpConnectionAllowed = false;
};
