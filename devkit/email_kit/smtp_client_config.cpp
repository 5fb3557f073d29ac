/*
 * Builds the configs that are not null: the short constructor delegates to the full one, so
 * m_isNull is cleared in one place. The values are stored as given; an empty host or port 0 is not
 * refused here.
 */
#include "email_kit/smtp_client_config.h"

SmtpClientConfig::SmtpClientConfig(SecurityMode securityMode, const QString &host, quint16 port,
                                   const QString &userName, const QString &password,
                                   bool isUnencryptedConnectionAllowed)
    : m_isNull(false)
    , m_securityMode(securityMode)
    , m_host(host)
    , m_port(port)
    , m_userName(userName)
    , m_password(password)
    , m_isUnencryptedConnectionAllowed(isUnencryptedConnectionAllowed)
{
}

SmtpClientConfig::SmtpClientConfig(const QString &host, quint16 port, const QString &userName, const QString &password)
    : SmtpClientConfig(Smtp, host, port, userName, password, false)
{
}
