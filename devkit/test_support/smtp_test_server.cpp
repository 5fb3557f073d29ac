/*
 * Runs a Python SMTP server script as a TestPeer and reads back what it did through files. start()
 * hands the script the test CA's certificate and key, the login, a mail folder and a log path,
 * then learns the four listening ports from the script's ready line. From then on the mail folder
 * is the only channel for messages: receivedMails() parses its JSON records and waitForMails()
 * polls that. The ports are 0 until start() has succeeded.
 */
#include "test_support/smtp_test_server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include "test_support/test_ca.h"

namespace test_support {

namespace {

// Debian's interpreter, which has python3-aiosmtpd; a python3 earlier on
// PATH (pyenv and the like) would not.
const char *const Python = "/usr/bin/python3";

} // namespace

QString SmtpTestServer::userName()
{
    return QStringLiteral("mailer@example.org");
}

QString SmtpTestServer::password()
{
    return QStringLiteral("Xq7!mail-Test-Pass");
}

QString SmtpTestServer::refusedRecipient()
{
    return QStringLiteral("refused@example.org");
}

SmtpTestServer::SmtpTestServer()
{
    // The script gets no port argument, so TestPeer must not probe its own port and waits for this
    // line instead. MultilineOption lets ^ and $ match at line breaks, so other output may come
    // before or after it.
    m_peer.setReadyLine(QRegularExpression(QStringLiteral("^ready starttls=\\d+ login=\\d+ smtps=\\d+ plain=\\d+$"),
                                           QRegularExpression::MultilineOption));
}

QString SmtpTestServer::mailFolder() const
{
    return m_peer.folder() + QStringLiteral("/mail");
}

QString SmtpTestServer::logFile() const
{
    return m_peer.folder() + QStringLiteral("/smtp.log");
}

QByteArray SmtpTestServer::log() const
{
    QFile file(logFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool SmtpTestServer::start()
{
    const TestCa &ca = TestCa::instance();
    if (!ca.isValid()) {
        m_errorString = ca.errorString();
        return false;
    }
    // mkpath() also succeeds when the folder is already there.
    if (!QDir().mkpath(mailFolder())) {
        m_errorString = QStringLiteral("cannot create ") + mailFolder();
        return false;
    }
    m_peer.setProgram(QString::fromLatin1(Python),
                      {QStringLiteral(TOLVAR_SMTP_TEST_SERVER_SCRIPT), QStringLiteral("--cert"),
                       ca.serverCertificatePath(), QStringLiteral("--key"), ca.serverKeyPath(),
                       QStringLiteral("--mail-dir"), mailFolder(), QStringLiteral("--user"), userName(),
                       QStringLiteral("--password"), password(), QStringLiteral("--log-file"), logFile()});
    if (!m_peer.start()) {
        m_errorString = m_peer.errorString();
        return false;
    }
    // The same line as in the constructor, now with captures. "ready starttls=4001 login=4002
    // smtps=4003 plain=4004" sets the ports to 4001, 4002, 4003 and 4004.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^ready starttls=(\\d+) login=(\\d+) smtps=(\\d+) plain=(\\d+)$"),
                           QRegularExpression::MultilineOption)
            .match(QString::fromLocal8Bit(m_peer.output()));
    m_starttlsPort = quint16(match.captured(1).toUInt());
    m_loginPort = quint16(match.captured(2).toUInt());
    m_smtpsPort = quint16(match.captured(3).toUInt());
    m_plainPort = quint16(match.captured(4).toUInt());
    return true;
}

QString SmtpTestServer::errorString() const
{
    return m_errorString;
}

QList<ReceivedMail> SmtpTestServer::receivedMails() const
{
    QList<ReceivedMail> mails;
    const QDir folder(mailFolder());
    // Sorted by file name, so the order of the result is the order of the names the script gives
    // its records.
    const QStringList names = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
        ReceivedMail mail;
        mail.instance = record.value(QStringLiteral("instance")).toString();
        mail.mailFrom = record.value(QStringLiteral("mail_from")).toString();
        const QJsonArray recipients = record.value(QStringLiteral("rcpt_tos")).toArray();
        for (const QJsonValue &recipient : recipients)
            mail.recipients << recipient.toString();
        // The record holds the message as Base64, since a JSON string cannot carry arbitrary
        // bytes; decoding restores them exactly.
        mail.content = QByteArray::fromBase64(record.value(QStringLiteral("content")).toString().toLatin1());
        mails << mail;
    }
    return mails;
}

bool SmtpTestServer::waitForMails(int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The count is taken before the clock is looked at, so a timeout of 0 still checks once and a
    // count of 0 returns at once. qWait() keeps events running, so a client on this same thread
    // can go on sending between polls.
    while (receivedMails().size() < count) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace test_support
