#pragma once

#include <QByteArray>
#include <QString>

// One file attached to a mail.
class MailAttachment {
public:
    MailAttachment() = default;
    // Null, keeping none of the values, unless data and file name are both
    // non-empty; an empty content type becomes "application/octet-stream".
    MailAttachment(const QByteArray &data, const QString &fileName, const QString &contentType);

    bool isNull() const { return m_isNull; }
    const QString &contentType() const { return m_contentType; }
    const QString &fileName() const { return m_fileName; }
    const QByteArray &data() const { return m_data; }

private:
    bool m_isNull = true;
    QString m_contentType;
    QString m_fileName;
    QByteArray m_data;
};
