#pragma once

#include <QString>

// One mailbox. The address goes as is into MAIL FROM, RCPT TO and the From
// and To headers, so the client sends only plain addr-specs; the display
// name is only ever written encoded.
class MailAddress {
public:
    // RFC 5321 4.5.3.1.3: a path of 256 octets less its angle brackets.
    static constexpr int MaxAddressOctets = 254;

    MailAddress() = default;
    MailAddress(const QString &address, const QString &displayName);

    bool isNull() const { return m_isNull; }
    const QString &address() const { return m_address; }
    const QString &displayName() const { return m_displayName; }

    // True for a plain addr-spec: a dot-atom local part, "@", a dot-atom
    // domain (RFC 5322 3.2.3, 3.4.1), ASCII only, at most MaxAddressOctets.
    // No quoted local part, domain literal, angle bracket, comma, space or
    // control character: nothing that could add a recipient or a parameter
    // to a command or a header.
    static bool isPlainAddrSpec(const QString &address);

private:
    bool m_isNull = true;
    QString m_address;
    QString m_displayName;
};
