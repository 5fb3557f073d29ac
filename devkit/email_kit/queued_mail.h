#pragma once

#include <QString>

#include "email_kit/mail_message.h"

// One entry of the mail client's queue: a copy of the mail and the caller's
// tag, handed back with the mail's outcome. The null entry stands for no mail.
class QueuedMail {
public:
    QueuedMail() = default;
    QueuedMail(const MailMessage &mailMessage, const QString &mailTag);

    bool isNull() const { return m_isNull; }
    const MailMessage &mailMessage() const { return m_mailMessage; }
    const QString &mailTag() const { return m_mailTag; }

private:
    bool m_isNull = true;
    MailMessage m_mailMessage;
    QString m_mailTag;
};
