/*
 * Sends queued mails one at a time over a single SMTP connection and carries what is still queued
 * from one client to the next in a backup file. A mail taken by send joins m_queue; startNextMail
 * moves the head into m_currentMail and hands it to a new sender once the socket is Ready. The end
 * of a sender, the end of a RSET reply and a socket turning Ready call startNextMail again, which
 * keeps the queue moving. If the connection goes in the middle of a mail, that mail returns to the
 * head of the queue.
 */
#include "email_kit/impl/smtp_client_impl.h"

#include <QFile>
#include <QtDebug>

#include "email_kit/impl/smtp_mail_sender.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/file_util.h"

namespace email_kit_impl {

namespace {

bool holdsLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// Looks at the texts that are written raw into a command or header. Display names, the subject and
// file names go out as base64, and line breaks in the body are rewritten, so they need no check
// here.
bool entersCommandsSafely(const MailMessage &mail)
{
    if (holdsLineBreak(mail.from().address()))
        return false;
    for (const MailAddress &recipient : mail.recipients()) {
        if (holdsLineBreak(recipient.address()))
            return false;
    }
    for (const MailAttachment &attachment : mail.attachments()) {
        if (holdsLineBreak(attachment.contentType()))
            return false;
    }
    return true;
}

ArgList addressArgs(const MailAddress &address)
{
    ArgList args;
    args.appendString(address.address());
    args.appendString(address.displayName());
    return args;
}

// Reads into locals first, so *out changes only when both strings are there.
bool readAddress(const ArgList &args, int addressIndex, int nameIndex, MailAddress *out)
{
    QString address;
    QString displayName;
    if (!args.getString(addressIndex, &address) || !args.getString(nameIndex, &displayName))
        return false;
    *out = MailAddress(address, displayName);
    return true;
}

// Reads back by position what serializeBackup wrote: 0 and 1 sender, 2 recipients, 3 subject, 4
// body, 5 content type, 6 attachments. A change to that order must be made in both functions.
bool readMail(const ArgList &args, MailMessage *out)
{
    MailAddress from;
    ArgList recipientList;
    QString subject;
    QString body;
    qint8 contentType = 0;
    ArgList attachmentList;
    if (!readAddress(args, 0, 1, &from) || !args.getArgList(2, &recipientList) || !args.getString(3, &subject)
        || !args.getString(4, &body) || !args.getInt8(5, &contentType) || !args.getArgList(6, &attachmentList))
        return false;
    QList<MailAddress> recipients;
    for (int i = 0; i < recipientList.count(); ++i) {
        ArgList recipientArgs;
        MailAddress recipient;
        if (!recipientList.getArgList(i, &recipientArgs) || !readAddress(recipientArgs, 0, 1, &recipient))
            return false;
        recipients.append(recipient);
    }
    MailMessage mail(from, recipients, subject, body, MailContentType(qint32(contentType)));
    for (int i = 0; i < attachmentList.count(); ++i) {
        ArgList attachmentArgs;
        QString attachmentType;
        QString fileName;
        QByteArray data;
        if (!attachmentList.getArgList(i, &attachmentArgs) || !attachmentArgs.getString(0, &attachmentType)
            || !attachmentArgs.getString(1, &fileName) || !attachmentArgs.getByteArray(2, &data))
            return false;
        mail.addAttachment(MailAttachment(data, fileName, attachmentType));
    }
    *out = mail;
    return true;
}

// The transaction names the first recipient after MAIL FROM, CR or LF would
// end the command or header a text is written into, and an address that is
// no plain addr-spec could name other recipients or parameters.
bool isSendable(const MailMessage &mail)
{
    if (mail.recipients().isEmpty()) {
        qWarning() << "Mail message has no recipients";
        return false;
    }
    if (!entersCommandsSafely(mail)) {
        qWarning() << "Mail message holds a line break in an address or an attachment's content type";
        return false;
    }
    // An empty sender is the null reverse-path, MAIL FROM:<>.
    bool isEveryAddressPlain = mail.from().address().isEmpty() || MailAddress::isPlainAddrSpec(mail.from().address());
    for (const MailAddress &recipient : mail.recipients())
        isEveryAddressPlain = isEveryAddressPlain && MailAddress::isPlainAddrSpec(recipient.address());
    if (!isEveryAddressPlain) {
        qWarning() << "Mail message holds an address that is not a plain addr-spec";
        return false;
    }
    return true;
}

} // namespace

SmtpClientImpl::SmtpClientImpl(const SmtpClientConfig &config, const QString &sessionName, QObject *parent,
                               int reconnectDelayMs)
    : SmtpClient(parent)
    , m_config(config)
    , m_sessionName(sessionName)
    , m_socket(new SmtpSocket(config, this, reconnectDelayMs))
{
    SmtpClientError::registerMetaType();
    // Restored mails only wait here; sending begins when the socket reports Ready.
    m_queue = restorePendingMails(m_sessionName);
    connect(m_socket, &SmtpSocket::stateChanged, this, &SmtpClientImpl::onSmtpSocketStateChanged);
}

SmtpClientImpl::~SmtpClientImpl()
{
    backupPendingMails(m_sessionName, m_queue);
    // The socket, a child, ends the session as it goes; its last state
    // change must not reach this half-destroyed client.
    m_socket->disconnect(this);
}

// True means queued, not delivered: the outcome comes later through mailMessageSendingFinished
// with the same tag. After false nothing was queued and no signal follows.
bool SmtpClientImpl::send(const MailMessage &mail, const QString &mailTag)
{
    if (mail.isNull()) {
        qWarning() << "Mail message is null";
        return false;
    }
    if (m_config.isNull()) {
        qCritical() << "SMTP config is is null";
        return false;
    }
    if (!isSendable(mail))
        return false;
    m_queue.append(QueuedMail(mail, mailTag));
    startNextMail();
    return true;
}

void SmtpClientImpl::startNextMail()
{
    // Callers need not check anything first, since a call at the wrong moment does nothing. The
    // conditions keep a single transaction open on the socket and hold the queue back while a RSET
    // reply is due.
    if (m_socket->state() != SmtpSocket::Ready || m_mailSender || m_queue.isEmpty() || m_resetReplyConnection)
        return;
    m_currentMail = m_queue.takeFirst();
    m_mailSender = new SmtpMailSender(m_socket, m_currentMail, this);
    // The sender has already written MAIL FROM and emitted once inside its constructor. Missing
    // that signal does no harm, as its state is then a waiting one, which the slot passes over.
    connect(m_mailSender, &SmtpMailSender::stateChanged, this, &SmtpClientImpl::onMailSenderStateChanged);
}

void SmtpClientImpl::deleteMailSender()
{
    // The sender is still inside its own call chain when it emits.
    m_mailSender->disconnect(this);
    // The old sender lives until the event loop deletes it. After a lost connection it is still in
    // a waiting state, and a 250 meant for the next sender would drive it on.
    m_socket->disconnect(m_mailSender);
    m_mailSender->deleteLater();
    m_mailSender = nullptr;
}

void SmtpClientImpl::onMailSenderStateChanged()
{
    const SmtpMailSender::State state = m_mailSender->state();
    // The sender also emits after each command it writes, when its state is already a waiting one.
    if (state != SmtpMailSender::Finished && state != SmtpMailSender::Failed)
        return;
    // The tag is copied and the current mail cleared before the signal below, because a receiver
    // may call send, which can start the next mail and overwrite m_currentMail.
    const QString tag = m_currentMail.mailTag();
    m_currentMail = QueuedMail();
    deleteMailSender();
    if (state == SmtpMailSender::Failed) {
        // A refused RCPT TO leaves the transaction open, and the next MAIL
        // FROM would be refused as nested: RSET first, and the next mail
        // after the last line of its reply, whatever its code.
        m_resetReplyConnection = connect(m_socket, &SmtpSocket::newSmtpLine, this, &SmtpClientImpl::onResetReplyLine);
        // The refusal that led here is still being delivered by newSmtpLine. Qt does not call a
        // slot connected during an emission in that same emission, so the refusal is not taken for
        // the reply to RSET.
        m_socket->write("RSET\r\n");
    }
    emit mailMessageSendingFinished(tag, state == SmtpMailSender::Finished ? SmtpClientError::NoError
                                                                           : SmtpClientError::ServerInternalError);
    // Does nothing if a receiver of the signal has already started a mail through send, or if the
    // RSET reply is still due.
    startNextMail();
}

void SmtpClientImpl::onResetReplyLine(const SmtpLine &line)
{
    if (!line.isLast())
        return;
    // Must come before startNextMail, which returns at once while the connection is set.
    stopWaitingForResetReply();
    startNextMail();
}

void SmtpClientImpl::stopWaitingForResetReply()
{
    if (m_resetReplyConnection) {
        disconnect(m_resetReplyConnection);
        m_resetReplyConnection = QMetaObject::Connection();
    }
}

void SmtpClientImpl::onSmtpSocketStateChanged()
{
    if (m_socket->state() == SmtpSocket::Ready) {
        startNextMail();
        return;
    }
    // The awaited reply belongs to a session that is gone. Left set, the connection would hold
    // back the queue after the socket is Ready again.
    stopWaitingForResetReply();
    if (m_mailSender) {
        // A mail without its final 250 goes back to the head, so it keeps its place and is sent
        // again from MAIL FROM.
        if (m_mailSender->state() != SmtpMailSender::Finished)
            m_queue.prepend(m_currentMail);
        m_currentMail = QueuedMail();
        deleteMailSender();
    }
    const SmtpSocketError error = m_socket->error();
    // After a transient error the queue stays as it is and waits for the next Ready.
    if (error.isTransient())
        return;
    // The queue is copied and emptied before the signals, since a receiver may call send and
    // append to m_queue during the loop. The mail cut off above is at the head and is reported
    // first.
    const QList<QueuedMail> failed = m_queue;
    m_queue.clear();
    for (const QueuedMail &mail : failed)
        emit mailMessageSendingFinished(mail.mailTag(), error.toSmtpClientError());
}

QString SmtpClientImpl::backupFilePath(const QString &sessionName)
{
    return sessionName + QStringLiteral(".mail.backup");
}

// Writes seven entries per mail in the order readMail expects. A mail with two recipients and no
// attachments has a list of two at index 2 and an empty list at index 6. Tags are not written.
QByteArray SmtpClientImpl::serializeBackup(const QList<QueuedMail> &queue)
{
    ArgList list;
    for (const QueuedMail &queued : queue) {
        const MailMessage &mail = queued.mailMessage();
        ArgList recipients;
        for (const MailAddress &recipient : mail.recipients())
            recipients.appendArgList(addressArgs(recipient));
        ArgList attachments;
        for (const MailAttachment &attachment : mail.attachments()) {
            ArgList attachmentArgs;
            attachmentArgs.appendString(attachment.contentType());
            attachmentArgs.appendString(attachment.fileName());
            attachmentArgs.appendByteArray(attachment.data());
            attachments.appendArgList(attachmentArgs);
        }
        ArgList element;
        element.appendString(mail.from().address());
        element.appendString(mail.from().displayName());
        element.appendArgList(recipients);
        element.appendString(mail.subject());
        element.appendString(mail.body());
        element.appendInt8(qint8(mail.contentType()));
        element.appendArgList(attachments);
        list.appendArgList(element);
    }
    return list.toByteArray();
}

// All or nothing: one mail that cannot be read rejects the whole backup, and *out is set only
// after the last one was read.
bool SmtpClientImpl::parseBackup(const QByteArray &bytes, QList<QueuedMail> *out)
{
    ArgList list;
    if (!ArgList::fromByteArray(bytes, &list))
        return false;
    QList<QueuedMail> mails;
    for (int i = 0; i < list.count(); ++i) {
        ArgList element;
        MailMessage mail;
        if (!list.getArgList(i, &element) || !readMail(element, &mail))
            return false;
        mails.append(QueuedMail(mail, QString()));
    }
    *out = mails;
    return true;
}

void SmtpClientImpl::backupPendingMails(const QString &sessionName, const QList<QueuedMail> &queue)
{
    // With an empty queue no file is written and an existing one is left alone.
    if (queue.isEmpty() || sessionName.isEmpty())
        return;
    const QString path = backupFilePath(sessionName);
    // The file is opened below as a new one, so a leftover has to go first.
    if (QFile::exists(path) && !QFile::remove(path)) {
        qCritical() << "Failed to remove SMTP backup: " << path;
        return;
    }
    // Exclusive and owner-only: the file holds mail.
    QFile file;
    if (!FileUtil::openPrivateFile(path, FileUtil::PrivateFileOpening::CreateNew, &file)) {
        qCritical() << "Failed to create SMTP backup file: " << path;
        return;
    }
    const QByteArray bytes = serializeBackup(queue);
    qInfo() << "Backupping " << queue.size() << " messages for session: " << sessionName;
    if (file.write(bytes) != bytes.size())
        qCritical() << "Failed to write SMTP backup file: " << path;
    file.close();
}

// The file is removed only after it was parsed, and the mails are handed on only after it was
// removed. A file that cannot be opened or parsed therefore stays on disk.
QList<QueuedMail> SmtpClientImpl::restorePendingMails(const QString &sessionName)
{
    if (sessionName.isEmpty())
        return {};
    const QString path = backupFilePath(sessionName);
    if (!QFile::exists(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical() << "Failed to open SMTP backup file: " << path;
        return {};
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QList<QueuedMail> mails;
    if (!parseBackup(bytes, &mails)) {
        // Mail is no log text: the path and the size tell where to look.
        qCritical() << "Failed to parse serialized SMTP backup: " << path << "," << bytes.size() << "bytes";
        return {};
    }
    if (!QFile::remove(path)) {
        // Sending them now would send them again from the next client.
        qCritical() << "Failed to remove SMTP backup: " << path;
        return {};
    }
    qInfo() << "Restored " << mails.size() << " messages from previous session: " << sessionName;
    // The file is ours, but what send refuses is not sent from it either.
    QList<QueuedMail> sendable;
    for (const QueuedMail &mail : qAsConst(mails)) {
        if (isSendable(mail.mailMessage()))
            sendable.append(mail);
    }
    return sendable;
}

} // namespace email_kit_impl
