#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "test_support/log_capture.h"

// Checks that a secret placed in a message as a sentinel shows nowhere: not in
// a text, not in a captured log line (message, file or function).
namespace protocol_test {

// The forms a leak would take: the text itself, its hex in either case, its
// base64, and the first bytes the way an element list prints a byte array.
inline QStringList forbiddenForms(const QByteArray &sentinel)
{
    QStringList forms {QString::fromUtf8(sentinel), QString::fromLatin1(sentinel.toHex()),
                       QString::fromLatin1(sentinel.toHex().toUpper()), QString::fromLatin1(sentinel.toBase64())};
    if (sentinel.size() >= 3) {
        forms.append(QStringLiteral("%1, %2, %3")
                         .arg(int(qint8(sentinel.at(0))))
                         .arg(int(qint8(sentinel.at(1))))
                         .arg(int(qint8(sentinel.at(2)))));
    }
    return forms;
}

// What leaked, for the failure message; empty when nothing did.
inline QString leakIn(const QString &text, const QByteArray &sentinel)
{
    for (const QString &form : forbiddenForms(sentinel)) {
        if (!form.isEmpty() && text.contains(form))
            return QStringLiteral("\"%1\" shows in: %2").arg(form, text);
    }
    return QString();
}

inline QString leakIn(const test_support::LogCapture &capture, const QByteArray &sentinel)
{
    for (const test_support::CapturedLog &record : capture.records()) {
        for (const QString &text : {record.message, record.file, record.function}) {
            const QString leak = leakIn(text, sentinel);
            if (!leak.isEmpty())
                return leak;
        }
    }
    return QString();
}

} // namespace protocol_test
