#pragma once

#include <QByteArray>
#include <QString>

#include "client_server_protocol/response_error_code.h"

namespace client_server_protocol {

// The error of a response: a code and a human-readable text.
class ResponseError {
public:
    // No error.
    ResponseError() = default;
    // A CommonError with the text: how request handlers refuse a request.
    explicit ResponseError(const QString &errorText);
    ResponseError(ResponseErrorCode errorCode, const QString &errorText);

    ResponseErrorCode errorCode() const { return m_errorCode; }
    const QString &errorText() const { return m_errorText; }

    // Empty bytes for NoError (whatever the text), else the bytes of an
    // ArgList [Int8 code, String text].
    QByteArray toByteArray() const;
    // Never fails: bytes that cannot be read are logged and read as no error,
    // so a malformed error never makes the message that carries it fail.
    static ResponseError fromByteArray(const QByteArray &serializedResponseError);

    QString toString() const;

    friend bool operator==(const ResponseError &a, const ResponseError &b)
    {
        return a.m_errorCode == b.m_errorCode && a.m_errorText == b.m_errorText;
    }
    friend bool operator!=(const ResponseError &a, const ResponseError &b) { return !(a == b); }

private:
    ResponseErrorCode m_errorCode;
    QString m_errorText;
};

} // namespace client_server_protocol
