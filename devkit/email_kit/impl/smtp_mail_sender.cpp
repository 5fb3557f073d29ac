/*
 * Takes one mail through one SMTP transaction and composes its MIME text. The constructor writes
 * MAIL FROM at once; after that, onNewSmtpLine and setState take turns: a sending state writes its
 * command and goes on to its waiting state, and the last line of the reply selects the next
 * sending state or Failed. RCPT TO is repeated for each recipient, counted by m_recipientIndex,
 * before DATA and the message follow. An object serves a single mail and is not started again.
 */
#include "email_kit/impl/smtp_mail_sender.h"

#include <QLocale>
#include <QUuid>
#include <QtDebug>

#include "email_kit/impl/smtp_socket.h"

namespace email_kit_impl {

namespace {

// RFC 2045: encoded lines of at most 76 characters.
constexpr int Base64LineLength = 76;

// Base64 keeps line breaks, quotes and non-ASCII characters of the text out of the header. "Hi"
// becomes "=?UTF-8?B?SGk=?=".
QByteArray encodedWord(const QString &text)
{
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

QByteArray mailbox(const MailAddress &address)
{
    return encodedWord(address.displayName()) + " <" + address.address().toUtf8() + '>';
}

// RFC 5322 2.1.1: at most 998 octets on a line, its CR LF not counted.
constexpr int MaxLineOctets = 998;
// RFC 2045 6.7: encoded lines of at most 76 characters, a soft break's "="
// among them.
constexpr int QuotedPrintableLineLength = 76;

bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// CR LF, a lone CR or a lone LF ends a line; *i is left on its last octet.
void skipLineBreak(const QByteArray &utf8, int *i)
{
    if (utf8.at(*i) == '\r' && *i + 1 < utf8.size() && utf8.at(*i + 1) == '\n')
        ++*i;
}

// Counts octets of UTF-8, not characters: 500 letters of two octets make 1000 and are too long,
// while a line of exactly 998 octets still passes.
bool hasLongLine(const QByteArray &utf8)
{
    int lineLength = 0;
    for (int i = 0; i < utf8.size(); ++i) {
        if (isLineBreak(utf8.at(i))) {
            skipLineBreak(utf8, &i);
            lineLength = 0;
        } else if (++lineLength > MaxLineOctets) {
            return true;
        }
    }
    return false;
}

// Every line break becomes CR LF, and a line that begins with "." gets one
// more in front, so that no line of the body can end the data.
QByteArray bodyText(const QByteArray &utf8)
{
    QByteArray result;
    result.reserve(utf8.size() + utf8.size() / 32 + 2);
    // True at the start, so that a "." as the very first character is doubled too: ".\n" becomes
    // "..\r\n".
    bool atLineStart = true;
    for (int i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        if (isLineBreak(c)) {
            skipLineBreak(utf8, &i);
            result += "\r\n";
            atLineStart = true;
            continue;
        }
        if (atLineStart && c == '.')
            result += '.';
        result += c;
        atLineStart = false;
    }
    return result;
}

// Quoted-printable (RFC 2045 6.7) with CR LF as the hard line breaks and
// soft breaks before 76 characters. A "." that would begin a line is
// encoded, so no line can end the data.
QByteArray quotedPrintable(const QByteArray &utf8)
{
    static const char HexDigits[] = "0123456789ABCDEF";
    QByteArray result;
    result.reserve(utf8.size() * 3 / 2 + 2);
    int lineLength = 0;
    for (int i = 0; i < utf8.size(); ++i) {
        const auto c = quint8(utf8.at(i));
        if (isLineBreak(char(c))) {
            skipLineBreak(utf8, &i);
            result += "\r\n";
            lineLength = 0;
            continue;
        }
        // A space or tab at the end of a line is encoded, since white space there may be stripped
        // on the way.
        const bool atLineEnd = i + 1 == utf8.size() || isLineBreak(utf8.at(i + 1));
        // The first pass may only insert a soft break; the second then always writes the octet.
        // The form is chosen anew in each pass because the break changes it: a "." at length 75
        // within a line does not fit, the line is broken, and the "." now begins a line and is
        // written as "=2E".
        for (int pass = 0; pass < 2; ++pass) {
            const bool isLiteral = (c >= 33 && c <= 126 && c != '=' && !(c == '.' && lineLength == 0))
                                   || ((c == ' ' || c == '\t') && !atLineEnd);
            const int size = isLiteral ? 1 : 3;
            // The "=" of a soft break must still fit, unless the line ends here.
            const int room = QuotedPrintableLineLength - (atLineEnd ? 0 : 1);
            if (pass == 0 && lineLength + size > room) {
                result += "=\r\n";
                lineLength = 0;
                continue;
            }
            if (isLiteral) {
                result += char(c);
            } else {
                result += '=';
                result += HexDigits[c >> 4];
                result += HexDigits[c & 0x0F];
            }
            lineLength += size;
            break;
        }
    }
    return result;
}

void appendWrappedBase64(const QByteArray &data, QByteArray *out)
{
    const QByteArray base64 = data.toBase64();
    // Rounds up, to reserve room for the line ends. 100 bytes give 136 base64 characters, and (136
    // + 75) / 76 is 2: one line of 76 and one of 60.
    const int lines = (base64.size() + Base64LineLength - 1) / Base64LineLength;
    out->reserve(out->size() + base64.size() + 2 * lines + 64);
    for (int offset = 0; offset < base64.size(); offset += Base64LineLength) {
        out->append(base64.constData() + offset, qMin(Base64LineLength, base64.size() - offset));
        out->append("\r\n", 2);
    }
}

QByteArray twoDigits(int value)
{
    return QByteArray::number(value).rightJustified(2, '0');
}

} // namespace

SmtpMailSender::SmtpMailSender(SmtpSocket *socket, const QueuedMail &mail, QObject *parent, const Clock &clock)
    : QObject(parent)
    , m_socket(socket)
    , m_mail(mail)
    , m_clock(clock)
{
    // Connected before the first command is written, so that its reply finds the slot in place.
    connect(m_socket, &SmtpSocket::newSmtpLine, this, &SmtpMailSender::onNewSmtpLine);
    setState(SendingMailFrom);
}

// The offset is split without its sign, which is put in front: -12600 seconds are 210 minutes, 3
// hours and 30 minutes, hence "-0330". The C locale keeps day and month names English, as mail
// headers need them.
QString SmtpMailSender::formatDate(const QDateTime &localDateTime)
{
    const int offsetSeconds = localDateTime.offsetFromUtc();
    const int absoluteMinutes = qAbs(offsetSeconds) / 60;
    return QLocale::c().toString(localDateTime, QStringLiteral("ddd, d MMM yyyy hh:mm:ss")) + QLatin1Char(' ')
           + QLatin1Char(offsetSeconds < 0 ? '-' : '+')
           + QString::fromLatin1(twoDigits(absoluteMinutes / 60 % 24) + twoDigits(absoluteMinutes % 60));
}

// 32 hex digits, which can stand unquoted in the Content-Type header. The boundary is random, so
// that it does not turn up in a body by chance.
QString SmtpMailSender::newBoundary()
{
    return QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex());
}

QByteArray SmtpMailSender::composeMessage(const MailMessage &mail, const QDateTime &localDateTime,
                                          const QString &boundary)
{
    QByteArray text;
    text += "From: " + mailbox(mail.from()) + "\r\n";
    text += "To: ";
    for (int i = 0; i < mail.recipients().size(); ++i) {
        if (i > 0)
            text += ", ";
        text += mailbox(mail.recipients().at(i));
    }
    text += "\r\n";
    text += "Date: " + formatDate(localDateTime).toUtf8() + "\r\nSubject: " + encodedWord(mail.subject())
            + "\r\nMIME-Version: 1.0\r\n";
    // Decided by the list alone: a mail whose attachments are all null is still multipart, with
    // the body as its one part.
    const bool isMultipart = !mail.attachments().isEmpty();
    const QByteArray boundaryBytes = boundary.toUtf8();
    if (isMultipart) {
        text +=
            "Content-Type: multipart/mixed; boundary=" + boundaryBytes + "\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
        text += "--" + boundaryBytes + "\r\nContent-Disposition: inline\r\n";
    }
    // A line too long for a mail takes the whole body to quoted-printable;
    // every other body goes as it is.
    const QByteArray body = mail.body().toUtf8();
    const bool isQuotedPrintable = hasLongLine(body);
    // In a multipart mail these are the headers of the first part; otherwise they continue the
    // headers of the mail itself.
    text += QByteArray("Content-Type: ") + (mail.contentType() == MailContentType::Html ? "text/html" : "text/plain")
            + "; charset=UTF-8\r\nContent-Transfer-Encoding: " + (isQuotedPrintable ? "quoted-printable" : "8bit")
            + "\r\n\r\n" + (isQuotedPrintable ? quotedPrintable(body) : bodyText(body)) + "\r\n";
    for (const MailAttachment &attachment : mail.attachments()) {
        if (attachment.isNull())
            continue;
        text += "--" + boundaryBytes + "\r\nContent-Disposition: attachment; filename=\""
                + encodedWord(attachment.fileName()) + "\"\r\nContent-Type: " + attachment.contentType().toUtf8()
                + "\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        appendWrappedBase64(attachment.data(), &text);
    }
    if (isMultipart)
        text += "--" + boundaryBytes + "--\r\n";
    // The lone "." ends the data and must begin a line, so each piece above closes with CR LF.
    // Base64 has no "." in its alphabet, which is why attachments need no doubling.
    text += ".\r\n";
    return text;
}

void SmtpMailSender::onNewSmtpLine(const SmtpLine &line)
{
    // A reply may span several lines; only its last one moves the state, so one command leads to
    // one step.
    if (!line.isLast())
        return;
    switch (m_state) {
    case WaitingForMailFromReply:
        if (line.code() == 250) {
            setState(SendingRcptTo);
        } else {
            qInfo() << "SMTP Server MAIL FROM command failed, code: " << line.code();
            setState(Failed);
        }
        break;
    case WaitingForRcptToReply:
        if (line.code() == 250) {
            // The index was already advanced when the command was written. With two recipients it
            // is 1 after the first 250, which leads to another RCPT TO, and 2 after the second,
            // which leads to DATA. One refused recipient fails the whole mail before any content
            // is sent.
            setState(m_recipientIndex < m_mail.mailMessage().recipients().size() ? SendingRcptTo : SendingData);
        } else {
            qInfo() << "SMTP Server RECEIPT TO command failed, code: " << line.code();
            setState(Failed);
        }
        break;
    case WaitingForDataReply:
        if (line.code() == 354) {
            setState(SendingContent);
        } else {
            qInfo() << "SMTP Server DATA command failed, code: " << line.code();
            setState(Failed);
        }
        break;
    case WaitingForContentReply:
        if (line.code() == 250) {
            setState(Finished);
        } else {
            qInfo() << "SMTP Server CONTENT sending failed, code: " << line.code();
            setState(Failed);
        }
        break;
    // Lines that come after Finished or Failed change nothing.
    default:
        break;
    }
}

void SmtpMailSender::setState(State state)
{
    // Repeated RCPT TO commands get past this check because a waiting state lies between them.
    if (m_state == state)
        return;
    m_state = state;
    const MailMessage &mail = m_mail.mailMessage();
    switch (state) {
    case SendingMailFrom:
        m_socket->write(("MAIL FROM: <" + mail.from().address() + ">\r\n").toLatin1());
        // The inner call returns without a signal, then the outer one emits, so receivers already
        // see the waiting state.
        setState(WaitingForMailFromReply);
        break;
    case SendingRcptTo:
        // A later RCPT TO comes only after the 250 to the one before.
        m_socket->write(("RCPT TO: <" + mail.recipients().at(m_recipientIndex).address() + ">\r\n").toLatin1());
        ++m_recipientIndex;
        setState(WaitingForRcptToReply);
        break;
    case SendingData:
        m_socket->write("DATA\r\n");
        setState(WaitingForDataReply);
        break;
    case SendingContent:
        // Date and boundary are made at this moment, so a mail sent again after a lost connection
        // gets new ones.
        m_socket->write(composeMessage(mail, m_clock(), newBoundary()));
        setState(WaitingForContentReply);
        break;
    case Finished:
    case Failed:
        break;
    default:
        // Idle and the waiting states emit nothing.
        return;
    }
    emit stateChanged();
}

} // namespace email_kit_impl
