/*
 * Helpers for tests that run a real client: they collect its outcomes as short texts, build mails,
 * search captured logs for credentials and restore the TLS defaults. A test creates the recorder
 * before it sends, because outcomes announced earlier are not seen, and then compares the recorded
 * list with texts made by outcome().
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTest>

#include "email_kit/mail_message.h"
#include "email_kit/smtp_client.h"
#include "email_kit/smtp_client_error.h"
#include "test_support/log_capture.h"

// The outcomes one client announced, in order, as "tag:error value".
class OutcomeRecorder : public QObject {
    Q_OBJECT

public:
    explicit OutcomeRecorder(SmtpClient *client)
    {
        connect(client, &SmtpClient::mailMessageSendingFinished, this,
                [this](const QString &tag, const SmtpClientError &error) {
                    outcomes << QStringLiteral("%1:%2").arg(tag).arg(error.value());
                });
    }

    // Runs the event loop in short steps, so client and peer make progress meanwhile. True as soon
    // as at least count outcomes are in, so a surplus one shows up just in a comparison of the
    // list; false after the timeout.
    bool waitFor(int count, int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (outcomes.size() < count && timer.elapsed() < timeoutMs)
            QTest::qWait(10);
        return outcomes.size() >= count;
    }

    QStringList outcomes;
};

// Must give the same form as the recorder: tag "a" with ConnectionFailed is "a:1".
inline QString outcome(const QString &tag, SmtpClientError::Value error)
{
    return QStringLiteral("%1:%2").arg(tag).arg(int(error));
}

inline MailMessage testMail(const QString &to, const QString &subject, const QString &body = QStringLiteral("Hello"))
{
    return MailMessage(MailAddress(QStringLiteral("server@example.org"), QStringLiteral("Tolvar")),
                       {MailAddress(to, QStringLiteral("Someone"))}, subject, body, MailContentType::PlainText);
}

// The password in clear, as its own Base64 and inside the AUTH PLAIN token.
inline QStringList secretForms(const QString &userName, const QString &password)
{
    // The token joins NUL, user name, NUL and password before encoding: "u" and "p" give
    // "AHUAcA==", while the password alone gives "cA==".
    return {password, QString::fromLatin1(password.toUtf8().toBase64()),
            QString::fromLatin1(('\0' + userName.toUtf8() + '\0' + password.toUtf8()).toBase64())};
}

// Returns the first form found in the log, so that a failed comparison with an empty string shows
// which one it was.
inline QString leakedSecret(const test_support::LogCapture &capture, const QString &userName, const QString &password)
{
    for (const QString &form : secretForms(userName, password)) {
        if (capture.anyContains(form))
            return form;
    }
    return QString();
}

inline int countMessages(const test_support::LogCapture &capture, const QString &text)
{
    return capture.matching(text).size();
}

// Puts the process's default TLS configuration back as it goes.
class DefaultTlsConfigurationGuard {
public:
    DefaultTlsConfigurationGuard()
        : m_saved(QSslConfiguration::defaultConfiguration())
    {
    }
    ~DefaultTlsConfigurationGuard() { QSslConfiguration::setDefaultConfiguration(m_saved); }
    // A copy would put the saved configuration back a second time, at the end of its own life.
    DefaultTlsConfigurationGuard(const DefaultTlsConfigurationGuard &) = delete;
    DefaultTlsConfigurationGuard &operator=(const DefaultTlsConfigurationGuard &) = delete;

private:
    QSslConfiguration m_saved;
};
