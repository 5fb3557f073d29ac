/*
 * Builds an attachment completely or leaves it null, so a non-null one has data, a name and a
 * content type.
 */
#include "email_kit/mail_attachment.h"

MailAttachment::MailAttachment(const QByteArray &data, const QString &fileName, const QString &contentType)
{
    if (data.isEmpty() || fileName.isEmpty())
        return;
    m_contentType = contentType.isEmpty() ? QStringLiteral("application/octet-stream") : contentType;
    m_data = data;
    m_fileName = fileName;
    m_isNull = false;
}
