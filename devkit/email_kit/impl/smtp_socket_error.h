#pragma once

#include <QAbstractSocket>
#include <QtGlobal>

#include "email_kit/smtp_client_error.h"

// Why the kit's SMTP connection ended. The null record (code 0) means no
// error was recorded.
class SmtpSocketError {
public:
    enum Code : qint32 {
        // A transport failure that may go away: the connection is tried again.
        ConnectionError = 1,
        // TLS failed, or STARTTLS was required and not offered.
        EncryptionError = 2,
        // An unexpected reply while the session was being established.
        ServerError = 3,
        // The server refused the credentials.
        AuthenticationError = 4,
        OtherSocketError = 5,
    };

    SmtpSocketError() = default;
    explicit SmtpSocketError(Code code);

    static SmtpSocketError fromSocketError(QAbstractSocket::SocketError error);

    bool isNull() const { return m_isNull; }
    Code code() const { return m_code; }
    // Null or ConnectionError: the socket connects again and queued mail waits.
    bool isTransient() const;
    SmtpClientError toSmtpClientError() const;

private:
    bool m_isNull = true;
    Code m_code = Code(0);
};
