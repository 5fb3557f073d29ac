#pragma once

#include <QObject>
#include <QString>

#include "email_kit/mail_message.h"
#include "email_kit/smtp_client_config.h"
#include "email_kit/smtp_client_error.h"

// The mail kit's entry point: one client for one SMTP server. Mails are sent
// one after another over one session; each mail's outcome comes back through
// mailMessageSendingFinished with the caller's tag. A client created with a
// session name writes the mails still queued when it is destroyed to the
// file "<session name>.mail.backup", and the next client with that name
// sends them.
class SmtpClient : public QObject {
    Q_OBJECT

public:
    // The parent owns the client.
    static SmtpClient *create(const SmtpClientConfig &config, const QString &sessionName, QObject *parent);

    virtual const SmtpClientConfig &config() const = 0;
    virtual const QString &sessionName() const = 0;
    // True when the mail was queued: exactly one mailMessageSendingFinished
    // for it follows, unless the client is destroyed first. False for a null
    // mail, a null config, a mail without recipients, and a CR or LF in an
    // address or an attachment's content type.
    virtual bool send(const MailMessage &mail, const QString &mailTag) = 0;

signals:
    // Emitted from inside the kit's reply handling: a receiver that deletes
    // the client must defer the deletion.
    void mailMessageSendingFinished(const QString &mailTag, const SmtpClientError &error);

protected:
    explicit SmtpClient(QObject *parent);
};
