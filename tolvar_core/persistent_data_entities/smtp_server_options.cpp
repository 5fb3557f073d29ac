/*
 * Converts the mail server settings to and from their stored bytes and to a text without the
 * password. The eight fields are written and read by position, so toByteArray and fromByteArray
 * have to change together.
 */
#include "persistent_data_entities/smtp_server_options.h"

#include <QDebug>

#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"
#include "vudov_core/to_string_builder.h"

SmtpServerOptions::SmtpServerOptions(const QString &smtpServerHost, quint16 smtpServerPort, const QString &userName,
                                     const QString &password, const QString &senderEmail,
                                     const QString &senderDisplayName, bool useSmtpsProtocol,
                                     bool isUnencryptedSmtpConnectionAllowed)
    : m_isNull(false)
    , m_smtpServerHost(smtpServerHost)
    , m_smtpServerPort(smtpServerPort)
    , m_userName(userName)
    , m_password(password)
    , m_senderEmail(senderEmail)
    , m_senderDisplayName(senderDisplayName)
    , m_useSmtpsProtocol(useSmtpsProtocol)
    , m_isUnencryptedSmtpConnectionAllowed(isUnencryptedSmtpConnectionAllowed)
{
}

const SmtpServerOptions &SmtpServerOptions::defaultOptions()
{
    // Not null and with port 587, whereas a default-built record is null and has port 0. The one
    // shared instance is created on first use.
    static const SmtpServerOptions options(QString(), DefaultPort, QString(), QString(), QString(), QString(), false,
                                           false);
    return options;
}

// Writes the fields even for a null record and does not write the null flag. Such bytes carry port
// 0 and read back as a non-null record with that port.
QByteArray SmtpServerOptions::toByteArray() const
{
    ArgList args;
    args.appendString(m_smtpServerHost);
    args.appendUInt16(m_smtpServerPort);
    args.appendString(m_userName);
    args.appendString(m_password);
    // The address goes before the display name. Both are strings, so swapping them on one side
    // would raise no read error and would just exchange the values.
    args.appendString(m_senderEmail);
    args.appendString(m_senderDisplayName);
    args.appendBool(m_useSmtpsProtocol);
    args.appendBool(m_isUnencryptedSmtpConnectionAllowed);
    return args.toByteArray();
}

SmtpServerOptions SmtpServerOptions::fromByteArray(const QByteArray &bytes)
{
    // Each value is read in its own statement, because the order of the reads must match the order
    // of the appends.
    ArgReader reader(bytes);
    const QString smtpServerHost = reader.readString();
    const quint16 smtpServerPort = reader.readUInt16();
    const QString userName = reader.readString();
    const QString password = reader.readString();
    const QString senderEmail = reader.readString();
    const QString senderDisplayName = reader.readString();
    const bool useSmtpsProtocol = reader.readBool();
    const bool isUnencryptedSmtpConnectionAllowed = reader.readBool();
    // Checked once after the last read; values read before a failure are discarded, so no
    // half-filled record gets out.
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return SmtpServerOptions();
    }
    return SmtpServerOptions(smtpServerHost, smtpServerPort, userName, password, senderEmail, senderDisplayName,
                             useSmtpsProtocol, isUnencryptedSmtpConnectionAllowed);
}

QString SmtpServerOptions::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    // The flag tells a null record from a real one whose fields happen to hold the defaults.
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addString(QStringLiteral("m_smtpServerHost"), m_smtpServerHost);
    builder.addInt(QStringLiteral("m_smtpServerPort"), m_smtpServerPort);
    builder.addString(QStringLiteral("m_userName"), m_userName);
    builder.addString(QStringLiteral("m_senderEmail"), m_senderEmail);
    builder.addString(QStringLiteral("m_senderDisplayName"), m_senderDisplayName);
    builder.addBool(QStringLiteral("m_useSmtpsProtocol"), m_useSmtpsProtocol);
    builder.addBool(QStringLiteral("m_isUnencryptedSmtpConnectionAllowed"), m_isUnencryptedSmtpConnectionAllowed);
    return builder.toString();
}
