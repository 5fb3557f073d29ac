#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

#include "email_kit/impl/smtp_line.h"
#include "email_kit/queued_mail.h"

namespace email_kit_impl {

class SmtpSocket;

// One mail transaction over a Ready session: MAIL FROM, RCPT TO for each
// recipient, DATA, the composed message and the final reply. Starts in the
// constructor; ends Finished or Failed.
class SmtpMailSender : public QObject {
    Q_OBJECT

public:
    enum State : qint32 {
        Idle = 0,
        SendingMailFrom = 1,
        WaitingForMailFromReply = 2,
        SendingRcptTo = 3,
        WaitingForRcptToReply = 4,
        SendingData = 5,
        WaitingForDataReply = 6,
        SendingContent = 7,
        WaitingForContentReply = 8,
        Finished = 9,
        Failed = 10,
    };
    Q_ENUM(State)

    // Gives the local date and time of composition.
    using Clock = std::function<QDateTime()>;

    // The mail must have at least one recipient.
    SmtpMailSender(SmtpSocket *socket, const QueuedMail &mail, QObject *parent,
                   const Clock &clock = &QDateTime::currentDateTime);

    State state() const { return m_state; }

    // The message as sent after DATA, up to and including the end-of-data
    // line; the boundary is used only when the mail has attachments. A body
    // with a line of more than 998 octets goes quoted-printable.
    static QByteArray composeMessage(const MailMessage &mail, const QDateTime &localDateTime, const QString &boundary);
    // "Tue, 5 Mar 2024 14:07:09 +0100", from the value's own UTC offset.
    static QString formatDate(const QDateTime &localDateTime);
    // A new boundary: the 32 hexadecimal digits of a random UUID.
    static QString newBoundary();

signals:
    void stateChanged();

private slots:
    void onNewSmtpLine(const SmtpLine &line);
    void setState(State state);

private:
    SmtpSocket *m_socket;
    State m_state = Idle;
    QueuedMail m_mail;
    int m_recipientIndex = 0;
    Clock m_clock;
};

} // namespace email_kit_impl
