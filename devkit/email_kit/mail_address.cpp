/*
 * Holds a mailbox and checks, character by character, whether its address is plain enough to be
 * written unquoted into commands and headers.
 */
#include "email_kit/mail_address.h"

#include <QByteArray>

namespace {

// RFC 5322 3.2.3 atext.
bool isAtext(QChar c)
{
    // Tested before the narrowing to char, which would otherwise turn U+0141 into 'A'.
    if (c.unicode() >= 128)
        return false;
    const char a = char(c.unicode());
    return (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z') || (a >= '0' && a <= '9')
           || (a != '\0' && QByteArray("!#$%&'*+-/=?^_`{|}~").contains(a));
}

// Atoms of atext joined by single dots, none empty.
bool isDotAtom(const QStringRef &text)
{
    if (text.isEmpty() || text.startsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('.')))
        return false;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('.')) {
            // Index i - 1 exists because a leading dot was refused above. "a..b" fails at i = 2.
            if (text.at(i - 1) == QLatin1Char('.'))
                return false;
        } else if (!isAtext(text.at(i))) {
            return false;
        }
    }
    return true;
}

} // namespace

// Checks nothing: even an empty address gives a non-null record, so validity needs
// isPlainAddrSpec().
MailAddress::MailAddress(const QString &address, const QString &displayName)
    : m_isNull(false)
    , m_address(address)
    , m_displayName(displayName)
{
}

bool MailAddress::isPlainAddrSpec(const QString &address)
{
    // ASCII only, so characters are octets.
    if (address.size() > MaxAddressOctets)
        return false;
    const int at = address.indexOf(QLatin1Char('@'));
    if (at < 0 || address.indexOf(QLatin1Char('@'), at + 1) >= 0)
        return false;
    return isDotAtom(address.leftRef(at)) && isDotAtom(address.midRef(at + 1));
}
