#pragma once

#include <QString>

// One mailbox. The address goes as is into MAIL FROM, RCPT TO and the From
// and To headers; the display name is only ever written encoded.
class MailAddress {
public:
    MailAddress() = default;
    MailAddress(const QString &address, const QString &displayName);

    bool isNull() const { return m_isNull; }
    const QString &address() const { return m_address; }
    const QString &displayName() const { return m_displayName; }

private:
    bool m_isNull = true;
    QString m_address;
    QString m_displayName;
};
