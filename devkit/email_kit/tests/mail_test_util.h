#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "email_kit/mail_message.h"
#include "email_kit/smtp_client_config.h"

// Text forms of the mail values for whole-record comparisons; the kit itself
// gives them none (the config holds a password, a mail its content).
inline QString addressText(const MailAddress &address)
{
    return address.isNull() ? QStringLiteral("MailAddress[Null]")
                            : QStringLiteral("MailAddress[%1, %2]").arg(address.address(), address.displayName());
}

inline QString attachmentText(const MailAttachment &attachment)
{
    if (attachment.isNull())
        return QStringLiteral("MailAttachment[Null]");
    return QStringLiteral("MailAttachment[%1, %2, %3]")
        .arg(attachment.contentType(), attachment.fileName(), QString::fromLatin1(attachment.data().toHex()));
}

inline QString mailText(const MailMessage &mail)
{
    if (mail.isNull())
        return QStringLiteral("MailMessage[Null]");
    QStringList recipients;
    for (const MailAddress &recipient : mail.recipients())
        recipients << addressText(recipient);
    QStringList attachments;
    for (const MailAttachment &attachment : mail.attachments())
        attachments << attachmentText(attachment);
    return QStringLiteral("MailMessage[from=%1, to={%2}, subject=%3, body=%4, type=%5, attachments={%6}]")
        .arg(addressText(mail.from()), recipients.join(QStringLiteral(", ")), mail.subject(), mail.body())
        .arg(int(mail.contentType()))
        .arg(attachments.join(QStringLiteral(", ")));
}

inline QString configText(const SmtpClientConfig &config)
{
    return QStringLiteral("SmtpClientConfig[null=%1, mode=%2, %3:%4, user=%5, password=%6, unencrypted=%7]")
        .arg(config.isNull())
        .arg(int(config.securityMode()))
        .arg(config.host())
        .arg(config.port())
        .arg(config.userName(), config.password())
        .arg(config.isUnencryptedConnectionAllowed());
}

// The octets of a quoted-printable text (RFC 2045 6.7): soft breaks gone,
// hard ones CR LF, =XX decoded. Empty when the text is not well-formed.
inline QByteArray decodeQuotedPrintable(const QByteArray &encoded)
{
    QByteArray decoded;
    for (int i = 0; i < encoded.size(); ++i) {
        const char c = encoded.at(i);
        if (c != '=') {
            decoded += c;
        } else if (encoded.mid(i + 1, 2) == "\r\n") {
            i += 2;
        } else {
            bool ok = false;
            const int value = encoded.mid(i + 1, 2).toInt(&ok, 16);
            if (!ok || encoded.mid(i + 1, 2).toUpper() != encoded.mid(i + 1, 2))
                return QByteArray();
            decoded += char(value);
            i += 2;
        }
    }
    return decoded;
}

// The body of a single-part message as composed or received: what follows
// the first empty line, without the end-of-data line if it is there.
inline QByteArray bodyOf(const QByteArray &message)
{
    QByteArray body = message.mid(message.indexOf("\r\n\r\n") + 4);
    if (body.endsWith("\r\n.\r\n"))
        body.chop(3);
    return body;
}
