#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QString>

#include "email_kit/impl/smtp_line.h"
#include "email_kit/impl/smtp_socket.h"
#include "email_kit/queued_mail.h"
#include "email_kit/smtp_client.h"

namespace email_kit_impl {

class SmtpMailSender;

// The queue of mails over one SmtpSocket, one SmtpMailSender per mail.
class SmtpClientImpl : public SmtpClient {
    Q_OBJECT

public:
    SmtpClientImpl(const SmtpClientConfig &config, const QString &sessionName, QObject *parent,
                   int reconnectDelayMs = SmtpSocket::DefaultReconnectDelayMs);
    ~SmtpClientImpl() override;

    const SmtpClientConfig &config() const override { return m_config; }
    const QString &sessionName() const override { return m_sessionName; }
    bool send(const MailMessage &mail, const QString &mailTag) override;

    // "<session name>.mail.backup"; relative names resolve against the
    // current directory.
    static QString backupFilePath(const QString &sessionName);
    // The backup file's bytes: one ArgList element per mail, in order.
    static QByteArray serializeBackup(const QList<QueuedMail> &queue);
    // False, leaving *out alone, when the bytes are no backup; restored mails
    // carry empty tags.
    static bool parseBackup(const QByteArray &bytes, QList<QueuedMail> *out);

private slots:
    void onSmtpSocketStateChanged();
    void onMailSenderStateChanged();
    void onResetReplyLine(const SmtpLine &line);

private:
    void startNextMail();
    void deleteMailSender();
    void stopWaitingForResetReply();
    static void backupPendingMails(const QString &sessionName, const QList<QueuedMail> &queue);
    static QList<QueuedMail> restorePendingMails(const QString &sessionName);

    SmtpClientConfig m_config;
    QString m_sessionName;
    QList<QueuedMail> m_queue;
    QueuedMail m_currentMail;
    SmtpSocket *m_socket;
    SmtpMailSender *m_mailSender = nullptr;
    // Set between the RSET after a failed transaction and the last line of
    // its reply: the next mail starts on a clean transaction.
    QMetaObject::Connection m_resetReplyConnection;
};

} // namespace email_kit_impl
