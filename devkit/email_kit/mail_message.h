#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "email_kit/mail_address.h"
#include "email_kit/mail_attachment.h"

// How the body is sent; any other value is sent as plain text. Stored in the
// backup file as one signed byte.
enum class MailContentType : qint32 {
    PlainText = 0,
    Html = 1,
};

// One mail: a sender, the envelope recipients (each also listed in To), a
// subject, one inline body part and attachments (null ones are skipped when
// the mail is composed).
class MailMessage {
public:
    MailMessage() = default;
    MailMessage(const MailAddress &from, const QList<MailAddress> &recipients, const QString &subject,
                const QString &body, MailContentType contentType);

    bool isNull() const { return m_isNull; }
    const MailAddress &from() const { return m_from; }
    const QList<MailAddress> &recipients() const { return m_recipients; }
    const QString &subject() const { return m_subject; }
    const QString &body() const { return m_body; }
    MailContentType contentType() const { return m_contentType; }
    const QList<MailAttachment> &attachments() const { return m_attachments; }

    // Appends one attachment, null or not.
    void addAttachment(const MailAttachment &attachment);

private:
    bool m_isNull = true;
    MailAddress m_from;
    QList<MailAddress> m_recipients;
    QString m_subject;
    QString m_body;
    MailContentType m_contentType = MailContentType::PlainText;
    QList<MailAttachment> m_attachments;
};
