/*
 * Turns an outcome's number into text for logs and messages, and makes the type known to Qt's
 * meta-type system by name.
 */
#include "email_kit/smtp_client_error.h"

SmtpClientError::SmtpClientError(int value)
    : m_value(value)
{
}

QString SmtpClientError::toString() const
{
    switch (m_value) {
    case NoError:
        return QString();
    case ConnectionFailed:
        return QStringLiteral("Connection to SMTP server failed");
    case AuthenticationFailed:
        return QStringLiteral("Authentication to SMTP server failed");
    case ServerInternalError:
        return QStringLiteral("SMTP server internal error occurred");
    case InconsistentState:
        return QStringLiteral("Inconsistent state error");
    }
    // Reached by a number that no case lists, since the constructor keeps any int: 7 gives
    // "Unhandled case: 7".
    return QStringLiteral("Unhandled case: ") + QString::number(m_value);
}

void SmtpClientError::registerMetaType()
{
    qRegisterMetaType<SmtpClientError>("SmtpClientError");
}
