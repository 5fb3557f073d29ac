/*
 * Fills a mail from its parts without checking them; attachments are added afterwards, one by one,
 * and keep the order of the calls.
 */
#include "email_kit/mail_message.h"

MailMessage::MailMessage(const MailAddress &from, const QList<MailAddress> &recipients, const QString &subject,
                         const QString &body, MailContentType contentType)
    : m_isNull(false)
    , m_from(from)
    , m_recipients(recipients)
    , m_subject(subject)
    , m_body(body)
    , m_contentType(contentType)
{
}

void MailMessage::addAttachment(const MailAttachment &attachment)
{
    m_attachments.append(attachment);
}
