/*
 * Hides the implementation class behind a factory, so callers of create() depend only on the
 * SmtpClient interface.
 */
#include "email_kit/smtp_client.h"

#include "email_kit/impl/smtp_client_impl.h"

SmtpClient::SmtpClient(QObject *parent)
    : QObject(parent)
{
}

SmtpClient *SmtpClient::create(const SmtpClientConfig &config, const QString &sessionName, QObject *parent)
{
    return new email_kit_impl::SmtpClientImpl(config, sessionName, parent);
}
