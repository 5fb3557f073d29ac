#pragma once

#include <QList>
#include <QSslError>
#include <QString>
#include <QtGlobal>

// Texts of network values for log lines.
class NetworkUtil {
public:
    // "a.b.c.d", the most significant byte first.
    static QString ipv4ToString(quint32 address);
    // The enumerator's name; the decimal number for a value Qt does not name.
    static QString sslErrorName(QSslError::SslError error);
    // "QSslError[error=NAME, errorString=TEXT]"
    static QString sslErrorToString(const QSslError &error);
    // "{" + the errors' texts joined by ", " + "}"
    static QString sslErrorsToString(const QList<QSslError> &errors);
};
