/*
 * Pairs a mail with its tag as one non-null entry.
 */
#include "email_kit/queued_mail.h"

QueuedMail::QueuedMail(const MailMessage &mailMessage, const QString &mailTag)
    : m_isNull(false)
    , m_mailMessage(mailMessage)
    , m_mailTag(mailTag)
{
}
