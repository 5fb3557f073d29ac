#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// The outcome of one mail, as announced by SmtpClient::mailMessageSendingFinished.
class SmtpClientError {
public:
    enum Value : qint32 {
        NoError = 0,
        ConnectionFailed = 1,
        AuthenticationFailed = 2,
        ServerInternalError = 3,
        InconsistentState = 4,
    };

    SmtpClientError() = default;
    // Any int is kept, also one outside the enumeration.
    SmtpClientError(int value);

    int value() const { return m_value; }
    // Empty for NoError; "Unhandled case: N" for a value outside the table.
    QString toString() const;

    bool operator==(const SmtpClientError &other) const { return m_value == other.m_value; }
    bool operator!=(const SmtpClientError &other) const { return m_value != other.m_value; }

    // Registers the type under the name "SmtpClientError" for queued connections.
    static void registerMetaType();

private:
    qint32 m_value = NoError;
};

Q_DECLARE_METATYPE(SmtpClientError)
