/*
 * Records why a connection ended and turns that cause into two answers: whether SmtpSocket
 * connects again, and which SmtpClientError it amounts to.
 */
#include "email_kit/impl/smtp_socket_error.h"

SmtpSocketError::SmtpSocketError(Code code)
    : m_isNull(false)
    , m_code(code)
{
}

SmtpSocketError SmtpSocketError::fromSocketError(QAbstractSocket::SocketError error)
{
    switch (error) {
    // No known cause gives the null record, which isTransient() accepts.
    case QAbstractSocket::UnknownSocketError:
        return SmtpSocketError();
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::SocketResourceError:
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::OperationError:
    case QAbstractSocket::TemporaryError:
        return SmtpSocketError(ConnectionError);
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return SmtpSocketError(EncryptionError);
    // Any socket error not listed above is final, since isTransient() refuses OtherSocketError.
    default:
        return SmtpSocketError(OtherSocketError);
    }
}

bool SmtpSocketError::isTransient() const
{
    // A connection that ended without a recorded error is retried like a transport failure.
    return m_code == Code(0) || m_code == ConnectionError;
}

SmtpClientError SmtpSocketError::toSmtpClientError() const
{
    // Switched as int because the null code 0 is not an enumerator of Code.
    switch (int(m_code)) {
    case 0:
        return SmtpClientError::NoError;
    case ConnectionError:
    case EncryptionError:
        return SmtpClientError::ConnectionFailed;
    case ServerError:
        return SmtpClientError::ServerInternalError;
    case AuthenticationError:
        return SmtpClientError::AuthenticationFailed;
    default:
        return SmtpClientError::InconsistentState;
    }
}
