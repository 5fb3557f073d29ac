#include "email_kit/mail_address.h"

MailAddress::MailAddress(const QString &address, const QString &displayName)
    : m_isNull(false)
    , m_address(address)
    , m_displayName(displayName)
{
}
